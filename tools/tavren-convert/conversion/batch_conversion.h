// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_BATCH_CONVERSION_H
#define TAVREN_CONVERT_BATCH_CONVERSION_H

#include "items/item_jobs.h"

// Converts each item of the batch that its selection chose as parse would and takes its value out
// of the small document's: what the whole document's tree holds for it, the ancestors'
// attributes left out. Each is translated alone, in its ancestors' names alone, without the
// DOCTYPE and the namespace declarations, which leave nothing in its value; the lines come in
// order.
//
// A batch cut from the bytes is checked first as parse checks a document, as one text of the XML
// declaration, the DOCTYPE, the first item's ancestors' start tags, the items with the ancestors
// that differ closed and opened between them, and the last item's ancestors' end tags. An item
// that does not convert, or bytes that are not UTF-8, fail the whole batch without a message:
// the document is then read by Qt's reader, which names the fault where it lies. With a value
// layout, gives the items' values instead.
//
// Items that Qt's reader read are checked already. One that nests deeper than that check takes,
// or that converting alone leaves unsure, is converted in its small document, which gives the
// message of an item that does not convert; the result then holds the lines before it and its
// message. Safe on any thread.
ItemResult convertBatch(const ItemBatch& batch);

#endif // TAVREN_CONVERT_BATCH_CONVERSION_H
