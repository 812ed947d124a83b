// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_CUT_READING_H
#define TAVREN_CONVERT_CUT_READING_H

#include "conversion/item_conversion.h"
#include "items/document_bytes.h"
#include "items/item_selection.h"
#include "items/skeleton_source.h"

#include <functional>
#include <optional>
#include <string_view>

// How reading a document by cutting its items from the bytes went.
enum class CutReading {
    NotTaken, // not a regular file in UTF-8, or items at any depth
    Checked, // all of it checked, and every batch delivered
    Failed, // a check, the scanner or a batch failed, or delivery stopped
};

// What the reading may be told apart from the defaults.
struct CutReadingOptions {
    CuttingLimits limits;
    // Called on the source before reading, to set it up for a whole document.
    std::function<void(SkeletonSource&)> prepare;
    // Set, when the reading fails after some batches were delivered, to where it may go on.
    std::optional<Resumption>* resumeFrom = nullptr;
};

// Reads the regular UTF-8 file at `path` with no XML reader on this thread: the markup scanner
// cuts the elements that `selection`'s depth holds from the bytes, up to `threads` threads check
// and convert them in batches, and Qt's reader checks what lies outside them, with each item
// replaced by a placeholder. `deliver` gets each batch's result in document order, once all the
// text before its last item's end has passed its check, and may stop the reading by returning
// false; `idle` is called when it waits. `chosen` gets the number of items the selection chose.
CutReading readCut(const QString& path, const ItemSelection& selection, int threads,
    const std::function<bool(ItemResult&&)>& deliver, const std::function<bool()>& idle,
    const std::function<void(qint64 read, qint64 size)>& progress, const CutReadingOptions& options,
    qint64& chosen);

// The same over `document`'s text, read as it arrives, whatever its source.
CutReading readCut(DocumentBytes& document, const QString& path, const ItemSelection& selection,
    int threads, const std::function<bool(ItemResult&&)>& deliver,
    const std::function<bool()>& idle,
    const std::function<void(qint64 read, qint64 size)>& progress, const CutReadingOptions& options,
    qint64& chosen);

#endif // TAVREN_CONVERT_CUT_READING_H
