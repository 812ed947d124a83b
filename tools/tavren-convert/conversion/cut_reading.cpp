// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "conversion/cut_reading.h"

#include "conversion/item_pipeline.h"
#include "items/item_reader.h"
#include "items/mapped_text.h"
#include "items/text_position.h"

#include <algorithm>
#include <atomic>

namespace {

// The reading thread only scans the bytes, so more threads take little from it: another starts
// as soon as a batch's worth of items waits, and a document of a few megabytes gets them all.
constexpr qsizetype backlogForAnotherThread = 64 * 1024;
constexpr std::size_t countingStep = 16 * 1024 * 1024;

} // namespace

CutReading readCut(const QString& path, const ItemSelection& selection, int threads,
    const std::function<bool(ItemResult&&)>& deliver, const std::function<bool()>& idle,
    const std::function<void(qint64 read, qint64 size)>& progress, const CutReadingOptions& options,
    qint64& chosen)
{
    chosen = 0;
    MappedText document;
    if (!document.open(path))
        return CutReading::NotTaken;
    return readCut(document, path, selection, threads, deliver, idle, progress, options, chosen);
}

CutReading readCut(DocumentBytes& document, const QString& path, const ItemSelection& selection,
    int threads, const std::function<bool(ItemResult&&)>& deliver,
    const std::function<bool()>& idle,
    const std::function<void(qint64 read, qint64 size)>& progress, const CutReadingOptions& options,
    qint64& chosen)
{
    chosen = 0;

    bool batchFailed = false; // set on the delivering thread, read after finish()
    std::atomic<qint64> batchesDelivered = 0;
    ItemPipeline pipeline(
        threads,
        [&](ItemResult&& result) {
            // A file that shrank reads as zero bytes past its new end, and a batch may have met
            // them between its check and its conversion: nothing goes out once it has shrunk,
            // and the serial reading reads the file as it now is.
            if (result.status != Converted || !document.intact()) {
                batchFailed = true;
                return false;
            }
            ++batchesDelivered;
            return deliver(std::move(result));
        },
        idle, backlogForAnotherThread);
    // The serial reading makes the same threads, and says why they could not be made.
    if (!pipeline.startFailure().isEmpty())
        return CutReading::NotTaken;
    SkeletonSource skeleton(
        document, selection, [&](ItemJob&& job) { return pipeline.submit(std::move(job)); },
        options.limits);
    if (options.prepare)
        options.prepare(skeleton);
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
    ItemReader reader(
        path, selection, skeleton, pipeline, beforeRead, noItemRefused, progress, &skeleton);
    const bool checked = reader.run().status == Converted && skeleton.complete();
    if (checked)
        pipeline.release(skeleton.itemsPassed());
    else
        pipeline.stopDelivering();
    const bool delivered = pipeline.finish();
    chosen = skeleton.chosen();
    if (checked && delivered && !batchFailed && document.intact())
        return CutReading::Checked;
    if (options.resumeFrom) {
        *options.resumeFrom = skeleton.resumption(batchesDelivered);
        if (*options.resumeFrom) {
            const std::size_t end = skeleton.resumableFrom(batchesDelivered);
            counted.countTo(document.text(), end);
            (*options.resumeFrom)->shift.textStart = counted.position();
            (*options.resumeFrom)->textOffset = end;
            (*options.resumeFrom)->inputOffset = document.markSize() + qint64(end);
        }
    }
    return CutReading::Failed;
}
