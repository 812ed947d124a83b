// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_PARTS_COMPARISON_H
#define TAVREN_PARTS_COMPARISON_H

#include "items/cutting_limits.h"
#include "items/item_selection.h"
#include "parts/part_plan.h"

#include <QtCore/QString>

// Plans `parts` parts of the file at `path` for `selection`, cut where `cuts` says, writes the
// plan and reads it back as the command does, and streams the parts in order up to the first
// that does not convert. Empty when the plan tiles the file from item boundaries and the parts'
// lines, that part's exit status and its message are those of the command's one-machine run
// (runItems) over the whole file; else what differs. `planned` gets the number of parts, and
// `givenWay` the number of those whose cut reading gave way. The parts are cut within `limits`.
QString partsDisagreement(const QString& path, const ItemSelection& selection, int parts,
    const CutChooser& cuts = evenCuts, int* planned = nullptr, CuttingLimits limits = {},
    int* givenWay = nullptr);

#endif // TAVREN_PARTS_COMPARISON_H
