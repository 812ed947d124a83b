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

// Checks the batch as parse checks a document, as one text of the XML declaration, the DOCTYPE, the
// first item's ancestors' start tags, the items with the ancestors that differ closed and opened
// between them, and the last item's ancestors' end tags; then converts each item it chose as
// convertItem would, and gives their lines in order. An item that does not convert, or bytes that
// are not UTF-8, fail the whole batch without a message: the document is then read the serial way,
// which names the fault where it lies. With a value layout, gives the items' values instead. Safe
// on any thread.
ItemResult convertBatch(const ItemBatch& batch);

#endif // TAVREN_CONVERT_BATCH_CONVERSION_H
