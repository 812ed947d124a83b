// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_READ_ITEM_CONVERSION_H
#define TAVREN_CONVERT_READ_ITEM_CONVERSION_H

#include "items/item_jobs.h"

// Converts an item that Qt's reader read as a small document of the batch's DOCTYPE, the item's
// ancestors' start tags, the item and their end tags, checked as parse checks a document: the
// item's line, or the message that names it at `position`. For the items that the reader's
// reading does not stand for, and those that converting the item alone leaves unsure. Throws
// std::bad_alloc where memory runs out.
ItemResult convertInSmallDocument(
    const ItemBatch& batch, const BatchItem& item, const QString& position);

#endif // TAVREN_CONVERT_READ_ITEM_CONVERSION_H
