// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_ITEM_PIPELINE_H
#define TAVREN_CONVERT_ITEM_PIPELINE_H

#include "item_conversion.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Converts items on worker threads and hands each result to `deliver` on the thread that
// submits them, in the order of submission. What is held is bounded: submit() waits, delivering,
// while too many items or too much of their text are in flight, so that a slow reader of the
// output holds back the reading of the input rather than letting results pile up. With one
// thread, items are converted on the submitting thread.
class ItemPipeline {
public:
    // `deliver` returns false to stop: nothing more is delivered, and submit() and finish()
    // return false from then on.
    ItemPipeline(int threads, std::function<bool(ItemResult&&)> deliver);
    ~ItemPipeline();
    ItemPipeline(const ItemPipeline&) = delete;
    ItemPipeline& operator=(const ItemPipeline&) = delete;

    bool submit(ItemJob&& job);
    // Delivers all that was submitted.
    bool finish();
    bool stopped() const { return !delivering; }

private:
    struct Slot {
        ItemJob job;
        qsizetype size;
        bool taken = false;
        std::optional<ItemResult> result;
    };

    void work();
    bool deliverDone(bool wait);

    std::function<bool(ItemResult&&)> deliver;
    bool delivering = true;
    std::mutex mutex;
    std::condition_variable jobReady;
    std::condition_variable resultReady;
    std::deque<Slot> inFlight; // submitted and not delivered, in order
    qsizetype nextToTake = 0; // index into inFlight
    qsizetype charactersInFlight = 0;
    bool closing = false;
    std::vector<std::thread> pool;
};

#endif // TAVREN_CONVERT_ITEM_PIPELINE_H
