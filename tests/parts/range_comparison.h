// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_RANGE_COMPARISON_H
#define TAVREN_RANGE_COMPARISON_H

#include "items/item_selection.h"
#include "parts/part_plan.h"
#include "parts/range_plan.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

// Which way a plan was made: joined from the ranges' summaries, or by --plan alone where they
// could not give it.
enum class PlanRoute { Ranges, Fallback };

struct RangeComparison {
    QString disagreement; // empty where every route gives --plan's bytes
    PlanRoute route = PlanRoute::Fallback;
    QString why; // why the ranges could not give the plan, for Fallback
    bool cut = false; // whether --plan's plan cuts
};

// The option and value that a plan names for `selection`.
QPair<QString, QString> selectionOptionOf(const ItemSelection& selection);

// The summaries of `ranges` ranges of the file at `path`, each scanned alone, as one text.
QByteArray rangeLines(const RangePlanRequest& request, int ranges, QString& error);

// Plans `parts` parts of the file at `path` for `selection` with --plan, and from the summaries
// of `ranges` ranges, joined once sealing the parts itself and once with each part's seal made
// alone (where `sealing`): both joins must give --plan's bytes, or the route must be the fallback.
RangeComparison rangePlanComparison(const QString& path, const ItemSelection& selection, int parts,
    int ranges, const CutChooser& cuts = evenCuts, bool sealing = true);

// What is wrong with the route that a plan of `ranges` ranges took, or nothing: --plan's bytes
// from the ranges wherever --plan cuts, unless a range was guessed to begin inside a construct
// of the one before it (never with one range), which --plan scans again and the join leaves to
// --plan; --plan alone wherever it does not cut.
QString rangeRouteFault(const RangeComparison& comparison, int ranges);

#endif // TAVREN_RANGE_COMPARISON_H
