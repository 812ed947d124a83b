// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/item_jobs.h"

#include <algorithm>

namespace {

std::size_t depthOf(const BatchAncestor* ancestor) { return ancestor ? ancestor->depth : 0; }

} // namespace

const BatchAncestor* sharedAncestor(const BatchAncestor* from, const BatchAncestor* to)
{
    while (depthOf(from) > depthOf(to))
        from = from->parent.get();
    while (depthOf(to) > depthOf(from))
        to = to->parent.get();
    while (from != to) {
        from = from->parent.get();
        to = to->parent.get();
    }
    return to;
}

std::vector<const BatchAncestor*> ancestorsOpened(
    const BatchAncestor* from, const BatchAncestor* to)
{
    const BatchAncestor* shared = sharedAncestor(from, to);
    std::vector<const BatchAncestor*> opened;
    for (; to != shared; to = to->parent.get())
        opened.push_back(to);
    std::reverse(opened.begin(), opened.end());
    return opened;
}
