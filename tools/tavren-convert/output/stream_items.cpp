// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "output/stream_items.h"

#include "conversion/item_pipeline.h"
#include "items/continued_source.h"
#include "items/item_reader.h"
#include "items/mapped_text.h"
#include "items/streamed_text.h"
#include "items/window_rest.h"
#include "output/cut_items.h"
#include "reading/incremental_decoding.h"

#include <atomic>

StreamOutcome streamItems(const QString& path, const ItemSelection& selection, int threads,
    LineOutput& output, const std::function<void(qint64 read, qint64 size)>& progress,
    qint64 chunkSize, CuttingLimits limits, bool* cutToTheEnd)
{
    if (cutToTheEnd)
        *cutToTheEnd = false;
    std::optional<Resumption> resumeFrom;
    MappedText mapped;
    if (mapped.open(path)) {
        const std::optional<StreamOutcome> outcome = streamItemsCut(
            mapped, path, selection, threads, output, progress, resumeFrom, limits);
        if (cutToTheEnd)
            *cutToTheEnd = outcome.has_value();
        if (outcome)
            return *outcome;
        return streamItemsSerially(path, selection, threads, output, progress, chunkSize,
            resumeFrom ? &*resumeFrom : nullptr);
    }
    // A pipe, or another encoding: its text is held in a window as it is decoded, and once the
    // cut reading gives way, Qt's reader reads on from the window and then from the input.
    StreamedText streamed(chunkSize);
    if (!streamed.open(path))
        return streamItemsSerially(path, selection, threads, output, progress, chunkSize);
    std::optional<StreamOutcome> outcome;
    if (streamed.start()) {
        outcome = streamItemsCut(
            streamed, path, selection, threads, output, progress, resumeFrom, limits);
        if (cutToTheEnd)
            *cutToTheEnd = outcome.has_value();
    }
    if (outcome)
        return *outcome;
    WindowRest rest(streamed, resumeFrom ? resumeFrom->textOffset : 0, chunkSize);
    return readItemsSerially(
        rest, path, selection, threads, output, progress, resumeFrom ? &*resumeFrom : nullptr);
}

StreamOutcome streamItemsSerially(const QString& path, const ItemSelection& selection, int threads,
    LineOutput& output, const std::function<void(qint64 read, qint64 size)>& progress,
    qint64 chunkSize, const Resumption* resumption)
{
    IncrementalDecoder input(chunkSize);
    if (resumption ? !input.openAt(path, resumption->inputOffset, "UTF-8", resumption->inputEnd)
                   : !input.open(path))
        return { input.failureStatus(), input.failure() };
    return readItemsSerially(input, path, selection, threads, output, progress, resumption);
}

StreamOutcome readItemsSerially(TextSource& input, const QString& path,
    const ItemSelection& selection, int threads, LineOutput& output,
    const std::function<void(qint64 read, qint64 size)>& progress, const Resumption* resumption)
{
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
    // On one thread the lines are delivered on this one, before each read. A std::function of
    // its own, since the reader keeps a reference to it.
    const std::function<bool()> beforeRead
        = [&] { return threads > 1 ? pipeline.flush() : output.flush(); };
    ContinuedSource framed(resumption ? resumption->frame : QByteArray(), input,
        resumption ? resumption->closing : QByteArray());
    ItemReader reader(path, selection, framed, pipeline, beforeRead, itemRefused, progress);
    if (resumption) {
        reader.shiftPositions(resumption->shift);
        if (resumption->framedRoot)
            reader.leaveOutFramedItem();
    }
    StreamOutcome outcome = reader.run();
    outcome.items = reader.itemsFound() + (resumption ? resumption->itemsBefore : 0);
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
