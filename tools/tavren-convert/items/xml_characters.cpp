// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/xml_characters.h"

// Two checks on UTF-16 text that keep no state between calls: a scan that stops at the first unit
// outside the allowed ranges, and a test of a fixed beginning.
qsizetype firstNonXmlCharacter(QStringView text)
{
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit >= 0x20 && unit < 0xD800)
            continue;
        if (unit < 0x20) {
            if (unit != '\t' && unit != '\n' && unit != '\r')
                return i;
        } else if (unit < 0xE000) {
            // U+1F600 is D83D DE00: the second unit masked with FC00 gives DC00, so the pair
            // passes and is skipped whole.
            if (unit >= 0xDC00 || i + 1 == size || (units[i + 1] & 0xFC00) != 0xDC00)
                return i;
            ++i;
        } else if (unit >= 0xFFFE) {
            return i;
        }
    }
    return -1;
}

bool startsWithPrefixedHexReference(QStringView text)
{
    // The length test comes first because the others index up to 4.
    return text.size() >= prefixedHexReferenceLength && text[0] == u'&' && text[1] == u'#'
        && text[2] == u'x' && text[3] == u'0' && (text[4] == u'x' || text[4] == u'X');
}
