// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_TRANSLATION_H
#define TAVREN_TRANSLATION_H

#include "throwing_allocator.h"

#include <cstddef>
#include <string>

namespace tavren {

// The longest JSON text that QJsonDocument::fromJson reads, in bytes (INT_MAX, on Qt 6.4 and
// 6.8 alike): it refuses a longer one whole, so no value tree comes of it.
constexpr std::size_t maxJsonTextSize = 2147483647;

// Translates a whole XML text into compact JSON text: an object with one member per top-level
// node. `text` is zero-terminated UTF-8 that the XML parser overwrites while it parses in place.
// Gives an empty string, which no translated text is, when the JSON text would pass
// `jsonSizeLimit` bytes; the translation stops as soon as that is sure.
// Raises rapidxml::parse_error when the parser rejects the text. The parser recurses once per
// level of element nesting, so callers bound the depth of what they pass.
std::string translateDocument(char* text, std::size_t jsonSizeLimit = maxJsonTextSize);

// The same for a text of `textSize` bytes before its terminating zero, written into `json`
// (empty before), so that a caller who reads the text from there needs no copy of it. Gives
// false, with `json` holding nothing of use, where translateDocument gives the empty string.
bool translateDocumentInto(char* text, std::size_t textSize, JsonBuffer& json,
    std::size_t jsonSizeLimit = maxJsonTextSize);

} // namespace tavren

#endif // TAVREN_TRANSLATION_H
