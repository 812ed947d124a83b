// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "leading_mark.h"

namespace oracle {

QByteArray withRawLeadingMarks(const QByteArray& json)
{
    static constexpr char escapedMark[] = "\\uFEFF";
    static constexpr qsizetype escapedSize = sizeof escapedMark - 1;
    QByteArray raw;
    // Enough for the whole result, since the only replacement shrinks six bytes to three.
    raw.reserve(json.size());
    bool inString = false;
    for (qsizetype at = 0; at < json.size();) {
        const char c = json[at];
        if (c == '"') {
            inString = !inString;
            raw += c;
            ++at;
            // Only an opening quote leaves `inString` true here, and the test runs once for it: of
            // two escaped marks that begin a string, the second stays escaped.
            if (inString && QByteArrayView(json).sliced(at).startsWith(escapedMark)) {
                raw += "\xEF\xBB\xBF";
                at += escapedSize;
            }
        } else if (c == '\\' && inString && at + 1 < json.size()) {
            // An escape, which no quote within ends.
            raw += QByteArrayView(json).sliced(at, 2);
            at += 2;
        } else {
            raw += c;
            ++at;
        }
    }
    return raw;
}

} // namespace oracle
