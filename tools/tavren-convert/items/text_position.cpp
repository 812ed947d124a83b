// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/text_position.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

qint64 utf16Units(std::string_view utf8)
{
    qint64 units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

void PositionCounter::countTo(std::string_view text, std::size_t to)
{
    if (to <= at)
        return;
    const char* const begin = text.data() + at;
    const std::size_t size = to - at;
    // Each carriage return ends a line, and each line feed that none comes before. Most lines
    // are short, so the breaks are counted sixteen bytes at a time, without a call or a branch
    // for each line.
    qint64 lines = begin[0] == '\r' || (begin[0] == '\n' && !afterCarriageReturn);
    std::size_t i = 1;
    std::size_t lastBreaks = 0; // where the last bytes counted together that held a break begin
#if defined(__SSE2__)
    const __m128i carriage = _mm_set1_epi8('\r');
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    const auto load
        = [](const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    while (size - i >= 16) {
        // Each byte's count goes up by one at most a round, so 255 rounds fit in it.
        __m128i counts = zero;
        for (int round = 0; round < 255 && size - i >= 16; ++round, i += 16) {
            const __m128i bytes = load(begin + i);
            const __m128i returns = _mm_cmpeq_epi8(bytes, carriage);
            const __m128i feeds = _mm_cmpeq_epi8(bytes, feed);
            const __m128i ends = _mm_or_si128(
                returns, _mm_andnot_si128(_mm_cmpeq_epi8(load(begin + i - 1), carriage), feeds));
            counts = _mm_sub_epi8(counts, ends);
            if (_mm_movemask_epi8(_mm_or_si128(returns, feeds)) != 0)
                lastBreaks = i;
        }
        const __m128i sums = _mm_sad_epu8(counts, zero);
        lines += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
#endif
    const std::size_t counted = i;
    for (; i < size; ++i)
        lines += begin[i] == '\r' || (begin[i] == '\n' && begin[i - 1] != '\r');
    // The column counts from after the last line break: in the bytes left, else in the last
    // bytes counted together that held one, else in the first byte.
    const auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
    std::size_t lineStart = size;
    while (lineStart > counted && !isBreak(begin[lineStart - 1]))
        --lineStart;
    if (lineStart == counted && lastBreaks > 0) {
        lineStart = lastBreaks + 16;
        while (!isBreak(begin[lineStart - 1]))
            --lineStart;
    } else if (lineStart == counted && counted > 1) {
        lineStart = isBreak(begin[0]) ? 1 : 0;
    } else if (lineStart == 1 && !isBreak(begin[0])) {
        lineStart = 0;
    }
    current.line += lines;
    const std::string_view rest(begin + lineStart, size - lineStart);
    if (lineStart > 0)
        current.column = utf16Units(rest);
    else
        current.column += utf16Units(rest);
    afterCarriageReturn = begin[size - 1] == '\r';
    at = to;
}

TextPosition PositionShift::map(TextPosition inFrame, qint64 lineStart) const
{
    const qint64 line = textStart.line + inFrame.line - frameStart.line;
    // A line that begins in the context goes on from where the text begins, and so does the
    // first line after a context of nothing.
    if (lineStart < frameUnits || (frameUnits == 0 && inFrame.line == frameStart.line))
        return { line, textStart.column + inFrame.column - frameStart.column };
    return { line, inFrame.column };
}
