// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "conversion/item_pipeline.h"

#include "conversion/batch_conversion.h"
#include "conversion/threads_not_made.h"

#include <new>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Bytes of item text and lines in flight, whatever the number of threads; one item larger than
// that still goes, alone. Enough for thousands of small items to keep the threads busy while a
// large one converts; converting takes tens of times an item's size besides, on each thread.
constexpr qsizetype bytesInFlightLimit = 32 * 1024 * 1024;
// What a job holds besides its text.
constexpr qsizetype bytesPerItem = 512;
// Batches are handed over many at a time, which spares the threads most of their waking: with
// small batches of tiny items, waking a thread costs more than converting one.
constexpr qsizetype jobsAtOnce = 256;
constexpr qsizetype bytesHandedOver = 256 * 1024;
// A thread takes its share of what waits, but at least this much of it, so that tiny items go
// by the thousand and a wake-up is paid for by milliseconds of work.
constexpr qsizetype takeBytesAtLeast = 64 * 1024;

// Converting an item this large takes tens of megabytes, and leaves them free in the thread's
// own heap. So few convert at once, and the peak does not depend on how they happen to meet.
constexpr qsizetype largeItemBytes = 1536 * 1024;
constexpr int largeItemsAtOnce = 3;

// glibc keeps a heap per thread and returns little of it by itself, so each thread that once
// converted a large item would go on holding that item's peak.
void releaseFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// What a batch holds and copies: a batch cut from the bytes copies its DOCTYPE and ancestors'
// tags into its small document besides the items.
qsizetype textBytes(const ItemJob& job)
{
    return bytesPerItem + qsizetype(job.batch->bytes + job.batch->wrappingBytes);
}

} // namespace

ItemPipeline::ItemPipeline(int threads, std::function<bool(ItemResult&&)> deliver,
    std::function<bool()> idle, qsizetype backlogForAnotherThread)
    : deliver(std::move(deliver))
    , idle(std::move(idle))
    , backlogForAnotherThread(backlogForAnotherThread)
    , maxWorkers(threads)
{
    if (threads <= 1)
        return;
    // The threads start as the work outgrows them, up to `threads` (see flush()).
    try {
        workers.emplace_back([this] { convert(); });
        writer = std::thread([this] { write(); });
    } catch (const std::system_error& error) {
        stop();
        workers.clear();
        delivering = false;
        threadFailure = threadsNotMade(threads, error);
    } catch (...) {
        // A thread that started ends before the error leaves: one still running when its
        // std::thread goes would end the process.
        stop();
        throw;
    }
}

ItemPipeline::~ItemPipeline() { stop(); }

void ItemPipeline::stop()
{
    {
        std::lock_guard lock(mutex);
        closing = true;
    }
    jobReady.notify_all();
    resultReady.notify_all();
    for (std::thread& thread : workers) {
        if (thread.joinable())
            thread.join();
    }
    if (writer.joinable())
        writer.join();
}

// Each thread's entry catches all that its work throws: an exception that left the thread would
// end the process.
void ItemPipeline::convert()
{
    try {
        convertWhileOpen();
    } catch (...) {
        stopForException(std::current_exception());
    }
}

void ItemPipeline::write()
{
    try {
        deliverWhileOpen();
    } catch (...) {
        stopForException(std::current_exception());
    }
}

void ItemPipeline::stopForException(std::exception_ptr exception)
{
    {
        std::lock_guard lock(mutex);
        if (!threadException)
            threadException = std::move(exception);
        delivering = false;
    }
    roomMade.notify_all();
    resultReady.notify_all();
}

void ItemPipeline::waitForLargeTurn()
{
    std::unique_lock largeLock(mutex);
    largeRoom.wait(largeLock, [&] { return largeConverting < largeItemsAtOnce; });
    ++largeConverting;
}

void ItemPipeline::endLargeTurn()
{
    releaseFreeMemory();
    std::lock_guard largeLock(mutex);
    --largeConverting;
    largeRoom.notify_one();
}

void ItemPipeline::convertWhileOpen()
{
    std::unique_lock lock(mutex);
    for (;;) {
        jobReady.wait(lock, [&] { return closing || nextToTake < qsizetype(inFlight.size()); });
        if (closing)
            return;
        // A share of what waits, so that the threads take turns at the lock seldom.
        const qsizetype waiting = qsizetype(inFlight.size()) - nextToTake;
        const qsizetype share = waiting / qsizetype(workers.size());
        // A deque's elements stay in place while others are added or removed at its ends.
        std::vector<Slot*> mine;
        qsizetype bytesTaken = 0;
        while (nextToTake < qsizetype(inFlight.size()) && qsizetype(mine.size()) < jobsAtOnce
            && (mine.empty() || qsizetype(mine.size()) < share || bytesTaken < takeBytesAtLeast)) {
            mine.push_back(&inFlight[std::size_t(nextToTake++)]);
            bytesTaken += mine.back()->bytes;
        }
        bytesWaiting -= bytesTaken;
        if (nextToTake < qsizetype(inFlight.size()))
            jobReady.notify_one();
        lock.unlock();
        std::vector<ItemResult> results;
        bool heldLargeWithin = false;
        for (Slot* slot : mine) {
            const bool large = slot->bytes >= largeItemBytes;
            // A batch converts its items one at a time, each as an item alone would: one that
            // held a large item leaves its peak in the thread's heap.
            heldLargeWithin = heldLargeWithin
                || (!large && 2 * qsizetype(slot->job.batch->largestItem) >= largeItemBytes);
            if (large)
                waitForLargeTurn();
            try {
                results.push_back(convertBatch(*slot->job.batch));
            } catch (...) {
                if (large)
                    endLargeTurn();
                throw;
            }
            slot->job = ItemJob();
            if (large)
                endLargeTurn();
        }
        lock.lock();
        for (std::size_t i = 0; i < mine.size(); ++i) {
            const qsizetype bytes
                = bytesPerItem + results[i].line.size() + qsizetype(results[i].values.bytes());
            bytesInFlight += bytes - mine[i]->bytes;
            mine[i]->bytes = bytes;
            mine[i]->result = std::move(results[i]);
        }
        resultReady.notify_one();
        if (submitterWaiting)
            roomMade.notify_all();
        // That heap goes back where nothing waits for the threads, which then wait for the
        // input: the time is free there, and where work waits it would be the threads'.
        if (heldLargeWithin && bytesWaiting == 0) {
            lock.unlock();
            releaseFreeMemory();
            lock.lock();
        }
    }
}

void ItemPipeline::deliverWhileOpen()
{
    std::unique_lock lock(mutex);
    for (;;) {
        auto ready = [&] {
            return closing || !delivering || (!inFlight.empty() && deliverable(inFlight.front()));
        };
        if (!ready()) {
            lock.unlock();
            const bool going = idle();
            lock.lock();
            if (!going) {
                delivering = false;
                roomMade.notify_all();
                return;
            }
            resultReady.wait(lock, ready);
        }
        if (closing || !delivering)
            return;
        std::vector<ItemResult> results;
        for (Slot& slot : inFlight) {
            if (!deliverable(slot))
                break;
            results.push_back(std::move(*slot.result));
        }
        lock.unlock();
        std::size_t delivered = 0;
        bool going = true;
        while (going && delivered < results.size())
            going = deliver(std::move(results[delivered++]));
        lock.lock();
        for (std::size_t i = 0; i < delivered; ++i) {
            bytesInFlight -= inFlight.front().bytes;
            inFlight.pop_front();
            --nextToTake;
        }
        if (submitterWaiting || !going)
            roomMade.notify_all();
        if (!going) {
            delivering = false;
            return;
        }
    }
}

bool ItemPipeline::submit(ItemJob&& job)
{
    if (!threadFailure.isEmpty())
        return false;
    if (workers.empty()) {
        // On one thread a result that waits for its release is held, and those before it.
        const qint64 releasedBy = job.releasedBy;
        if (releasedBy > released || !held.empty())
            held.push_back({ convertBatch(*job.batch), releasedBy });
        else
            delivering = delivering && deliver(convertBatch(*job.batch));
        return delivering;
    }
    const qsizetype bytes = textBytes(job);
    const qint64 releasedBy = job.releasedBy;
    handOver.push_back({ std::move(job), bytes, std::nullopt, releasedBy });
    handOverBytes += bytes;
    const bool handOverFull
        = qsizetype(handOver.size()) >= jobsAtOnce || handOverBytes >= bytesHandedOver;
    return !handOverFull || flush();
}

bool ItemPipeline::flush()
{
    if (workers.empty())
        return delivering;
    std::unique_lock lock(mutex);
    if (handOver.empty())
        return delivering;
    submitterWaiting = true;
    // A converted result that waits for release() is never waited for here: the release
    // comes from this thread.
    roomMade.wait(lock, [&] {
        return !delivering || inFlight.empty()
            || bytesInFlight + handOverBytes <= bytesInFlightLimit
            || (inFlight.front().result && !deliverable(inFlight.front()));
    });
    submitterWaiting = false;
    if (!delivering)
        return false;
    // Another thread starts only while the threads fall behind: when what waits for them is
    // over a limit and has grown since a thread last started, or since it was last under the
    // limit. Where the reading is the slower part, as with tiny items, more threads would only
    // contend with it for the heap, the lock and the cores.
    if (bytesWaiting < backlogForAnotherThread)
        bytesWaitingAtLastStart = 0;
    if (bytesWaiting >= backlogForAnotherThread && bytesWaiting > bytesWaitingAtLastStart
        && qsizetype(workers.size()) < maxWorkers) {
        try {
            workers.emplace_back([this] { convert(); });
            bytesWaitingAtLastStart = bytesWaiting;
        } catch (const std::system_error&) {
            // The threads already running convert all; only more of them could not start.
            maxWorkers = int(workers.size());
        } catch (const std::bad_alloc&) {
            // Nor could the memory for another be had: the same.
            maxWorkers = int(workers.size());
        }
    }
    bytesWaiting += handOverBytes;
    for (Slot& slot : handOver)
        inFlight.push_back(std::move(slot));
    bytesInFlight += handOverBytes;
    lock.unlock();
    // One thread wakes; it wakes the next if it leaves items behind, and busy threads come back
    // for more without waking.
    jobReady.notify_one();
    handOver.clear();
    handOverBytes = 0;
    return true;
}

bool ItemPipeline::finish()
{
    if (workers.empty())
        return delivering;
    bool delivered = flush();
    if (delivered) {
        std::unique_lock lock(mutex);
        submitterWaiting = true;
        roomMade.wait(lock, [&] { return !delivering || inFlight.empty(); });
        submitterWaiting = false;
        delivered = delivering;
    }
    // Whatever `deliver` set on the writing thread is the caller's to read once it has ended.
    stop();
    if (threadException)
        std::rethrow_exception(threadException);
    return delivered;
}

void ItemPipeline::release(qint64 count)
{
    if (workers.empty()) {
        released = count;
        while (delivering && !held.empty() && held.front().releasedBy <= released) {
            delivering = deliver(std::move(held.front().result));
            held.pop_front();
        }
        return;
    }
    {
        std::lock_guard lock(mutex);
        released = count;
    }
    resultReady.notify_one();
}

void ItemPipeline::stopDelivering()
{
    {
        std::lock_guard lock(mutex);
        delivering = false;
    }
    roomMade.notify_all();
    resultReady.notify_all();
}
