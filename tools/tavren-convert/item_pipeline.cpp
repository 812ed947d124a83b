// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "item_pipeline.h"

namespace {

// Items in flight per thread: enough to keep the threads busy while a large item takes long.
constexpr qsizetype itemsPerThread = 64;
// Characters of item text in flight (16 MiB as UTF-16), whatever the number of threads; one
// item larger than that still goes, alone.
constexpr qsizetype charactersInFlightLimit = 64 * 1024 * 1024;

} // namespace

ItemPipeline::ItemPipeline(int threads, std::function<bool(ItemResult&&)> deliver)
    : deliver(std::move(deliver))
{
    if (threads > 1) {
        for (int i = 0; i < threads; ++i)
            pool.emplace_back([this] { work(); });
    }
}

ItemPipeline::~ItemPipeline()
{
    {
        std::lock_guard lock(mutex);
        closing = true;
    }
    jobReady.notify_all();
    for (std::thread& thread : pool)
        thread.join();
}

void ItemPipeline::work()
{
    std::unique_lock lock(mutex);
    for (;;) {
        jobReady.wait(lock, [&] { return closing || nextToTake < qsizetype(inFlight.size()); });
        if (closing)
            return;
        Slot& slot = inFlight[std::size_t(nextToTake++)];
        slot.taken = true;
        lock.unlock();
        // The deque's elements stay in place while others are added at its end.
        ItemResult result = convertItem(slot.job);
        lock.lock();
        slot.job = ItemJob();
        slot.result = std::move(result);
        resultReady.notify_all();
    }
}

// Delivers the results at the head that are done; with `wait`, waits for the first one.
bool ItemPipeline::deliverDone(bool wait)
{
    std::unique_lock lock(mutex);
    if (wait)
        resultReady.wait(lock, [&] { return inFlight.front().result.has_value(); });
    while (delivering && !inFlight.empty() && inFlight.front().result) {
        ItemResult result = std::move(*inFlight.front().result);
        charactersInFlight -= inFlight.front().size;
        inFlight.pop_front();
        --nextToTake;
        lock.unlock();
        delivering = deliver(std::move(result));
        lock.lock();
    }
    return delivering;
}

bool ItemPipeline::submit(ItemJob&& job)
{
    if (!delivering)
        return false;
    if (pool.empty()) {
        delivering = deliver(convertItem(job));
        return delivering;
    }
    if (!deliverDone(false))
        return false;
    const qsizetype size = job.document.size();
    for (;;) {
        {
            std::lock_guard lock(mutex);
            const bool full = qsizetype(inFlight.size()) >= itemsPerThread * qsizetype(pool.size())
                || (!inFlight.empty() && charactersInFlight + size > charactersInFlightLimit);
            if (!full) {
                inFlight.push_back({ std::move(job), size, false, std::nullopt });
                charactersInFlight += size;
                break;
            }
        }
        if (!deliverDone(true))
            return false;
    }
    jobReady.notify_one();
    return true;
}

bool ItemPipeline::finish()
{
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (inFlight.empty() || !delivering)
                return delivering;
        }
        if (!deliverDone(true))
            return false;
    }
}
