#ifndef TAVREN_TRANSLATION_H
#define TAVREN_TRANSLATION_H

#include <string>

namespace tavren {

// The deepest element nesting that converts. QJsonDocument::fromJson refuses JSON nested
// deeper, and elements nest at least as deep in the JSON text as in the XML, so deeper
// documents are turned away before the recursive parser could exhaust the stack on them.
constexpr int maxConvertibleDepth = 1024;

// Translates a whole XML text into compact JSON text: an object with one member per top-level
// node. `text` is zero-terminated UTF-8 that the XML parser overwrites while it parses in place.
// Raises rapidxml::parse_error when the parser rejects the text.
std::string translateDocument(char* text);

// The deepest element nesting that the XML parser reaches on `text`, reading it by the same
// markup rules the parser applies but without building anything. Stops counting once the depth
// passes `limit`, so the result is at most limit + 1.
int parserNestingDepth(const char* text, int limit);

} // namespace tavren

#endif // TAVREN_TRANSLATION_H
