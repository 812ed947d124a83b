// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/item_reader.h"

#include "reading/xml_declaration.h"

#include <reader_refusals.h>
#include <xml_check.h>

#include <QtCore/QStringConverter>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// Items are handed over in batches, which spares the pipeline most of its locking and waking:
// with tiny items, that costs more than converting them. A batch stays small enough that the
// threads share the work evenly.
constexpr std::size_t itemsPerBatch = 256;
constexpr std::size_t batchBytesLimit = 64 * 1024;

// "&", "<" and quotes and white space as references, so that an attribute value reads back as
// it was.
QString attributeValue(QStringView value)
{
    QString text;
    text.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&':
            text += QLatin1String("&amp;");
            break;
        case '<':
            text += QLatin1String("&lt;");
            break;
        case '"':
            text += QLatin1String("&quot;");
            break;
        case '\t':
            text += QLatin1String("&#9;");
            break;
        case '\n':
            text += QLatin1String("&#10;");
            break;
        case '\r':
            text += QLatin1String("&#13;");
            break;
        default:
            text += c;
        }
    }
    return text;
}

// Line breaks as Qt's reader counts them: a carriage return and a line feed together are one.
qint64 lineBreaks(QStringView text)
{
    qint64 count = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == u'\n'
            || (text[at] == u'\r' && (at + 1 == text.size() || text[at + 1] != u'\n')))
            ++count;
    }
    return count;
}

} // namespace

ItemReader::ItemReader(const QString& path, const ItemSelection& selection, TextSource& input,
    ItemSink& pipeline, std::function<bool()> beforeRead, const std::atomic<bool>& itemRefused,
    std::function<void(qint64, qint64)> progress, PlaceholderCheck* placeholders)
    : source(path == QLatin1String("-") ? QStringLiteral("<stdin>") : path)
    , selection(selection)
    , itemDepth(selection.depth())
    , anyDepth(selection.atAnyDepth())
    , pipeline(pipeline)
    , beforeRead(std::move(beforeRead))
    , itemRefused(itemRefused)
    , progress(std::move(progress))
    , placeholders(placeholders)
    , input(input)
    , device([this] { return nextPiece(); })
{
}

// The reader asks for text: lines done are written first, since the input may keep it waiting.
std::optional<QByteArray> ItemReader::nextPiece()
{
    if (!submitBatch()) {
        deliveryStopped = true;
        return std::nullopt;
    }
    if (!beforeRead()) {
        if (!itemRefused) {
            deliveryStopped = true;
            return std::nullopt;
        }
        submitting = false;
    }
    // Before the next piece: the reader has read all it was given so far.
    forgetTextRead();
    std::optional<QByteArray> piece = readPiece();
    if (!piece || !firstPiece)
        return piece;
    firstPiece = false;
    // The reader is given the whole XML declaration at once, however the input's reads cut it,
    // so that it can be made to name UTF-8. It is looked for again each time the start has
    // doubled, so that a long one costs no more than reading it.
    QByteArray start = std::move(*piece);
    for (qsizetype looked = 0;;) {
        if (start.size() >= 2 * looked) {
            if (!mayEndInDeclaration(start))
                break;
            looked = start.size();
        }
        std::optional<QByteArray> more = readPiece();
        if (!more)
            break;
        start += *more;
    }
    startForReader(start);
    return start;
}

// The next piece of the input, as the reader is to read it, with what is kept of it noted.
// Several may come before the reader reads any, so none lets go of text.
std::optional<QByteArray> ItemReader::readPiece()
{
    std::optional<DecodedPiece> piece = input.next();
    if (progress)
        progress(input.bytesRead(), input.size());
    if (!piece)
        return std::nullopt;
    const qint64 pieceStart = window.end();
    if (shift && shift->openCommentLines >= 0 && commentDashes < 0)
        findCommentDashes(piece->text, pieceStart);
    refusals.readPiece(piece->text, pieceStart);
    doctypeFinder.read(piece->text, pieceStart);
    window.append(piece->text);
    return std::move(piece->utf8);
}

// Lets go of the text that the reader has read and no longer needs. Outside an item only a
// start tag that has begun is still needed: whatever lies between items is never held, but for
// a DOCTYPE, which is kept as written from its start.
void ItemReader::forgetTextRead()
{
    if (itemStart >= 0) {
        window.dropBefore(itemStart);
    } else if (doctypeFinder.neededFrom() >= 0 && !doctypeSeen) {
        window.dropBefore(qMin(doctypeFinder.neededFrom(), window.end()));
    } else {
        window.dropBefore(lastStartTagOpen());
    }
}

// Where the last "<" since the last token lies that may open a start tag (a start tag holds no
// "<" but its first), or the window's end.
qint64 ItemReader::lastStartTagOpen() const
{
    for (qint64 to = window.end();;) {
        const qint64 at = window.lastIndexOf(QLatin1Char('<'), lastEnd - 1, to);
        if (at < 0)
            return window.end();
        if (at + 1 == window.end())
            return at;
        const QChar next = window.copy(at + 1, at + 2).front();
        if (next != u'!' && next != u'?' && next != u'/')
            return at;
        to = at;
    }
}

bool ItemReader::gather(qint64 end)
{
    if (!batch) {
        batch = std::make_shared<ItemBatch>();
        batch->listed = &selection.listed();
        if (doctype) {
            batch->heldDoctype = doctype;
            batch->doctype = *doctype;
        }
    }
    if (batch->parents.empty() || batch->parents.back() != parent)
        batch->parents.push_back(parent);
    std::string& text = batch->heldText;
    const std::size_t begin = text.size();
    QStringEncoder encoder(QStringConverter::Utf8);
    window.forEachPart(itemStart, end, [&](QStringView part) {
        const std::size_t at = text.size();
        text.resize(at + std::size_t(encoder.requiredSpace(part.size())));
        text.resize(std::size_t(encoder.appendToBuffer(text.data() + at, part) - text.data()));
    });
    // A name holds none of the characters that may follow it in a start tag.
    const std::size_t nameSize = text.find_first_of(" \t\r\n/>", begin + 1) - begin - 1;
    batch->items.push_back({ begin, text.size(), nameSize, true, batch->parents.size() - 1 });
    // The reader has read the item in the document, and what it lets pass is refused above;
    // only the depth that the small document's check stops at is left to it.
    batch->readItems.push_back(
        { std::move(itemPosition), deepestInItem <= tavren::maxConvertibleDepth });
    batch->bytes += text.size() - begin;
    batch->largestItem = std::max(batch->largestItem, text.size() - begin);
    return batch->items.size() >= itemsPerBatch || batch->bytes >= batchBytesLimit;
}

bool ItemReader::submitBatch()
{
    if (!batch)
        return true;
    batch->text = batch->heldText;
    ItemJob job;
    job.batch = std::move(batch); // which leaves `batch` empty for the next item
    if (pipeline.submit(std::move(job)))
        return true;
    submitting = false;
    return itemRefused;
}

void ItemReader::findCommentDashes(QStringView piece, qint64 pieceStart)
{
    // The frame ends in "<!--", and the text after it begins with no "-".
    const qsizetype from = qsizetype(qMax<qint64>(0, shift->frameUnits - pieceStart));
    if (from >= piece.size())
        return;
    if (afterDash && piece[from] == u'-') {
        commentDashes = pieceStart + from - 1;
        return;
    }
    const qsizetype found = piece.indexOf(QLatin1String("--"), from);
    if (found >= 0)
        commentDashes = pieceStart + found;
    afterDash = piece.back() == u'-';
}

StreamOutcome ItemReader::failAt(qint64 line, qint64 column, const QString& message) const
{
    TextPosition at = shifted({ line, column }, reader.characterOffset() - column);
    // Before the comment's "--", Qt's reader names the line that the comment began on.
    if (shift && shift->openCommentLines > 0
        && (commentDashes < 0 || commentDashes >= reader.characterOffset()))
        at.line -= shift->openCommentLines;
    return {
        NotConverted,
        QStringLiteral("%1:%2:%3: error: %4").arg(source).arg(at.line).arg(at.column).arg(message)
    };
}

TextPosition ItemReader::shifted(TextPosition inText, qint64 lineStart) const
{
    return shift ? shift->map(inText, lineStart) : inText;
}

// "FILE:LINE:COLUMN" of the start tag from `tagStart` to `end`, from Qt's position at its end.
QString ItemReader::positionOf(qint64 tagStart, qint64 end) const
{
    const qint64 breaks = lineBreaks(window.copy(tagStart, end));
    const qint64 line = reader.lineNumber() - breaks;
    const qint64 column = breaks == 0
        ? reader.columnNumber() - (end - tagStart)
        : tagStart - window.lineStartBefore(tagStart, lastEnd - lastColumn);
    const TextPosition at = shifted({ line, column }, tagStart - column);
    return QStringLiteral("%1:%2:%3").arg(source).arg(at.line).arg(at.column);
}

// Whether the element that begins or ends at `elementDepth` lies inside an item, or inside an
// element at the item depth that the selection leaves out; nothing there is looked at.
bool ItemReader::within(int elementDepth) const
{
    return anyDepth ? itemStart >= 0 && elementDepth > itemElementDepth : elementDepth > itemDepth;
}

bool ItemReader::startElement(qint64 end)
{
    ++depth;
    if (within(depth)) {
        deepestInItem = qMax(deepestInItem, depth);
        return true;
    }
    // A start tag holds no "<" but its first, since an attribute value cannot.
    qint64 tagStart = window.lastIndexOf(QLatin1Char('<'), lastEnd - 1, end);
    const bool ownText = tagStart >= 0 && tagStart >= lastEnd - 1;
    if (!ownText) {
        submitting = false;
        tagStart = end;
    }
    names.append(reader.qualifiedName().toString());
    const bool ancestor = !anyDepth ? depth < itemDepth
        : placeholders              ? !placeholders->standsAt(tagStart)
                                    : !selection.chooses(names);
    if (ancestor) {
        // The ancestors' attributes show in no item; their namespaces resolve the item's names.
        QString tag = QLatin1Char('<') + names.constLast();
        for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations()) {
            tag += declaration.prefix().isEmpty() ? QStringLiteral(" xmlns=\"")
                                                  : QStringLiteral(" xmlns:")
                    + declaration.prefix().toString() + QLatin1String("=\"");
            tag += attributeValue(declaration.namespaceUri()) + QLatin1Char('"');
        }
        tag += QLatin1Char('>');
        parent = madeAncestor(std::move(parent), std::size_t(tagStart), tag.toStdString(),
            std::size_t(names.constLast().toUtf8().size()), std::size_t(depth));
        return ownText;
    }
    if (placeholders) {
        itemStart = tagStart;
        itemElementDepth = depth;
        return ownText;
    }
    if (framedItemsLeft > 0) {
        --framedItemsLeft;
        return ownText;
    }
    if (!anyDepth && !selection.matches(names))
        return ownText;
    ++items;
    itemStart = tagStart;
    itemElementDepth = depth;
    deepestInItem = depth;
    itemPosition = positionOf(tagStart, end);
    return ownText;
}

bool ItemReader::endElement(qint64 end)
{
    --depth;
    if (within(depth + 1))
        return true;
    // An item of the frame's, left out, is the one chosen element that is no item here.
    if (anyDepth ? itemStart < 0 && (placeholders || !selection.chooses(names))
                 : depth + 1 < itemDepth) {
        parent = parent->parent;
        names.removeLast();
        return true;
    }
    if (itemStart < 0) { // an element at the item depth that the selection leaves out
        names.removeLast();
        return true;
    }
    if (placeholders) {
        // Past a refusal, or an element that no start tag of the text begins, the serial reading
        // converts no more items: so neither may this one's go out.
        const bool placeholder
            = submitting && !refusedBefore(end) && placeholders->passed(itemStart, end);
        names.removeLast();
        itemStart = -1;
        return placeholder;
    }
    if (refusedBefore(end))
        submitting = false;
    const bool full = submitting && gather(end);
    names.removeLast();
    itemStart = -1;
    return !full || submitBatch();
}

StreamOutcome ItemReader::run()
{
    StreamOutcome outcome = read();
    // The items read before the reading ended go, as the document holds them before its end or
    // its fault; where delivery has stopped, they are not taken.
    submitBatch();
    return outcome;
}

StreamOutcome ItemReader::read()
{
    QByteArray shortText;
    if (device.fillFirstRead(shortText))
        reader.setDevice(&device);
    else
        reader.addData(QString::fromUtf8(shortText));
    for (;;) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (deliveryStopped)
            return { CannotRun, QString() };
        if (reader.hasError()) {
            // Bytes that do not decode, anywhere, are what the whole document fails for first.
            while (input.failureStatus() == Converted && input.next()) { }
            if (input.failureStatus() != Converted)
                return { input.failureStatus(), input.failure() };
            StreamOutcome fault
                = failAt(reader.lineNumber(), reader.columnNumber(), reader.errorString());
            fault.readerFault = true;
            return fault;
        }
        const qint64 end = reader.characterOffset();
        const bool passed = refusals.judgeToken(token, reader);
        bool going = true;
        switch (token) {
        case QXmlStreamReader::DTD: {
            // Only the one DTD that may stand in the document is its own.
            if (!passed)
                break;
            doctypeSeen = true;
            // As written, not as the reader reports it (with references in its literals
            // replaced): each item's small document must read as the document does.
            if (doctypeFinder.doctypeStart() >= 0)
                doctype = std::make_shared<const std::string>(
                    window.copy(doctypeFinder.doctypeStart(), end).toStdString());
            break;
        }
        case QXmlStreamReader::StartElement:
            if (!startElement(end) && !cannotStream)
                cannotStream = failAt(reader.lineNumber(), reader.columnNumber(),
                    QStringLiteral("cannot stream: an element that no start tag of the "
                                   "document's own text begins"));
            break;
        case QXmlStreamReader::EndElement:
            going = endElement(end);
            break;
        case QXmlStreamReader::EndDocument:
            if (input.failureStatus() != Converted)
                return { input.failureStatus(), input.failure() };
            if (refusals.refused())
                return { NotConverted,
                    QStringLiteral("%1: error: %2")
                        .arg(source, QLatin1String(tavren::readerRefusalMessage)) };
            return cannotStream.value_or(StreamOutcome { Converted, QString() });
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
        lastColumn = reader.columnNumber();
    }
}
