// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "parts/part_run.h"

#include "items/markup_scanner.h"
#include "items/streamed_text.h"
#include "items/window_rest.h"
#include "output/cut_items.h"

#include <QtCore/QFile>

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

} // namespace

StreamOutcome streamPart(const QString& path, const PartPlan& plan, int number,
    const ItemSelection& selection, int threads, LineOutput& output, CuttingLimits limits,
    bool* cutToTheEnd)
{
    if (cutToTheEnd)
        *cutToTheEnd = false;
    FileIdentity file;
    if (!regularFileIdentity(path, file) || !(file == plan.file))
        return { CannotRun,
            QStringLiteral("tavren-convert: %1 is not the file that the plan was made for "
                           "(its size or modification time differ)")
                .arg(path) };
    if (!plan.cut)
        return streamItems(path, selection, threads, output, noProgress,
            IncrementalDecoder::defaultChunkSize, limits, cutToTheEnd);
    const PlannedPart& part = plan.parts[std::size_t(number - 1)];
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
