// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "parts/range_scan.h"

#include <cstring>
#include <map>

namespace {

// Reads the markup constructs of one stretch of text without knowing what is open before it, and
// sums them up in depths relative to its start. The helpers each find where one construct ends,
// and scanRange hops from construct to construct, so a '<' inside a comment, CDATA section or
// quoted value is not taken for a tag. Markup it cannot follow makes it decline.
constexpr std::size_t npos = std::string_view::npos;

// As the markup scanner reads a start tag's first byte: a name's, or one of a multi-byte
// character.
bool beginsName(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
        || byte == '_' || byte == ':';
}

std::size_t find(std::string_view text, char c, std::size_t from)
{
    // Keeps the unsigned subtraction below from wrapping when `from` is past the end.
    if (from >= text.size())
        return npos;
    const void* found = std::memchr(text.data() + from, c, text.size() - from);
    return found ? std::size_t(static_cast<const char*>(found) - text.data()) : npos;
}

std::size_t after(std::string_view text, std::size_t from, std::string_view terminator)
{
    const std::size_t found = text.find(terminator, from);
    return found == npos ? npos : found + terminator.size();
}

// After the '>' of the start tag at `from`; quoted values may hold '>'.
std::size_t endOfStartTag(std::string_view text, std::size_t from)
{
    const char* const data = text.data();
    const char* const end = data + text.size();
    for (const char* p = data + from + 1; p < end; ++p) {
        if (*p == '>')
            return std::size_t(p + 1 - data);
        if (*p == '"' || *p == '\'') {
            const void* close = std::memchr(p + 1, *p, std::size_t(end - p - 1));
            if (!close)
                return npos;
            // The loop's own step then moves past the closing quote.
            p = static_cast<const char*>(close);
        }
    }
    return npos;
}

} // namespace

// `begin` must lie outside any construct, as the first '<' found is taken to open one, and
// `places` must ascend. A construct that starts before `limit` is read to its end, even beyond
// `limit`; `stop` is then the next '<', or the text's end.
RangeSummary scanRange(std::string_view text, std::size_t begin, std::size_t limit,
    const std::vector<std::size_t>& places, int deepestAncestry)
{
    RangeSummary summary;
    summary.begin = begin;
    summary.starts.resize(places.size());
    std::vector<TagSpan> open;
    int depth = 0;
    std::size_t placesReached = 0; // those at or before the construct being read
    std::map<int, std::size_t> placesGiven; // by depth: the first places that have a start there
    const auto decline = [&] {
        summary.declined = true;
        summary.stop = text.size();
        return summary;
    };
    std::size_t position = begin;
    for (;;) {
        const std::size_t at = find(text, '<', position);
        if (at == npos) {
            summary.stop = text.size();
            break;
        }
        if (at >= limit) {
            summary.stop = at;
            break;
        }
        if (at + 1 >= text.size())
            return decline();
        const char next = text[at + 1];
        std::size_t end;
        if (next == '/') {
            end = find(text, '>', at + 2);
            if (end == npos)
                return decline();
            ++end;
            // With nothing open here, the tag closes an element from before `begin`, and depth
            // falls to a new low: "</a><b>" goes to -1, then 0. Names are not matched.
            if (!open.empty())
                open.pop_back();
            --depth;
            summary.lowest = std::min(summary.lowest, depth);
        } else if (next == '?') {
            end = after(text, at + 2, "?>");
        } else if (next == '!') {
            if (text.compare(at, 4, "<!--") == 0) {
                // Searching past the opener keeps "<!-->" from closing itself with its own dashes.
                end = after(text, at + 4, "-->");
            } else if (text.compare(at, 9, "<![CDATA[") == 0) {
                end = after(text, at + 9, "]]>");
                summary.lowestCdata = std::min(summary.lowestCdata, depth);
            } else {
                return decline(); // a DOCTYPE past the root's start, or no construct at all
            }
        } else {
            if (!beginsName(next))
                return decline();
            end = endOfStartTag(text, at);
            if (end == npos)
                return decline();
            summary.lowestStart = std::min(summary.lowestStart, depth);
            while (placesReached < places.size() && places[placesReached] <= at)
                ++placesReached;
            if (open.size() <= std::size_t(deepestAncestry)) {
                std::size_t& given = placesGiven[depth];
                // Gives each place the first start at or after it, per depth. With places 10 and
                // 50, a start at 60 serves both if none came earlier at its depth; a later one at
                // that depth adds nothing.
                for (; given < placesReached; ++given)
                    summary.starts[given].push_back({ depth, at, summary.lowest, open });
            }
            // An empty-element tag, as "<a/>", opens nothing.
            if (text[end - 2] != '/') {
                open.push_back({ at, end });
                ++depth;
            }
        }
        if (end == npos)
            return decline();
        position = end;
    }
    summary.endDepth = depth;
    summary.leftOpen = std::move(open);
    return summary;
}
