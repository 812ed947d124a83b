// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_LISTED_NAMES_H
#define TAVREN_LISTED_NAMES_H

#include <cstddef>
#include <string>
#include <vector>

namespace tavren {

// The element names whose members the writer writes as Tavren::transContentAsList reads them:
// a string or an object as a list of one, a list as it is, null as an empty list. An item's
// own member, and the root's in a whole document, are written as they are.
class ListedNames {
public:
    ListedNames() = default;
    // Each name as UTF-8; one given twice counts once.
    explicit ListedNames(std::vector<std::string> names);

    bool empty() const { return names_.empty(); }
    const std::vector<std::string>& names() const { return names_; }
    bool lists(const char* name, std::size_t size) const;

private:
    std::vector<std::string> names_; // sorted, each once
};

} // namespace tavren

#endif // TAVREN_LISTED_NAMES_H
