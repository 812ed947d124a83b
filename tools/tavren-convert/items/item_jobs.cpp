// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/item_jobs.h"

#include <algorithm>

std::vector<const BatchAncestor*> ancestorsOpened(
    const BatchAncestor* from, const BatchAncestor* to)
{
    std::vector<const BatchAncestor*> opened;
    for (; to && to != from; to = to->parent.get()) {
        opened.push_back(to);
        if (from)
            from = from->parent.get();
    }
    std::reverse(opened.begin(), opened.end());
    return opened;
}
