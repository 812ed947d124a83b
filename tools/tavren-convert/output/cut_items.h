// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_CUT_ITEMS_H
#define TAVREN_CONVERT_CUT_ITEMS_H

#include "items/document_bytes.h"
#include "items/item_selection.h"
#include "items/resumption.h"
#include "output/standard_output.h"
#include "output/stream_items.h"

#include <functional>
#include <optional>

// Streams a document's items by the cut reading: the markup scanner cuts the items from
// `document`'s bytes, threads check and convert them in batches, and Qt's reader checks what
// lies outside them, with each item replaced by a placeholder. A line goes out once all the
// text before its item's end has passed its check.
//
// It gives nothing when anything fails: the scanner's reading, a check, a conversion.
// `resumeFrom` then says where the serial reading goes on from, after the lines that went to
// `output`, or from the start when none did. A write error gives CannotRun.
std::optional<StreamOutcome> streamItemsCut(DocumentBytes& document, const QString& path,
    const ItemSelection& selection, int threads, LineOutput& output,
    const std::function<void(qint64 read, qint64 size)>& progress,
    std::optional<Resumption>& resumeFrom, CuttingLimits limits = {});

#endif // TAVREN_CONVERT_CUT_ITEMS_H
