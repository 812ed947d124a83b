// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "conversion/cut_reading.h"

#include "conversion/item_pipeline.h"
#include "items/item_reader.h"
#include "items/text_position.h"

#include <algorithm>
#include <atomic>

namespace {

// The reading thread only scans the bytes, so more threads take little from it: another starts
// as soon as a batch's worth of items waits, and a document of a few megabytes gets them all.
constexpr qsizetype backlogForAnotherThread = 64 * 1024;
constexpr std::size_t countingStep = 16 * 1024 * 1024;

} // namespace

CutReading readCut(DocumentBytes& document, const CutRequest& request,
    const std::function<bool(ItemResult&&)>& deliver, const std::function<bool()>& idle)
{
    CutReading reading;
    const int threads = request.options.threads;
    bool batchFailed = false; // set on the delivering thread, read after finish()
    std::atomic<qint64> batchesDelivered = 0;
    ItemPipeline pipeline(
        threads,
        [&](ItemResult&& result) {
            // A file that shrank reads as zero bytes past its new end, and a batch may have met
            // them between its check and its conversion: nothing goes out once it has shrunk,
            // and the serial reading reads the file as it now is.
            if (result.status != Converted || !document.intact()
                || batchesDelivered == request.options.failAfterBatches) {
                batchFailed = true;
                return false;
            }
            ++batchesDelivered;
            return deliver(std::move(result));
        },
        idle, backlogForAnotherThread);
    // The serial reading makes the same threads, and says why they could not be made.
    if (!pipeline.startFailure().isEmpty())
        return reading;
    SkeletonSource skeleton(
        document, request.selection, [&](ItemJob&& job) { return pipeline.submit(std::move(job)); },
        request.options.limits);
    if (request.prepare)
        request.prepare(skeleton);
    // Where a failure would have the reading go on from is counted as the reading goes, while
    // its text is still at hand.
    PositionCounter counted;
    std::size_t countedTo = 0;
    const auto forget = [&] {
        pipeline.release(skeleton.itemsPassed());
        const qint64 delivered = batchesDelivered;
        const std::size_t end = skeleton.resumableFrom(delivered);
        const std::size_t needed = skeleton.neededFrom(delivered);
        const std::vector<KeptSpan> kept = skeleton.keptSpans();
        // Counting reads all the text since it last counted: a long stretch outside the items
        // is counted and let go of in steps, so that it is never at hand whole.
        while (countedTo < end) {
            countedTo = std::min(end, countedTo + countingStep);
            counted.countTo(document.text(), countedTo);
            document.forgetBefore(std::min(needed, countedTo), countedTo, kept);
        }
        document.forgetBefore(needed, end, kept);
    };
    // A long run that Qt's reader is given little of is scanned through between two reads.
    skeleton.whileShortening(forget);
    const std::function<bool()> beforeRead = [&] {
        forget();
        // On one thread the lines are delivered here, and written before the input may keep
        // the reading waiting.
        return pipeline.flush() && (threads > 1 || idle());
    };
    const std::atomic<bool> noItemRefused = false;
    ItemReader reader(request.path, request.selection, skeleton, pipeline, beforeRead,
        noItemRefused, request.options.progress, &skeleton);
    const bool checked = reader.run().status == Converted && skeleton.complete();
    if (checked)
        pipeline.release(skeleton.itemsPassed());
    else
        pipeline.stopDelivering();
    const bool delivered = pipeline.finish();
    reading.chosen = skeleton.chosen();
    reading.checked = checked && delivered && !batchFailed && document.intact();
    if (reading.checked)
        return reading;
    reading.resumeFrom = skeleton.resumption(batchesDelivered);
    if (reading.resumeFrom) {
        const std::size_t end = skeleton.resumableFrom(batchesDelivered);
        counted.countTo(document.text(), end);
        reading.resumeFrom->shift.textStart = counted.position();
        reading.resumeFrom->textOffset = end;
        reading.resumeFrom->inputOffset = document.markSize() + qint64(end);
    }
    return reading;
}
