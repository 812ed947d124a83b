// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "conversion/convert_in_order.h"

#include "conversion/threads_not_made.h"
#include "conversion/whole_on_threads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

namespace {

// How far the threads may run ahead of the file being written, in files per thread: enough
// to keep them busy, few enough that results waiting to be written do not pile up.
constexpr qsizetype aheadPerThread = 4;

constexpr std::chrono::milliseconds waitingInterval(100);

// One document on `threads` threads where it can be cut into its root's children, else on one.
Conversion convertOrReport(const QString& path, QJsonDocument::JsonFormat format, int threads = 1)
{
    try {
        if (threads > 1) {
            if (std::optional<Conversion> conversion = convertWholeOnThreads(path, format, threads))
                return std::move(*conversion);
        }
        return convertFile(path, format);
    } catch (const std::bad_alloc&) {
        // A limit of the machine, not a fault of the document.
        return { CannotRun, QByteArray(),
            QStringLiteral("tavren-convert: not enough memory to convert %1")
                .arg(path == QLatin1String("-") ? QStringLiteral("<stdin>") : path) };
    }
}

} // namespace

QString convertInOrder(const QStringList& files, int threads, QJsonDocument::JsonFormat format,
    const std::function<bool(Conversion&&)>& deliver,
    const std::function<void(qsizetype done)>& progress)
{
    const qsizetype count = files.size();
    // One thread is the calling one: no pool, and its heap is the main one, which a large
    // document's conversion reuses best.
    if (threads <= 1) {
        for (qsizetype index = 0; index < count; ++index) {
            if (!deliver(convertOrReport(files.at(index), format)))
                break;
            progress(index + 1);
        }
        return QString();
    }

    // A single document has all the threads to itself.
    if (count == 1) {
        if (deliver(convertOrReport(files.constFirst(), format, threads)))
            progress(1);
        return QString();
    }

    const qsizetype ahead = aheadPerThread * threads;
    std::vector<std::optional<Conversion>> results(static_cast<std::size_t>(count));
    std::mutex mutex;
    std::condition_variable resultReady;
    std::condition_variable roomAhead;
    qsizetype nextToStart = 0;
    qsizetype nextToDeliver = 0;
    qsizetype done = 0;
    bool stopping = false;

    // Made before the threads, for a file whose own message finds no memory: it is shared, not
    // copied, so it takes none.
    const Conversion outOfMemory { CannotRun, QByteArray(),
        QStringLiteral("tavren-convert: not enough memory") };
    auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            roomAhead.wait(lock, [&] { return stopping || nextToStart < nextToDeliver + ahead; });
            if (stopping || nextToStart == count)
                return;
            const qsizetype index = nextToStart++;
            lock.unlock();
            // Every file gets a result, or the delivering thread would wait for it forever; and
            // nothing may leave the thread, which would end the process.
            Conversion conversion;
            try {
                conversion = convertOrReport(files.at(index), format);
            } catch (const std::bad_alloc&) {
                conversion = outOfMemory;
            }
            lock.lock();
            results[std::size_t(index)] = std::move(conversion);
            ++done;
            resultReady.notify_one();
        }
    };
    auto deliverInOrder = [&] {
        for (qsizetype index = 0; index < count; ++index) {
            std::unique_lock lock(mutex);
            std::optional<Conversion>& slot = results[std::size_t(index)];
            while (!resultReady.wait_for(lock, waitingInterval, [&] { return slot.has_value(); })) {
                const qsizetype doneSoFar = done;
                lock.unlock();
                progress(doneSoFar);
                lock.lock();
            }
            Conversion conversion = std::move(*slot);
            slot.reset();
            nextToDeliver = index + 1;
            roomAhead.notify_all();
            const qsizetype doneSoFar = done;
            lock.unlock();
            if (!deliver(std::move(conversion)))
                return; // endPool stops the threads
            progress(doneSoFar);
        }
    };
    std::vector<std::thread> pool;
    // However this function ends, the threads end before it: a std::thread still running when
    // it goes ends the process.
    auto endPool = [&] {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        roomAhead.notify_all();
        for (std::thread& thread : pool)
            thread.join();
    };
    try {
        for (int i = 0; i < threads; ++i)
            pool.emplace_back(work);
    } catch (const std::system_error& error) {
        endPool();
        return threadsNotMade(threads, error);
    } catch (...) {
        endPool();
        throw;
    }
    try {
        deliverInOrder();
    } catch (...) {
        endPool();
        throw;
    }
    endPool();
    return QString();
}
