// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_PLAN_STEPS_H
#define TAVREN_CONVERT_PLAN_STEPS_H

// The steps of a plan that its two makers share: --plan, which scans the ranges of the file on
// its threads, and the plan joined from ranges that other machines scanned, each a range.

#include "parts/part_plan.h"
#include "parts/range_scan.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// The prolog and the root's start tag, as the markup scanner reads them; nothing where it
// declines them or their bytes are not UTF-8 without a NUL.
struct ContentStart {
    std::size_t rootEnd = 0; // after the root's start tag: where the content begins
    TagSpan root { 0, 0 };
};
std::optional<ContentStart> contentStart(std::string_view text);

// The places in the text (after a mark of `markSize` bytes) where the cuts are asked for, in
// order.
std::vector<std::size_t> plannedPlaces(
    const CutChooser& cuts, qint64 size, int parts, std::size_t markSize, std::size_t textSize);

// Where range `range` of `ranges` of the content from `rootEnd` begins, or npos where none
// likely does in its share: the first '<' of a tag after a '>' and white space, which the
// chaining finds out about.
std::size_t guessedRangeStart(
    std::string_view text, std::size_t rootEnd, std::size_t ranges, std::size_t range);

// Each range's places, its start first, and the range of each place: the last range that
// begins at or before it (the first for a place before every range).
std::vector<std::vector<std::size_t>> placesByRange(const std::vector<std::size_t>& starts,
    const std::vector<std::size_t>& places, std::vector<std::size_t>& rangeOf);

struct Cut {
    std::size_t at; // in the text
    std::vector<TagSpan> ancestors;
};

// Scans range `range` again from `from`, the place where the range before it ended, which is
// past where it was guessed to begin; false where that cannot be done.
using RangeRescan = std::function<bool(std::size_t range, std::size_t from, RangeSummary& summary)>;

// Chains the ranges' summaries in order (each range's validity beside it) into the cuts at the
// places, each moved to the next element at `itemDepth`; nothing where the markup scanner would
// decline the text, its bytes are not UTF-8, or a range that must be scanned again cannot be.
std::optional<std::vector<Cut>> chainRanges(std::size_t textSize, const ContentStart& start,
    int itemDepth, const std::vector<std::size_t>& places, const std::vector<std::size_t>& starts,
    std::vector<RangeSummary>& summaries, const std::vector<char>& valid,
    const RangeRescan& rescan);

// The document's positions at the bounds of the parts, in order (each a cut's place, or the
// text's start or end).
using PositionsAt
    = std::function<std::vector<TextPosition>(const std::vector<std::size_t>& bounds)>;

// The cut plan of the parts that `cuts` makes, in `plan` (which holds the whole document's plan
// and stays so where the parts cannot be cut after all: an element of the sought name open
// where a part begins, an open element's name that no end tag can close). Without
// fingerprints.
void assembleCutPlan(std::string_view text, std::size_t markSize, const ItemSelection& selection,
    const std::vector<Cut>& cuts, const PositionsAt& positionsAt, PartPlan& plan);

// Where a place found within a range stands, from where the range stands and the place's
// position counted from the range's start.
TextPosition beyond(TextPosition rangeStart, TextPosition inRange);

// The plan of one part, the whole document, without its fingerprint.
PartPlan wholeDocumentPlan(const FileIdentity& file);

#endif // TAVREN_CONVERT_PLAN_STEPS_H
