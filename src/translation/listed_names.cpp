// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "listed_names.h"

#include <algorithm>
#include <cstring>

namespace tavren {

ListedNames::ListedNames(std::vector<std::string> names)
    : names_(std::move(names))
{
    std::sort(names_.begin(), names_.end());
    names_.erase(std::unique(names_.begin(), names_.end()), names_.end());
}

// A user names a few elements, so a look through them all is quickest.
bool ListedNames::lists(const char* name, std::size_t size) const
{
    for (const std::string& listed : names_) {
        if (listed.size() == size && std::memcmp(listed.data(), name, size) == 0)
            return true;
    }
    return false;
}

} // namespace tavren
