// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "conversion/leading_marks.h"

// Copies the JSON text in one pass that tracks whether it is inside a string, and writes the
// escape for a raw mark directly after an opening quote. A mark further into a string stays raw,
// and text without a mark is returned as it came.
QByteArray withEscapedLeadingMarks(const QByteArray& json)
{
    static constexpr char rawMark[] = "\xEF\xBB\xBF";
    static constexpr qsizetype rawSize = sizeof rawMark - 1;
    if (!json.contains(rawMark))
        return json;
    QByteArray escaped;
    // An estimate, not a bound: each mark replaced turns 3 bytes into 6, and appending grows the
    // buffer where that is not enough.
    escaped.reserve(json.size() + json.size() / 8);
    bool inString = false;
    for (qsizetype at = 0; at < json.size();) {
        const char c = json[at];
        if (c == '"') {
            inString = !inString;
            escaped += c;
            ++at;
            if (inString && QByteArrayView(json).sliced(at).startsWith(rawMark)) {
                escaped += "\\uFEFF";
                at += rawSize;
            }
        } else if (c == '\\' && inString && at + 1 < json.size()) {
            // An escape, which no quote within ends.
            escaped += QByteArrayView(json).sliced(at, 2);
            // Stepping over both bytes keeps the second backslash of an escaped backslash from
            // starting another escape, which would hide the closing quote after it.
            at += 2;
        } else {
            escaped += c;
            ++at;
        }
    }
    return escaped;
}
