// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_PART_RUN_H
#define TAVREN_CONVERT_PART_RUN_H

#include "items/cutting_limits.h"
#include "items/item_selection.h"
#include "output/standard_output.h"
#include "output/stream_items.h"
#include "parts/part_plan.h"

// Streams the items that begin in part `number` (from 1) of `plan` of the file at `path`, as
// streamItems streams the whole document: the same lines, and where this part holds the first
// failure, the whole document's message and exit status. The part's bytes are read in the frame
// of what the plan points at before them (the XML declaration, the DOCTYPE, the ancestors' start
// tags), then end tags for what is open at its end, so that the parts together check the whole
// document: cut by the markup scanner within `limits`, or, from where a fault has the cut
// reading give way, by Qt's reader alone. A failure that a later fault of the document would
// outrank (an item's, or one found at the end of the reading) has the reading go on to the
// document's end to find it, without more lines. A file that is not the plan's gives CannotRun.
// `cutToTheEnd`, where given, is set to whether the cut reading gave the part's answer itself.
StreamOutcome streamPart(const QString& path, const PartPlan& plan, int number,
    const ItemSelection& selection, int threads, LineOutput& output, CuttingLimits limits = {},
    bool* cutToTheEnd = nullptr);

#endif // TAVREN_CONVERT_PART_RUN_H
