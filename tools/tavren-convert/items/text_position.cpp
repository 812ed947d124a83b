// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/text_position.h"

#include <cstring>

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
    const char* const end = text.data() + to;
    // Only the line breaks are looked at one by one; the units are counted after the last.
    const char* lineStart = nullptr;
    const auto findIn = [end](const char* from, char c) {
        return static_cast<const char*>(std::memchr(from, c, std::size_t(end - from)));
    };
    const char* feed = findIn(begin, '\n');
    const char* carriage = findIn(begin, '\r');
    while (feed || carriage) {
        if (carriage && (!feed || carriage < feed)) {
            ++current.line;
            lineStart = carriage + 1;
            carriage = lineStart < end ? findIn(lineStart, '\r') : nullptr;
            continue;
        }
        const bool afterReturn = feed == begin ? afterCarriageReturn : feed[-1] == '\r';
        if (!afterReturn)
            ++current.line;
        lineStart = feed + 1;
        feed = lineStart < end ? findIn(lineStart, '\n') : nullptr;
    }
    if (lineStart) {
        current.column = utf16Units(std::string_view(lineStart, std::size_t(end - lineStart)));
    } else {
        current.column += utf16Units(std::string_view(begin, std::size_t(end - begin)));
    }
    afterCarriageReturn = end[-1] == '\r';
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
