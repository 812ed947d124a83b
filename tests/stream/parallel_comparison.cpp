// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "parallel_comparison.h"

#include "conversion/whole_on_threads.h"
#include "items/parallel_items.h"
#include "items/stream_items.h"

#include <QtCore/QFile>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The threads of the parallel reading; more than the work needs at first, as by default.
constexpr int parallelThreads = 4;

// What one reading reported and the exact bytes it wrote, kept together so that two readings can
// be compared in full.
struct Run {
    StreamOutcome outcome;
    QByteArray lines;
};

// Runs `stream` with standard output, where the lines go, in a file in memory.
Run withLines(const std::function<StreamOutcome(LineOutput&)>& stream)
{
    // Text still in stdio's buffer would otherwise be flushed into the memory file later and count
    // as lines of the stream.
    std::fflush(stdout);
    const int lines = memfd_create("stream-lines", 0);
    const int savedOutput = dup(STDOUT_FILENO);
    // Without the redirection the lines would go to the real standard output and the comparison
    // would see none, so the process ends here.
    if (lines < 0 || savedOutput < 0 || dup2(lines, STDOUT_FILENO) < 0)
        std::abort();
    LineOutput output;
    Run run { stream(output), QByteArray() };
    // Must come before standard output is restored: lines still buffered in `output` would else
    // miss the memory file.
    if (!output.flush())
        std::abort();
    dup2(savedOutput, STDOUT_FILENO);
    close(savedOutput);
    QFile written;
    // The file takes over the descriptor and closes it. The duplicated descriptors share one
    // offset, which stands after the last line written, so without the seek readAll would return
    // nothing.
    if (!written.open(lines, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) || !written.seek(0))
        std::abort();
    run.lines = written.readAll();
    return run;
}

// Gives the size of the lines rather than their text, which keeps a message about a large document
// short.
QString described(const Run& run)
{
    return QStringLiteral("status %1, %2 items, error \"%3\", %4 bytes of lines")
        .arg(run.outcome.status)
        .arg(run.outcome.items)
        .arg(run.outcome.error)
        .arg(run.lines.size());
}

} // namespace

QString parallelDisagreement(
    const QString& path, const ItemSelection& selection, ParallelRoute* route, CuttingLimits limits)
{
    const auto noProgress = [](qint64, qint64) {};
    // Set by streamItems through the pointer; it tells a parallel run from one that fell back,
    // which the outcome alone does not show.
    bool taken = false;
    // The production entry, which gives way to the serial reading after the lines written.
    const Run parallel = withLines([&](LineOutput& output) {
        return streamItems(path, selection, parallelThreads, output, noProgress,
            IncrementalDecoder::defaultChunkSize, limits, &taken);
    });
    if (route)
        *route = taken ? ParallelRoute::Taken : ParallelRoute::FellBack;
    const Run serial = withLines([&](LineOutput& output) {
        return streamItemsSerially(path, selection, 1, output, noProgress);
    });
    // The message and the item count must match too, so two runs that fail with the same lines but
    // different errors still disagree.
    if (parallel.outcome.status == serial.outcome.status
        && parallel.outcome.error == serial.outcome.error
        && parallel.outcome.items == serial.outcome.items && parallel.lines == serial.lines)
        return QString();
    // Counts the common leading bytes: "abc" against "abd" gives 2. Where one output is the
    // beginning of the other, it gives the shorter one's length.
    qsizetype same = 0;
    while (same < parallel.lines.size() && same < serial.lines.size()
        && parallel.lines[same] == serial.lines[same])
        ++same;
    return QStringLiteral("%1 way: %2; serial: %3; lines differ from byte %4")
        .arg(taken ? QStringLiteral("parallel") : QStringLiteral("fallen back"),
            described(parallel), described(serial))
        .arg(same);
}

QString wholeDisagreement(const QString& path, QJsonDocument::JsonFormat format,
    ParallelRoute* route, CuttingLimits limits, std::size_t jsonSizeLimit)
{
    const std::optional<Conversion> threaded
        = convertWholeOnThreads(path, format, parallelThreads, limits, jsonSizeLimit);
    if (route)
        *route = threaded ? ParallelRoute::Taken : ParallelRoute::FellBack;
    // With no threaded result there is nothing to compare, so this counts as agreement; a caller
    // that needs the threads to have run must look at `route`.
    if (!threaded)
        return QString();
    const Conversion alone = convertFile(path, format);
    // A threaded result stands for a success, so a failure of convertFile alone is a disagreement,
    // whatever its bytes.
    if (alone.status == Converted && alone.json == threaded->json)
        return QString();
    qsizetype same = 0;
    while (same < alone.json.size() && same < threaded->json.size()
        && alone.json[same] == threaded->json[same])
        ++same;
    return QStringLiteral("on threads: %1 bytes; alone: status %2, \"%3\", %4 bytes; from byte %5")
        .arg(threaded->json.size())
        .arg(alone.status)
        .arg(alone.error)
        .arg(alone.json.size())
        .arg(same);
}
