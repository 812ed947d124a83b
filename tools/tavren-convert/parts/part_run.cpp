// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "parts/part_run.h"

#include "items/mapped_document.h"
#include "items/markup_scanner.h"
#include "items/streamed_text.h"
#include "items/window_rest.h"
#include "output/cut_items.h"
#include "parts/plan_fingerprint.h"

#include <QtCore/QFile>

#include <cctype>
#include <optional>
#include <string>

namespace {

const std::function<void(qint64, qint64)> noProgress = [](qint64, qint64) {};

bool readSpan(QFile& file, const ByteSpan& span, QByteArray& into)
{
    if (span.end == span.begin)
        return true;
    if (!file.seek(span.begin))
        return false;
    const QByteArray bytes = file.read(span.end - span.begin);
    if (bytes.size() != span.end - span.begin)
        return false;
    into += bytes;
    return true;
}

// Where a place past the frame of a part's text stands in the document.
TextPosition inDocument(TextPosition inPartText, const PositionShift& part)
{
    const bool onTheFramesLine = inPartText.line == part.frameStart.line;
    return part.map(inPartText, onTheFramesLine ? 0 : part.frameUnits);
}

// The cut reading of the part's text in its frame (which `resumption` holds), and where it
// gives way, Qt's reader on from the last batch delivered, as streamItems reads a pipe.
StreamOutcome streamPartText(const QString& path, const Resumption& resumption,
    const ItemSelection& selection, int threads, LineOutput& output, CuttingLimits limits,
    bool* cutToTheEnd)
{
    StreamedText text;
    if (!text.openRange(path, resumption.frame, resumption.inputOffset, resumption.inputEnd,
            resumption.closing))
        return streamItemsSerially(path, selection, threads, output, noProgress,
            IncrementalDecoder::defaultChunkSize, &resumption);
    std::optional<Resumption> resumeFrom;
    if (text.start()) {
        std::optional<StreamOutcome> outcome = streamItemsCut(
            text, path, selection, threads, output, noProgress, resumeFrom, limits);
        if (outcome) {
            if (cutToTheEnd)
                *cutToTheEnd = true;
            return *outcome;
        }
    }
    // The text read on holds the closing already.
    Resumption from = resumption;
    from.closing.clear();
    std::size_t offset = std::size_t(resumption.frame.size());
    if (resumeFrom) {
        resumeFrom->shift.textStart = inDocument(resumeFrom->shift.textStart, resumption.shift);
        from = std::move(*resumeFrom);
        offset = from.textOffset;
    }
    WindowRest rest(text, offset, IncrementalDecoder::defaultChunkSize);
    return readItemsSerially(rest, path, selection, threads, output, noProgress, &from);
}

bool beginsWith(std::string_view bytes, std::string_view start)
{
    return bytes.substr(0, start.size()) == start;
}

bool endsWith(std::string_view bytes, std::string_view end)
{
    return bytes.size() >= end.size() && bytes.substr(bytes.size() - end.size()) == end;
}

// Whether `bytes` begin as a start tag does: a '<', then a name's first byte.
bool beginsStartTag(std::string_view bytes)
{
    if (bytes.size() < 2 || bytes[0] != '<')
        return false;
    const auto first = static_cast<unsigned char>(bytes[1]);
    return first >= 0x80 || std::isalpha(first) || first == '_' || first == ':';
}

// Whether `tag` has the form of a start tag that leaves its element open.
bool isOpenStartTag(std::string_view tag)
{
    return tag.size() >= 3 && beginsStartTag(tag) && endsWith(tag, ">") && !endsWith(tag, "/>");
}

// What is wrong with what `part` reads of `file` by its plan, or nothing: the spans must hold what
// --plan points at (a declaration, a DOCTYPE, start tags, and the part beginning with an item's),
// so that a plan edited by hand frames the part's text with context alone and never with markup
// that would read the text as something else.
QString frameFault(std::string_view file, const PartPlan& plan, const PlannedPart& part)
{
    const auto bytesOf = [&](const ByteSpan& span) {
        return file.substr(std::size_t(span.begin), std::size_t(span.end - span.begin));
    };
    if (!plan.cut)
        return QString();
    const std::string_view declaration = bytesOf(plan.declaration);
    if (!declaration.empty() && !(beginsWith(declaration, "<?xml") && endsWith(declaration, "?>")))
        return QStringLiteral("no XML declaration");
    const std::string_view doctype = bytesOf(plan.doctype);
    if (!doctype.empty() && !(beginsWith(doctype, "<!DOCTYPE") && endsWith(doctype, ">")))
        return QStringLiteral("no DOCTYPE");
    for (const ByteSpan& ancestor : part.ancestors) {
        if (!isOpenStartTag(bytesOf(ancestor)))
            return QStringLiteral("no start tag of an element open where the part begins");
    }
    // Each part but the first, unless empty or at the end, begins with an item's start tag.
    if (part.begin > 0 && part.begin < part.end
        && !beginsStartTag(file.substr(std::size_t(part.begin), 2)))
        return QStringLiteral("no start tag where the part begins");
    return QString();
}

// What `part` reads of the file at `path` against its plan: CannotRun where its bytes are not
// those that it was planned for, by their fingerprint (one more pass over them, from the page
// cache that the reading then reads them from again), or where they are not what the plan
// points at.
std::optional<StreamOutcome> planRefusal(
    const QString& path, const PartPlan& plan, const PlannedPart& part)
{
    MappedDocument document;
    FileIdentity file;
    const bool same = regularFileIdentity(path, file) && file == plan.file
        && (plan.file.size == 0 || document.open(path))
        && qint64(document.bytes().size()) == plan.file.size
        && partFingerprint(document.bytes(), plan, part) == part.fingerprint
        && (plan.file.size == 0 || document.intact());
    if (!same)
        return StreamOutcome { CannotRun,
            QStringLiteral("tavren-convert: %1 is not the file that the plan was made for "
                           "(its size, modification time or bytes differ)")
                .arg(path) };
    const QString fault = frameFault(document.bytes(), plan, part);
    if (!fault.isEmpty())
        return StreamOutcome { CannotRun,
            QStringLiteral("tavren-convert: the plan points at bytes of %1 that hold %2")
                .arg(path, fault) };
    return std::nullopt;
}

} // namespace

StreamOutcome streamPart(const QString& path, const PartPlan& plan, int number,
    const ItemSelection& selection, int threads, LineOutput& output, CuttingLimits limits,
    bool* cutToTheEnd)
{
    if (cutToTheEnd)
        *cutToTheEnd = false;
    const PlannedPart& part = plan.parts[std::size_t(number - 1)];
    if (const std::optional<StreamOutcome> refusal = planRefusal(path, plan, part))
        return *refusal;
    if (!plan.cut)
        return streamItems(path, selection, threads, output, noProgress,
            IncrementalDecoder::defaultChunkSize, limits, cutToTheEnd);
    if (part.begin == part.end) {
        if (cutToTheEnd)
            *cutToTheEnd = true;
        return { Converted, QString() };
    }

    Resumption resumption;
    resumption.inputOffset = qMax(part.begin, plan.markSize);
    const bool toTheEnd = part.end == plan.file.size;
    resumption.inputEnd = toTheEnd ? -1 : part.end;
    QByteArray frame;
    if (part.begin > 0) {
        QFile document(path);
        bool read = document.open(QIODevice::ReadOnly)
            && readSpan(document, plan.declaration, frame)
            && readSpan(document, plan.doctype, frame);
        for (const ByteSpan& ancestor : part.ancestors) {
            QByteArray tag;
            read = read && readSpan(document, ancestor, tag);
            frame += namespaceWrapping(std::string_view(tag.constData(), std::size_t(tag.size())));
        }
        if (!read)
            return { CannotRun,
                QStringLiteral("tavren-convert: cannot read %1: %2")
                    .arg(path, document.errorString()) };
    }
    resumption.setFrame(std::move(frame), part.start);
    if (!toTheEnd) {
        for (qsizetype open = part.openAtEnd.size() - 1; open >= 0; --open)
            resumption.closing += "</" + part.openAtEnd[open].toUtf8() + '>';
    }
    const StreamOutcome outcome
        = streamPartText(path, resumption, selection, threads, output, limits, cutToTheEnd);
    if (outcome.status != NotConverted || outcome.readerFault || toTheEnd)
        return outcome;
    // The lines are those of this part, which went out already; the message is the one the
    // document's rest may outrank.
    resumption.inputEnd = -1;
    resumption.closing.clear();
    LineOutput dropped(false);
    return streamItemsSerially(path, selection, threads, dropped, noProgress,
        IncrementalDecoder::defaultChunkSize, &resumption);
}
