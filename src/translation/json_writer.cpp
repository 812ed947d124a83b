// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "json_writer.h"

namespace tavren {

// The rare case: the rest is escaped by a writer of its own, and its opening quote replaced
// by a quote and the escaped mark.
bool JsonWriter::stringAfterEscapedMark(const char* rest, rapidjson::SizeType size)
{
    rapidjson::StringBuffer escaped;
    Base restWriter(escaped);
    restWriter.String(rest, size);

    static constexpr char openingWithMark[] = "\"\\uFEFF";
    Prefix(rapidjson::kStringType);
    WriteRawValue(openingWithMark, sizeof openingWithMark - 1);
    return EndValue(WriteRawValue(escaped.GetString() + 1, escaped.GetSize() - 1));
}

} // namespace tavren
