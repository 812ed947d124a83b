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

// The ancestors that items of a batch stand in, as the small documents need them.
struct ItemWrapping {
    std::string checked; // their start tags, names and namespace declarations as written
    std::string named; // their start tags with names alone, for the translation
    std::string closing; // their end tags
    std::vector<std::string> names; // their qualified names, the root first
};

// An element at the item depth, as cut from the document's bytes.
struct BatchItem {
    std::size_t begin; // its '<'
    std::size_t end; // after its end tag
    std::size_t nameSize; // its qualified name follows the '<'
    bool chosen; // whether the selection chose it; the others are only checked
};

// Consecutive elements at the item depth under the same ancestors, cut from a document's UTF-8
// bytes without reading them, to be checked as one small document and converted each alone.
struct ItemBatch {
    std::string_view text; // the whole document's bytes, which outlive the batch
    std::string_view declaration; // the XML declaration as written; empty without one
    std::string_view doctype; // as written; empty without one
    std::shared_ptr<const ItemWrapping> wrapping;
    std::vector<BatchItem> items;
    std::size_t bytes = 0; // of the items
    // Set for the root's children of a whole document: each item's value is written in this
    // layout, for assembleQtJsonDocument, rather than its line.
    std::optional<tavren::JsonLayout> valueLayout;
};

// Checks the batch as parse checks a document, as one text of the XML declaration, the DOCTYPE,
// the wrapping, the
// items and the ancestors' end tags; then converts each item it chose as convertItem would, and
// gives their lines in order. An item that does not convert, or bytes that are not UTF-8, fail
// the whole batch without a message: the document is then read the serial way, which names the
// fault where it lies. With a value layout, gives the items' values instead. Safe on any thread.
ItemResult convertBatch(const ItemBatch& batch);

#endif // TAVREN_CONVERT_BATCH_CONVERSION_H
