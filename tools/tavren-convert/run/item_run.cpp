// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "run/item_run.h"

#include "conversion/cut_reading.h"
#include "conversion/item_pipeline.h"
#include "items/continued_source.h"
#include "items/item_reader.h"
#include "items/mapped_text.h"
#include "items/streamed_text.h"
#include "items/window_rest.h"
#include "reading/incremental_decoding.h"

#include <atomic>

namespace {

// Qt's reader reads `input` (in the frame of `from`, where given) on one thread, and the items go
// to the threads.
StreamOutcome readSerially(TextSource& input, const QString& path, const ItemSelection& selection,
    LineOutput& output, const RunOptions& options, const Resumption* from)
{
    const int threads = options.threads;
    StreamOutcome itemFailure;
    // Set before delivery stops for an item that the document refuses, not for a write error.
    std::atomic<bool> itemRefused = false;
    ItemPipeline pipeline(
        threads,
        [&](ItemResult&& result) {
            // A batch that meets an item that does not convert holds the lines before it.
            if (!output.append(result.line))
                return false;
            if (result.status != Converted) {
                itemFailure = { result.status, result.error };
                itemRefused = result.status == NotConverted;
                return false;
            }
            return true;
        },
        [&] { return output.flush(); });
    if (!pipeline.startFailure().isEmpty())
        return { CannotRun, pipeline.startFailure() };
    // On one thread the lines are delivered on this one, before each read.
    const auto beforeRead = [&] { return threads > 1 ? pipeline.flush() : output.flush(); };
    ContinuedSource framed(
        from ? from->frame : QByteArray(), input, from ? from->closing : QByteArray());
    ItemReader reader(path, selection, framed, pipeline, beforeRead, itemRefused, options.progress);
    if (from) {
        reader.shiftPositions(from->shift);
        if (from->framedRoot)
            reader.leaveOutFramedItem();
    }
    StreamOutcome outcome = reader.run();
    outcome.items = reader.itemsFound() + (from ? from->itemsBefore : 0);
    // An item before the point where reading stopped comes first, as in the document. The
    // pipeline's threads have ended after finish(), so what they set is seen.
    const bool delivered = pipeline.finish();
    // What the document's text itself is refused for comes before what an item is, as for the
    // whole document.
    if (itemFailure.status == NotConverted && outcome.status != Converted
        && !outcome.error.isEmpty())
        return outcome;
    if (itemFailure.status != Converted)
        return itemFailure;
    if (!delivered)
        return { CannotRun, QString() };
    return outcome;
}

// The same over the file's bytes from `from` on (or all of them), decoded as they are read.
StreamOutcome readFileSerially(const QString& path, const ItemSelection& selection,
    LineOutput& output, const RunOptions& options, const Resumption* from)
{
    IncrementalDecoder input(options.chunkSize);
    if (from ? !input.openAt(path, from->inputOffset, "UTF-8", from->inputEnd) : !input.open(path))
        return { input.failureStatus(), input.failure() };
    return readSerially(input, path, selection, output, options, from);
}

// The cut reading of `document`: the lines of every batch, and the outcome where it took the
// document to its end; else nothing, and `resumeFrom` says where Qt's reader goes on from, after
// the lines that went out (from the start where none did). A write error gives CannotRun.
std::optional<StreamOutcome> readItemsCut(DocumentBytes& document, const QString& path,
    const ItemSelection& selection, LineOutput& output, const RunOptions& options,
    std::optional<Resumption>& resumeFrom)
{
    const CutRequest request(path, selection, options);
    CutReading reading = readCut(
        document, request, [&](ItemResult&& result) { return output.append(result.line); },
        [&] { return output.flush(); });
    resumeFrom = std::move(reading.resumeFrom);
    if (!output.error.isEmpty())
        return StreamOutcome { CannotRun, QString() };
    if (!reading.checked)
        return std::nullopt;
    return StreamOutcome { Converted, QString(), reading.chosen };
}

// Where a place past the frame of a part's text stands in the document.
TextPosition inDocument(TextPosition inPartText, const PositionShift& part)
{
    const bool onTheFramesLine = inPartText.line == part.frameStart.line;
    return part.map(inPartText, onTheFramesLine ? 0 : part.frameUnits);
}

StreamOutcome fromMappedFile(MappedText& mapped, const ItemInput& input,
    const ItemSelection& selection, LineOutput& output, const RunOptions& options)
{
    std::optional<Resumption> resumeFrom;
    if (std::optional<StreamOutcome> outcome
        = readItemsCut(mapped, input.path, selection, output, options, resumeFrom)) {
        outcome->route = Route::FileCut;
        return *outcome;
    }
    StreamOutcome outcome = readFileSerially(
        input.path, selection, output, options, resumeFrom ? &*resumeFrom : nullptr);
    outcome.route = Route::FileCut;
    outcome.resumed = true;
    return outcome;
}

// A pipe, another encoding or a part: its text is held in a window as it is decoded, and once
// the cut reading gives way, Qt's reader reads on from the window and then from the input.
StreamOutcome fromStream(StreamedText& streamed, const ItemInput& input,
    const ItemSelection& selection, LineOutput& output, const RunOptions& options)
{
    std::optional<Resumption> resumeFrom;
    if (streamed.start()) {
        if (std::optional<StreamOutcome> outcome
            = readItemsCut(streamed, input.path, selection, output, options, resumeFrom)) {
            outcome->route = Route::StreamCut;
            return *outcome;
        }
    }
    // A part's text read on holds its end tags already, and its positions are the part's.
    std::optional<Resumption> from = input.part;
    if (from)
        from->closing.clear();
    std::size_t offset = from ? std::size_t(from->frame.size()) : 0;
    if (resumeFrom) {
        if (input.part)
            resumeFrom->shift.textStart
                = inDocument(resumeFrom->shift.textStart, input.part->shift);
        from = std::move(resumeFrom);
        offset = from->textOffset;
    }
    WindowRest rest(streamed, offset, options.chunkSize);
    StreamOutcome outcome
        = readSerially(rest, input.path, selection, output, options, from ? &*from : nullptr);
    outcome.route = Route::StreamCut;
    outcome.resumed = true;
    return outcome;
}

bool opened(StreamedText& streamed, const ItemInput& input)
{
    if (!input.part)
        return streamed.open(input.path);
    const Resumption& part = *input.part;
    return streamed.openRange(
        input.path, part.frame, part.inputOffset, part.inputEnd, part.closing);
}

} // namespace

StreamOutcome runItems(const ItemInput& input, const ItemSelection& selection, LineOutput& output,
    const RunOptions& options)
{
    const std::optional<Route> route = options.route;
    const Resumption* part = input.part ? &*input.part : nullptr;
    if (route != Route::Serial && route != Route::StreamCut && !part) {
        MappedText mapped;
        if (mapped.open(input.path))
            return fromMappedFile(mapped, input, selection, output, options);
    }
    if (route != Route::Serial) {
        StreamedText streamed(options.chunkSize);
        if (opened(streamed, input))
            return fromStream(streamed, input, selection, output, options);
    }
    return readFileSerially(input.path, selection, output, options, part);
}
