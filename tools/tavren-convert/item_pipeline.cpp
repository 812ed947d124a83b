// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "item_pipeline.h"

namespace {

// Items in flight per thread: enough to keep the threads busy while a large item takes long.
constexpr qsizetype itemsPerThread = 64;
// Bytes of item text and lines in flight, whatever the number of threads; one item larger than
// that still goes, alone. Converting an item takes many times its size besides, on each thread.
constexpr qsizetype bytesInFlightLimit = 32 * 1024 * 1024;
// Items are handed over a few at a time, which spares the threads most of their waking.
constexpr qsizetype batchItems = 16;
constexpr qsizetype batchBytesLimit = 256 * 1024;

qsizetype textBytes(const ItemJob& job)
{
    return 2 * (job.head.size() + job.item.size + job.tail.size());
}

} // namespace

ItemPipeline::ItemPipeline(
    int threads, std::function<bool(ItemResult&&)> deliver, std::function<bool()> idle)
    : deliver(std::move(deliver))
    , idle(std::move(idle))
{
    if (threads > 1) {
        for (int i = 0; i < threads; ++i)
            workers.emplace_back([this] { convert(); });
        writer = std::thread([this] { write(); });
    }
}

ItemPipeline::~ItemPipeline()
{
    {
        std::lock_guard lock(mutex);
        closing = true;
    }
    jobReady.notify_all();
    resultReady.notify_all();
    for (std::thread& thread : workers)
        thread.join();
    if (writer.joinable())
        writer.join();
}

void ItemPipeline::convert()
{
    std::unique_lock lock(mutex);
    for (;;) {
        jobReady.wait(lock, [&] { return closing || nextToTake < qsizetype(inFlight.size()); });
        if (closing)
            return;
        // A deque's elements stay in place while others are added or removed at its ends.
        Slot& slot = inFlight[std::size_t(nextToTake++)];
        lock.unlock();
        ItemResult result = convertItem(slot.job);
        slot.job = ItemJob();
        lock.lock();
        bytesInFlight += result.line.size() - slot.bytes;
        slot.bytes = result.line.size();
        slot.result = std::move(result);
        // The writer waits for the first result only.
        if (&slot == &inFlight.front())
            resultReady.notify_one();
        if (submitterWaiting)
            roomMade.notify_all();
    }
}

void ItemPipeline::write()
{
    std::unique_lock lock(mutex);
    for (;;) {
        auto ready = [&] { return closing || (!inFlight.empty() && inFlight.front().result); };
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
        if (closing)
            return;
        ItemResult result = std::move(*inFlight.front().result);
        const qsizetype bytes = inFlight.front().bytes;
        lock.unlock();
        const bool going = deliver(std::move(result));
        lock.lock();
        inFlight.pop_front();
        --nextToTake;
        bytesInFlight -= bytes;
        if (submitterWaiting)
            roomMade.notify_all();
        if (!going) {
            delivering = false;
            return;
        }
    }
}

bool ItemPipeline::submit(ItemJob&& job)
{
    if (workers.empty()) {
        delivering = delivering && deliver(convertItem(job));
        return delivering;
    }
    const qsizetype bytes = textBytes(job);
    batch.push_back({ std::move(job), bytes, std::nullopt });
    batchBytes += bytes;
    return (qsizetype(batch.size()) < batchItems && batchBytes < batchBytesLimit) || flush();
}

bool ItemPipeline::flush()
{
    if (batch.empty())
        return delivering;
    std::unique_lock lock(mutex);
    const qsizetype itemsLimit = itemsPerThread * qsizetype(workers.size());
    submitterWaiting = true;
    roomMade.wait(lock, [&] {
        return !delivering
            || (qsizetype(inFlight.size()) < itemsLimit
                && (inFlight.empty() || bytesInFlight + batchBytes <= bytesInFlightLimit));
    });
    submitterWaiting = false;
    if (!delivering)
        return false;
    for (Slot& slot : batch)
        inFlight.push_back(std::move(slot));
    bytesInFlight += batchBytes;
    lock.unlock();
    if (batch.size() == 1)
        jobReady.notify_one();
    else
        jobReady.notify_all();
    batch.clear();
    batchBytes = 0;
    return true;
}

bool ItemPipeline::finish()
{
    if (workers.empty())
        return delivering;
    if (!flush())
        return false;
    std::unique_lock lock(mutex);
    submitterWaiting = true;
    roomMade.wait(lock, [&] { return !delivering || inFlight.empty(); });
    submitterWaiting = false;
    return delivering;
}
