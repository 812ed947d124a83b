// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/stream_items.h"

#include "conversion/item_pipeline.h"
#include "items/text_window.h"
#include "reading/incremental_decoding.h"

#include <QtCore/QXmlStreamReader>

#include <vector>

namespace {

class ItemReader {
public:
    ItemReader(const QString& path, int itemDepth, ItemPipeline& pipeline,
        const std::function<bool()>& beforeRead,
        const std::function<void(qint64, qint64)>& progress)
        : path(path)
        , source(path == QLatin1String("-") ? QStringLiteral("<stdin>") : path)
        , itemDepth(itemDepth)
        , pipeline(pipeline)
        , beforeRead(beforeRead)
        , progress(progress)
    {
    }

    StreamOutcome run();

private:
    bool feed();
    StreamOutcome failAt(qint64 line, qint64 column, const QString& message) const;
    QString positionOf(qint64 at) const;
    bool startElement(qint64 end);
    bool endElement(qint64 end);

    const QString path;
    const QString source;
    const int itemDepth;
    ItemPipeline& pipeline;
    const std::function<bool()>& beforeRead;
    const std::function<void(qint64, qint64)>& progress;

    IncrementalDecoder input;
    QXmlStreamReader reader;
    TextWindow window;
    QByteArray held; // UTF-8 of the text that the reader has not been given yet
    bool inputDone = false;
    bool deliveryStopped = false;

    QString doctype;
    QString ancestorTags; // the start tags of the item's ancestors, as written
    std::vector<qsizetype> ancestorTagSizes;
    QStringList names;
    int depth = 0;
    bool rootSeen = false;
    qint64 itemStart = -1;
    QString itemPosition;
    // Where the last token ended, and Qt's line and column there.
    qint64 lastEnd = 0;
    qint64 lastLine = 1;
    qint64 lastColumn = 0;
};

// Gives the reader the next piece of text. Qt's reader, fed piece by piece, takes running out
// of text after the root element's end for the end of the document; so until the input ends
// the reader is given text up to a "<" only, where it knows more must follow, and what follows
// the root element is read and checked like the rest.
bool ItemReader::feed()
{
    if (!inputDone) {
        if (!beforeRead()) {
            deliveryStopped = true;
            return false;
        }
        std::optional<DecodedPiece> piece = input.next();
        progress(input.bytesRead(), input.size());
        if (piece) {
            window.append(piece->text);
            held += piece->utf8;
        } else {
            inputDone = true;
        }
    }
    qsizetype cut = held.size();
    if (!inputDone) {
        const qsizetype tagOpen = held.lastIndexOf('<');
        if (tagOpen >= 0)
            cut = tagOpen + 1;
        else if (depth == 0)
            cut = 0; // nothing that is safe to give yet
    }
    if (cut > 0) {
        reader.addData(held.first(cut));
        held.remove(0, cut);
        return true;
    }
    return inputDone;
}

StreamOutcome ItemReader::failAt(qint64 line, qint64 column, const QString& message) const
{
    return { NotConverted,
        QStringLiteral("%1:%2:%3: error: %4").arg(source).arg(line).arg(column).arg(message) };
}

// "FILE:LINE:COLUMN" of a "<" at `at`, from Qt's position at the last token's end: the "<" is
// the last character that the reader looked at before that end, or follows it.
QString ItemReader::positionOf(qint64 at) const
{
    qint64 line = lastLine;
    qint64 column = lastColumn - (lastEnd - at);
    if (at > lastEnd) {
        const QString gap = window.copy(lastEnd, at);
        const qsizetype lineEnds = gap.count(QLatin1Char('\n'));
        line += lineEnds;
        column = lineEnds == 0 ? lastColumn + gap.size()
                               : gap.size() - 1 - gap.lastIndexOf(QLatin1Char('\n'));
    }
    return QStringLiteral("%1:%2:%3").arg(source).arg(line).arg(column);
}

bool ItemReader::startElement(qint64 end)
{
    rootSeen = true;
    ++depth;
    if (depth > itemDepth)
        return true;
    // A start tag holds no "<" but its first, since an attribute value cannot.
    const qint64 tagStart = window.lastIndexOf(QLatin1Char('<'), lastEnd - 1, end);
    if (tagStart < 0 || tagStart < lastEnd - 1)
        return false;
    names.append(reader.qualifiedName().toString());
    if (depth < itemDepth) {
        const QString tag = window.copy(tagStart, end);
        ancestorTags += tag;
        ancestorTagSizes.push_back(tag.size());
        return true;
    }
    itemStart = tagStart;
    itemPosition = positionOf(tagStart);
    return true;
}

bool ItemReader::endElement(qint64 end)
{
    --depth;
    if (depth + 1 > itemDepth)
        return true;
    if (depth + 1 < itemDepth) {
        ancestorTags.chop(ancestorTagSizes.back());
        ancestorTagSizes.pop_back();
        names.removeLast();
        return true;
    }
    ItemJob job;
    job.head = doctype + ancestorTags;
    job.item = window.share(itemStart, end);
    for (qsizetype i = names.size() - 2; i >= 0; --i)
        job.tail += QLatin1String("</") + names.at(i) + QLatin1Char('>');
    job.names = names;
    job.position = std::move(itemPosition);
    names.removeLast();
    itemStart = -1;
    return pipeline.submit(std::move(job));
}

StreamOutcome ItemReader::run()
{
    if (!input.open(path))
        return { input.failureStatus(), input.failure() };
    // The reader is given the text in UTF-8: a string given first makes it read UTF-8 whatever
    // the XML declaration names, and its positions then count the text's UTF-16 units.
    reader.addData(QString());
    for (;;) {
        if (!feed()) {
            if (deliveryStopped)
                return { CannotRun, QString() };
            continue;
        }
        for (;;) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (reader.hasError()) {
                const bool cutShort
                    = reader.error() == QXmlStreamReader::PrematureEndOfDocumentError;
                if (cutShort && !inputDone)
                    break;
                // The text ends early where the input could not be read or decoded further.
                if (cutShort && input.failureStatus() != Converted)
                    return { input.failureStatus(), input.failure() };
                return failAt(reader.lineNumber(), reader.columnNumber(), reader.errorString());
            }
            const qint64 end = reader.characterOffset();
            bool going = true;
            switch (token) {
            case QXmlStreamReader::DTD: {
                // Qt 6.4's reader lets a declaration after the root element's start pass.
                if (rootSeen)
                    return failAt(reader.lineNumber(), reader.columnNumber(),
                        QStringLiteral(
                            "not well-formed: a document type declaration out of place"));
                // The reader reports a comment or processing instruction of the internal
                // subset before the declaration itself, so the declaration's own text is taken,
                // not what follows the token before.
                const QStringView text = reader.text();
                doctype
                    = text.mid(qMax<qsizetype>(0, text.indexOf(QLatin1String("<!")))).toString();
                break;
            }
            case QXmlStreamReader::StartElement:
                if (!startElement(end))
                    return failAt(reader.lineNumber(), reader.columnNumber(),
                        QStringLiteral("cannot stream: an element that no start tag of the "
                                       "document's own text begins"));
                break;
            case QXmlStreamReader::EndElement:
                going = endElement(end);
                break;
            case QXmlStreamReader::EndDocument:
                if (input.failureStatus() != Converted)
                    return { input.failureStatus(), input.failure() };
                return { Converted, QString() };
            default:
                break;
            }
            if (!going)
                return { CannotRun, QString() };
            // Without an XML declaration the document's start is where the reader only looked
            // ahead.
            if (token == QXmlStreamReader::StartDocument && reader.documentVersion().isEmpty())
                continue;
            lastEnd = end;
            lastLine = reader.lineNumber();
            lastColumn = reader.columnNumber();
        }
        window.dropBefore(itemStart >= 0 ? itemStart : lastEnd - 1);
    }
}

} // namespace

StreamOutcome streamItems(const QString& path, int itemDepth, int threads, LineOutput& output,
    const std::function<void(qint64 read, qint64 size)>& progress)
{
    StreamOutcome itemFailure;
    ItemPipeline pipeline(
        threads,
        [&](ItemResult&& result) {
            if (result.status != Converted) {
                itemFailure = { result.status, result.error };
                return false;
            }
            return output.append(result.line);
        },
        [&] { return output.flush(); });
    // On one thread the lines are delivered on this one, before each read.
    const auto beforeRead = [&] { return threads > 1 ? pipeline.flush() : output.flush(); };
    const StreamOutcome outcome = ItemReader(path, itemDepth, pipeline, beforeRead, progress).run();
    // An item before the point where reading stopped comes first, as in the document.
    const bool delivered = pipeline.finish();
    if (itemFailure.status != Converted)
        return itemFailure;
    if (!delivered)
        return { CannotRun, QString() };
    return outcome;
}
