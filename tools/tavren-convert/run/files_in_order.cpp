// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "run/files_in_order.h"

#include "conversion/threads_not_made.h"
#include "run/whole_run.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Files taken ahead of the one awaited, a thread: enough that a thread seldom waits for the
// delivery, few enough that the JSON of large documents does not pile up.
constexpr qsizetype aheadPerThread = 4;

} // namespace

QString runFiles(const QStringList& files, const OutputFormat& format, const RunOptions& options,
    const std::function<bool(Conversion&&)>& deliver)
{
    const qsizetype count = files.size();
    // One thread is the calling one, whose heap is the main one, which a large document's
    // conversion reuses best.
    if (options.threads <= 1 || count == 1) {
        for (const QString& file : files) {
            if (!deliver(runWhole(file, format, options)))
                break;
        }
        return QString();
    }
    RunOptions eachAlone = options;
    eachAlone.threads = 1;
    const qsizetype ahead = qsizetype(options.threads) * aheadPerThread;
    std::mutex mutex;
    // Each wakes only those who wait for it, the calling thread for the result it awaits and
    // the threads for room ahead of the delivery, since small files make many steps and every
    // thread woken at each would contend for the lock.
    std::condition_variable resultReady;
    std::condition_variable roomMade;
    std::vector<std::optional<Conversion>> results(std::size_t(count), std::nullopt);
    qsizetype next = 0;
    qsizetype delivered = 0;
    bool stopping = false;
    const auto convert = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            roomMade.wait(
                lock, [&] { return stopping || next >= count || next < delivered + ahead; });
            if (stopping || next >= count)
                return;
            const qsizetype index = next++;
            lock.unlock();
            Conversion conversion = runWhole(files[index], format, eachAlone);
            lock.lock();
            results[std::size_t(index)] = std::move(conversion);
            if (index == delivered)
                resultReady.notify_one();
        }
    };
    const auto stop = [&](std::vector<std::thread>& threads) {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        roomMade.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    };
    std::vector<std::thread> threads;
    try {
        const qsizetype wanted = std::min(qsizetype(options.threads), count);
        threads.reserve(std::size_t(wanted));
        while (qsizetype(threads.size()) < wanted)
            threads.emplace_back(convert);
    } catch (const std::system_error& error) {
        stop(threads);
        return threadsNotMade(options.threads, error);
    }
    // The results that are in go out together, so that the calling thread, which writes them
    // all, takes the lock and wakes the threads once for several.
    std::vector<Conversion> ready;
    for (qsizetype index = 0; index < count;) {
        {
            std::unique_lock lock(mutex);
            resultReady.wait(lock, [&] { return results[std::size_t(index)].has_value(); });
            for (; index < count && results[std::size_t(index)]; ++index) {
                ready.push_back(std::move(*results[std::size_t(index)]));
                results[std::size_t(index)].reset();
            }
            delivered = index;
        }
        roomMade.notify_all();
        for (Conversion& conversion : ready) {
            if (!deliver(std::move(conversion))) {
                index = count;
                break;
            }
        }
        ready.clear();
    }
    stop(threads);
    return QString();
}
