// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_ON_THREADS_H
#define TAVREN_CONVERT_ON_THREADS_H

#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

// Calls `work(i)` for each i below `count` on up to `threads` threads, this one among them, and
// returns once all are done. Threads that the system does not give leave their share to the
// others.
template <typename Work> void onThreads(std::size_t count, int threads, const Work& work)
{
    std::atomic<std::size_t> next = 0;
    const auto takeTurns = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads && std::size_t(i) < count; ++i) {
        try {
            helpers.emplace_back(takeTurns);
        } catch (const std::system_error&) {
            break;
        }
    }
    takeTurns();
    for (std::thread& helper : helpers)
        helper.join();
}

#endif // TAVREN_CONVERT_ON_THREADS_H
