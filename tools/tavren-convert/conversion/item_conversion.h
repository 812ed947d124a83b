// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_ITEM_CONVERSION_H
#define TAVREN_CONVERT_ITEM_CONVERSION_H

#include "items/item_jobs.h"

// Converts a job: a batch of items by convertBatch, a whole document by convertDocument. Safe on
// any thread.
ItemResult convertItem(const ItemJob& job);

#endif // TAVREN_CONVERT_ITEM_CONVERSION_H
