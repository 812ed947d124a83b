// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_RANGE_SCAN_H
#define TAVREN_CONVERT_RANGE_SCAN_H

// Reads one range of a UTF-8 document's content by its markup alone, as the markup scanner does
// (items/markup_scanner.h), but without knowing what is open where the range begins: it takes the
// range to begin in content, counts depths from there, and leaves to whoever chains the ranges
// what depends on the elements open before it. So that ranges scan on threads of their own.

#include <climits>
#include <cstddef>
#include <string_view>
#include <vector>

// A start tag's bytes, from its '<' to after its '>'.
struct TagSpan {
    std::size_t begin;
    std::size_t end;
};

// The first start tag at one depth at or after a place, and what is open around it.
struct DepthStart {
    int depth; // before its start tag, counted from the range's start
    std::size_t at; // its '<'
    int lowest; // the lowest depth between the range's start and it
    std::vector<TagSpan> openInRange; // opened in the range and open at it, outermost first
};

// What a range holds, told apart from what was open before it.
struct RangeSummary {
    std::size_t begin = 0;
    // The first construct's '<' at or after the range's limit, or the text's end: where the next
    // range's content begins.
    std::size_t stop = 0;
    // Something that the markup scanner declines, wherever the range stands: a '<' that begins
    // no construct, a DOCTYPE, a construct that the text ends in.
    bool declined = false;
    int lowest = 0; // the lowest depth after an end tag
    int endDepth = 0; // at `stop`
    int lowestStart = INT_MAX; // the least depth before a start tag
    int lowestCdata = INT_MAX; // the least depth at a CDATA section
    std::vector<TagSpan> leftOpen; // opened in the range and open at `stop`, outermost first
    // For each place asked for, the first start tag at each depth at or after it whose elements
    // open in the range number no more than the deepest ancestry asked for.
    std::vector<std::vector<DepthStart>> starts;
};

// Scans `text` from `begin`, taken to be in content, to the first construct that begins at or
// after `limit`. `places` are in order; one before `begin` counts as `begin`.
RangeSummary scanRange(std::string_view text, std::size_t begin, std::size_t limit,
    const std::vector<std::size_t>& places, int deepestAncestry);

#endif // TAVREN_CONVERT_RANGE_SCAN_H
