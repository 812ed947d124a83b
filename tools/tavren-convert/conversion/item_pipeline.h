// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_ITEM_PIPELINE_H
#define TAVREN_CONVERT_ITEM_PIPELINE_H

#include "items/item_jobs.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Converts items on worker threads and hands each result to `deliver`, in the order of
// submission, on a thread of its own, so that the submitting thread only reads. What is held is
// bounded: submit() waits while too many items, or too many bytes of their text and lines, are
// in flight, so that a slow reader of the output holds back the reading of the input rather
// than letting results pile up. With one thread, items are converted and delivered on the
// submitting thread, as soon as they are released; with several, threads are added up to that
// number as the work needs them, each taking several batches at a time.
class ItemPipeline : public ItemSink {
public:
    // `deliver` returns false to stop: nothing more is delivered, and submit() and finish()
    // return false from then on. `idle` is called on the delivering thread of several before it
    // waits for the next result, and may stop likewise.
    // Another thread starts once more than `backlogForAnotherThread` bytes of items wait.
    ItemPipeline(int threads, std::function<bool(ItemResult&&)> deliver, std::function<bool()> idle,
        qsizetype backlogForAnotherThread = readingBacklog);

    // Items waiting for a thread, in bytes, past which the threads fall behind a reading thread
    // that reads with Qt's reader: a few reads' worth, more than one read's items ever make at
    // once.
    static constexpr qsizetype readingBacklog = 4 * 1024 * 1024;
    ~ItemPipeline();
    // Why the threads could not all be made, in which case the pipeline converts nothing; empty
    // when they were.
    const QString& startFailure() const { return threadFailure; }
    ItemPipeline(const ItemPipeline&) = delete;
    ItemPipeline& operator=(const ItemPipeline&) = delete;

    // When a thread of the pipeline meets an exception (memory running out outside an item's
    // conversion, which gives a result of its own), delivery stops: submit(), flush() and
    // finish() return false, and finish() throws it once the threads have ended.
    bool submit(ItemJob&& job) override;
    // Hands over the jobs submitted so far, which submit() gathers to hand over together.
    bool flush();
    // Waits until all that was submitted has been delivered, or delivery stopped, and ends the
    // threads; then throws what a thread of the pipeline met, if one did.
    bool finish();
    // Lets the results of the jobs whose releasedBy is at most `count` be delivered, in order.
    // Jobs that name none go as soon as they are converted.
    void release(qint64 count);
    // Delivers nothing more, released or not; finish() then returns false.
    void stopDelivering();

private:
    struct Slot {
        ItemJob job;
        qsizetype bytes; // the job's text, then the result's line
        std::optional<ItemResult> result;
        qint64 releasedBy;
    };

    bool deliverable(const Slot& slot) const { return slot.result && slot.releasedBy <= released; }
    // The threads' entries, and their work.
    void convert();
    void convertWhileOpen();
    void write();
    void deliverWhileOpen();
    // Few large items convert at once; a turn is given back however its conversion ends.
    void waitForLargeTurn();
    void endLargeTurn();
    // Stops delivery for an exception that a thread of the pipeline met, for finish() to throw.
    void stopForException(std::exception_ptr exception);
    void stop();

    const std::function<bool(ItemResult&&)> deliver;
    const std::function<bool()> idle;
    const qsizetype backlogForAnotherThread;
    std::mutex mutex;
    std::condition_variable jobReady;
    std::condition_variable resultReady;
    std::condition_variable roomMade;
    std::deque<Slot> inFlight; // submitted and not delivered, in order
    qsizetype nextToTake = 0; // index into inFlight
    qsizetype bytesInFlight = 0;
    bool delivering = true;
    qint64 released = 0;
    bool closing = false;
    bool submitterWaiting = false;
    std::condition_variable largeRoom;
    int largeConverting = 0;
    struct HeldResult {
        ItemResult result;
        qint64 releasedBy;
    };
    std::deque<HeldResult> held; // on one thread, converted and not released yet
    std::vector<Slot> handOver; // submitted, not handed over yet
    qsizetype handOverBytes = 0;
    int maxWorkers; // lowered where the system cannot start more threads
    std::vector<std::thread> workers; // grown by the submitting thread, under the lock
    qsizetype bytesWaiting = 0; // handed over and not taken by a thread yet
    qsizetype bytesWaitingAtLastStart = 0;
    std::thread writer;
    QString threadFailure;
    std::exception_ptr threadException; // the first that a thread met
};

#endif // TAVREN_CONVERT_ITEM_PIPELINE_H
