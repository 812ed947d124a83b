// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_TRANSLATION_H
#define TAVREN_TRANSLATION_H

#include <string>

namespace tavren {

// Translates a whole XML text into compact JSON text: an object with one member per top-level
// node. `text` is zero-terminated UTF-8 that the XML parser overwrites while it parses in place.
// Raises rapidxml::parse_error when the parser rejects the text. The parser recurses once per
// level of element nesting, so callers bound the depth of what they pass.
std::string translateDocument(char* text);

} // namespace tavren

#endif // TAVREN_TRANSLATION_H
