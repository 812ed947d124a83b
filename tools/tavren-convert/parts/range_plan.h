// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_RANGE_PLAN_H
#define TAVREN_CONVERT_RANGE_PLAN_H

// A plan made on many machines: each scans one range of the file's content and writes what it
// holds as one JSON line (--plan-range), one machine joins the lines into the plan, reading no
// more of the file than its frame (--plan-ranges), and the parts' fingerprints are taken each
// on a machine of its own (--plan-seal), so that no machine reads the whole file. The plan
// joined is byte for byte the one --plan writes; where the ranges cannot give it, the join says
// so, and --plan alone makes it.

#include "parts/part_plan.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// The most ranges a file's content is scanned in.
constexpr int maxPlanRanges = 4096;

// What a plan is asked for: the same for every range, its join and its seals.
struct RangePlanRequest {
    QString path;
    int parts = 1;
    QString selectionOption; // "item-depth" or "item-path", as a plan names it
    QString selectionValue;
    QStringList listed; // the names given to --list, sorted, each once
    CutChooser cuts = evenCuts;
};

struct RangeStepResult {
    enum class Outcome {
        Done,
        CannotJoin, // the ranges cannot give the plan: --plan alone makes it
        Refused, // a line that no --plan-range or --plan-seal wrote for this plan and file
        CannotRead, // the file cannot be read, or it changed
    };
    Outcome outcome = Outcome::Done;
    QString why; // for all but Done
    QByteArray output; // for Done: the line to write
};

// The summary of range `range` (from 0) of `ranges` of the file's content, as one JSON line.
RangeStepResult scanPlanRange(const RangePlanRequest& request, int range, int ranges);

// The plan joined from `lines`: the ranges' summaries in order, then, where given, the seals
// of all its parts in order; without seals the parts' fingerprints are taken here, on up to
// `threads` threads. With `sealPart` (from 1), the seal of that part alone, as one JSON line,
// from the ranges' summaries.
RangeStepResult joinPlanRanges(const RangePlanRequest& request, const QByteArray& lines,
    int threads, std::optional<int> sealPart = std::nullopt);

#endif // TAVREN_CONVERT_RANGE_PLAN_H
