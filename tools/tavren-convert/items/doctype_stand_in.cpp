// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/doctype_stand_in.h"

#include <algorithm>

namespace {

constexpr std::string_view predefinedEntities[] = { "lt", "gt", "amp", "apos", "quot" };
constexpr std::string_view doctypeOpening = "<!DOCTYPE";
constexpr std::string_view entityOpening = "<!ENTITY";

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipWhiteSpace(std::string_view text, std::size_t at)
{
    while (at < text.size() && isWhiteSpace(text[at]))
        ++at;
    return at;
}

// Whether an entity declaration at `at` declares one of the predefined entities anew.
bool redeclaresPredefined(std::string_view doctype, std::size_t at)
{
    // `at` is where the opening was found, so this is at most the text's size and the substr()
    // below cannot throw.
    const std::size_t name = skipWhiteSpace(doctype, at + entityOpening.size());
    return std::any_of(std::begin(predefinedEntities), std::end(predefinedEntities),
        [&](std::string_view predefined) {
            // White space must end the name, or a longer one would count: in `<!ENTITY lt "x">`
            // the name begins at 9 and a space lies at 11, but in `<!ENTITY lte "x">` an 'e' does.
            const std::size_t after = name + predefined.size();
            return doctype.substr(name, predefined.size()) == predefined && after < doctype.size()
                && isWhiteSpace(doctype[after]);
        });
}

} // namespace

std::string_view doctypeNameStandingIn(std::string_view doctype)
{
    // Looked for anywhere, in comments and literals too: a DOCTYPE that merely mentions them is
    // read whole, which costs time, never a wrong answer.
    if (doctype.substr(0, doctypeOpening.size()) != doctypeOpening
        || doctype.find("ATTLIST") != std::string_view::npos
        || doctype.find('%') != std::string_view::npos)
        return {};
    // mayReferToDeclaredEntity() passes over references to the predefined entities, so a DOCTYPE
    // that declares one anew cannot be replaced.
    for (std::size_t at = doctype.find(entityOpening); at != std::string_view::npos;
         at = doctype.find(entityOpening, at + 1)) {
        if (redeclaresPredefined(doctype, at))
            return {};
    }
    const std::size_t begin = skipWhiteSpace(doctype, doctypeOpening.size());
    std::size_t end = begin;
    while (end < doctype.size() && !isWhiteSpace(doctype[end]) && doctype[end] != '['
        && doctype[end] != '>')
        ++end;
    // Empty unless white space follows the keyword and a name follows that, ended by something
    // before the text runs out. In `<!DOCTYPE a[` begin is 10 and end is 11, which gives "a".
    if (begin == doctypeOpening.size() || end == begin || end == doctype.size())
        return {};
    // A view into the caller's bytes, valid only as long as they are.
    return doctype.substr(begin, end - begin);
}

void appendDoctypeStandIn(std::string& text, std::string_view name)
{
    text += doctypeOpening;
    text += ' ';
    text += name;
    text += '>';
}

std::size_t doctypeStandInSize(std::string_view name)
{
    // The 2 counts the space and the '>' that appendDoctypeStandIn() writes: for "a", 9 + 1 + 2 =
    // 12.
    return doctypeOpening.size() + name.size() + 2;
}

bool mayReferToDeclaredEntity(std::string_view text)
{
    for (std::size_t at = text.find('&'); at != std::string_view::npos;
         at = text.find('&', at + 1)) {
        // An '&' at the very end leaves this empty, which matches no name below and so counts as a
        // possible reference.
        const std::string_view rest = text.substr(at + 1);
        if (!rest.empty() && rest.front() == '#')
            continue;
        const bool predefined = std::any_of(std::begin(predefinedEntities),
            std::end(predefinedEntities), [&](std::string_view name) {
                // The ';' must follow directly: "&lt;" is passed over, "&ltx;" is not.
                return rest.size() > name.size() && rest.substr(0, name.size()) == name
                    && rest[name.size()] == ';';
            });
        if (!predefined)
            return true;
    }
    return false;
}
