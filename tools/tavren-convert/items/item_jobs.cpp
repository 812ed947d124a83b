// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/item_jobs.h"

#include "items/doctype_stand_in.h"

#include <algorithm>

namespace {

// Null counts as 0, one above the root's 1, so the walks below can step past the root to null.
std::size_t depthOf(const BatchAncestor* ancestor) { return ancestor ? ancestor->depth : 0; }

} // namespace

std::shared_ptr<const BatchAncestor> madeAncestor(std::shared_ptr<const BatchAncestor> parent,
    std::size_t begin, std::string checked, std::size_t nameSize, std::size_t depth)
{
    auto made = std::make_shared<BatchAncestor>();
    made->begin = begin;
    made->checked = std::move(checked);
    // The tag stays where it is, in the shared ancestor, so the name may view it.
    made->name = std::string_view(made->checked).substr(1, nameSize);
    // "</", the name and ">". For `<a xmlns="u">` as the root, wrappingSize is 13 + 4 = 17 and
    // namedSize 3 + 4 = 7.
    const std::size_t endTag = nameSize + 3;
    made->wrappingSize = (parent ? parent->wrappingSize : 0) + made->checked.size() + endTag;
    made->namedSize = (parent ? parent->namedSize : 0) + nameSize + 2 + endTag;
    made->depth = depth;
    made->refersToEntity
        = (parent && parent->refersToEntity) || mayReferToDeclaredEntity(made->checked);
    // Moved last, since the sums and the flag above still read `parent`.
    made->parent = std::move(parent);
    return made;
}

const BatchAncestor* sharedAncestor(const BatchAncestor* from, const BatchAncestor* to)
{
    while (depthOf(from) > depthOf(to))
        from = from->parent.get();
    while (depthOf(to) > depthOf(from))
        to = to->parent.get();
    // At equal depths both reach null together, so this ends even where nothing is shared.
    // Elements are compared by address, which relies on each being made once.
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
    // Walks upwards, hence the reversal after it: from root/a to root/b/c it collects c, then b,
    // and returns b, c. The pointers own nothing, so the caller must keep the chain of `to` alive.
    for (; to != shared; to = to->parent.get())
        opened.push_back(to);
    std::reverse(opened.begin(), opened.end());
    return opened;
}
