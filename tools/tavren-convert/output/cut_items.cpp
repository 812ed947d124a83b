// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "output/cut_items.h"

#include "conversion/cut_reading.h"

// Runs the cut reading with `output` as the sink for its lines and turns the result into one of
// three answers: a write error, nothing, or the finished outcome with its count.
std::optional<StreamOutcome> streamItemsCut(DocumentBytes& document, const QString& path,
    const ItemSelection& selection, int threads, LineOutput& output,
    const std::function<void(qint64 read, qint64 size)>& progress,
    std::optional<Resumption>& resumeFrom, CuttingLimits limits)
{
    resumeFrom.reset();
    qint64 chosen = 0;
    const CutReading reading = readCut(
        document, path, selection, threads,
        [&](ItemResult&& result) { return output.append(result.line); },
        [&] { return output.flush(); }, progress, { limits, nullptr, &resumeFrom }, chosen);
    // Looked at before `reading`: after a write error, giving nothing would send the caller on to
    // a serial reading.
    if (!output.error.isEmpty())
        return StreamOutcome { CannotRun, QString() };
    if (reading != CutReading::Checked)
        return std::nullopt;
    return StreamOutcome { Converted, QString(), chosen };
}
