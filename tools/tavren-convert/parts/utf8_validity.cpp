// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "parts/utf8_validity.h"

#include <cstdint>
#include <cstring>

// Walks the bytes once from front to back, eight at a time over plain ASCII and otherwise one
// character at a time, and gives up at the first NUL or malformed sequence. Empty input passes, as
// the loop never runs.
bool isNulFreeUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    constexpr std::uint64_t lowBits = 0x0101010101010101ULL;
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    while (p < end) {
        // Most of a document is ASCII: eight bytes at a time while it lasts.
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            // Subtracting one sets the top bit of a zero byte, and ~word drops bytes that had it
            // set already. A word with a NUL goes on to the bytewise check below.
            const bool hasZero = ((word - lowBits) & ~word & highBits) != 0;
            if ((word & highBits) == 0 && !hasZero) {
                p += 8;
                continue;
            }
        }
        const unsigned char lead = *p;
        if (lead == 0)
            return false;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length;
        unsigned char lowest = 0x80; // the second byte's bounds, which rule out what is not strict
        unsigned char highest = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 80 80 would be an overlong U+0000 and ED A0 80 the surrogate U+D800, so these
            // leads narrow the second byte's range.
            if (lead == 0xE0)
                lowest = 0xA0;
            else if (lead == 0xED)
                highest = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                lowest = 0x90;
            else if (lead == 0xF4)
                highest = 0x8F;
        } else {
            return false;
        }
        // The length is tested first, so that p[1] is not read past the end.
        if (end - p < length || p[1] < lowest || p[1] > highest)
            return false;
        for (int i = 2; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        p += length;
    }
    return true;
}
