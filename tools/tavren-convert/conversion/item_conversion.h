// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_ITEM_CONVERSION_H
#define TAVREN_CONVERT_ITEM_CONVERSION_H

#include "items/item_jobs.h"

// Converts the item as parse would and takes its value out of the small document's: what the
// whole document's tree holds for it, the ancestors' attributes left out. Where the reader's
// reading stands for the check, the item is translated in its ancestors' names alone, without
// the DOCTYPE and the namespace declarations, which leave nothing in its value; otherwise, and
// wherever that gives no line, the small document is checked as parse checks it and written
// straight from its translation, or by parse and Qt's JSON classes where the direct writer is
// unsure, which gives the message of an item that does not convert. A batch goes to convertBatch,
// a whole document to convertDocument.
// Safe on any thread.
ItemResult convertItem(const ItemJob& job);

#endif // TAVREN_CONVERT_ITEM_CONVERSION_H
