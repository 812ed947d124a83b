// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_CUT_READING_H
#define TAVREN_CONVERT_CUT_READING_H

#include "conversion/batch_conversion.h"
#include "conversion/run_options.h"
#include "items/document_bytes.h"
#include "items/item_selection.h"
#include "items/skeleton_source.h"

#include <functional>
#include <optional>
#include <utility>

// What the cut reading reads, and how.
struct CutRequest {
    CutRequest(QString path, ItemSelection selection, RunOptions options)
        : path(std::move(path))
        , selection(std::move(selection))
        , options(std::move(options))
    {
    }

    QString path; // as messages name the document
    ItemSelection selection;
    // The threads, the progress, the cutting limits, and the batches after which the reading
    // fails as at a fault of the next (the tests' way to the resumption from any batch).
    RunOptions options;
    // Called on the source before reading, to set it up for a whole document.
    std::function<void(SkeletonSource&)> prepare;
};

// How reading a document by cutting its items from the bytes went.
struct CutReading {
    // Checked: all of it checked, and every batch delivered. Otherwise a check, the scanner or
    // a batch failed, or delivery stopped, or the pipeline's threads could not be made.
    bool checked = false;
    qint64 chosen = 0; // the items that the selection chose
    // Where a reading that failed after some batches were delivered may go on from.
    std::optional<Resumption> resumeFrom;
};

// Reads `document`'s text as it arrives, with no XML reader on this thread: the markup scanner
// cuts the elements that the selection's depth holds from the bytes, up to `threads` threads check
// and convert them in batches, and Qt's reader checks what lies outside them, with each item
// replaced by a placeholder. `deliver` gets each batch's result in document order, once all the
// text before its last item's end has passed its check, and may stop the reading by returning
// false; `idle` is called when it waits.
CutReading readCut(DocumentBytes& document, const CutRequest& request,
    const std::function<bool(ItemResult&&)>& deliver, const std::function<bool()>& idle);

#endif // TAVREN_CONVERT_CUT_READING_H
