// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_BATCH_CONVERSION_H
#define TAVREN_CONVERT_BATCH_CONVERSION_H

#include "conversion/item_conversion.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An element above the item depth, as the small documents of the items under it need it. Each
// is made once and shared by every batch that holds items under it and by the elements below
// it, so that a long namespace declaration on the root is held once, whatever the number of
// parents under it.
struct BatchAncestor {
    std::shared_ptr<const BatchAncestor> parent; // null for the root
    std::size_t begin; // its '<' in the document, which tells it from every other element
    std::string checked; // its start tag with its name and namespace declarations as written
    std::string_view name; // its qualified name as written, in the document's bytes
    // The bytes of its and its ancestors' start tags as `checked` holds them and their end tags.
    std::size_t wrappingSize;
    // The same with names alone, as in the items' translation.
    std::size_t namedSize;
    std::size_t depth; // 1 for the root
};

// The elements that open between an item under `from` and the next under `to`, outermost
// first; as many close first, innermost first. Both are at the same depth (null for none).
std::vector<const BatchAncestor*> ancestorsOpened(
    const BatchAncestor* from, const BatchAncestor* to);

// An element at the item depth, as cut from the document's bytes.
struct BatchItem {
    std::size_t begin; // its '<'
    std::size_t end; // after its end tag
    std::size_t nameSize; // its qualified name follows the '<'
    bool chosen; // whether the selection chose it; the others are only checked
    std::size_t parent; // into ItemBatch::parents
};

// Consecutive elements at the item depth, under one parent or several, cut from a document's
// UTF-8 bytes without reading them, to be checked as one small document and converted each
// alone.
struct ItemBatch {
    std::string_view text; // the whole document's bytes, which outlive the batch
    std::string_view declaration; // the XML declaration as written; empty without one
    std::string_view doctype; // as written; empty without one
    // The items' parents in document order, each once; null for items that are the root.
    std::vector<std::shared_ptr<const BatchAncestor>> parents;
    std::vector<BatchItem> items;
    std::size_t bytes = 0; // of the items
    std::size_t largestItem = 0; // in bytes
    // Of what the small document holds besides the items, which each batch copies and reads
    // again: the DOCTYPE and the ancestors' start and end tags.
    std::size_t wrappingBytes = 0;
    // Set for the root's children of a whole document: each item's value is written in this
    // layout, for assembleQtJsonDocument, rather than its line.
    std::optional<tavren::JsonLayout> valueLayout;
};

// Checks the batch as parse checks a document, as one text of the XML declaration, the DOCTYPE, the
// first item's ancestors' start tags, the items with the ancestors that differ closed and opened
// between them, and the last item's ancestors' end tags; then converts each item it chose as
// convertItem would, and gives their lines in order. An item that does not convert, or bytes that
// are not UTF-8, fail the whole batch without a message: the document is then read the serial way,
// which names the fault where it lies. With a value layout, gives the items' values instead. Safe
// on any thread.
ItemResult convertBatch(const ItemBatch& batch);

#endif // TAVREN_CONVERT_BATCH_CONVERSION_H
