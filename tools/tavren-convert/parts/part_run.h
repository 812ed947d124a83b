// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_PART_RUN_H
#define TAVREN_CONVERT_PART_RUN_H

#include "items/item_selection.h"
#include "output/standard_output.h"
#include "parts/part_plan.h"
#include "run/item_run.h"

// Which part of which plan a run reads: part `number`, from 1, of `plan` of the file at `path`.
struct PartOf {
    QString path;
    const PartPlan& plan;
    int number;
};

// Reads the items that begin in the part, as runItems reads the whole document: the same lines,
// and where this part holds the first failure, the whole document's message and exit status.
// The part's bytes are read in the frame of what the plan points at before them (the XML
// declaration, the DOCTYPE, the ancestors' start tags), then end tags for what is open at its
// end, so that the parts together check the whole document. A failure that a later fault of the
// document would outrank (an item's, or one found at the end of the reading) has the reading go
// on to the document's end to find it, without more lines. A file that is not the plan's gives
// CannotRun.
StreamOutcome runPart(const PartOf& part, const ItemSelection& selection, LineOutput& output,
    const RunOptions& options);

#endif // TAVREN_CONVERT_PART_RUN_H
