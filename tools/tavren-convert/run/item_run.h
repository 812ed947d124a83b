// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_ITEM_RUN_H
#define TAVREN_CONVERT_ITEM_RUN_H

#include "conversion/run_options.h"
#include "items/item_selection.h"
#include "items/resumption.h"
#include "items/stream_outcome.h"
#include "output/standard_output.h"

#include <optional>

// What items are read from: a file, standard input ("-"), or a part of a file, whose bytes are
// read in a frame that gives them the context they have in the document (the XML declaration,
// the DOCTYPE and the start tags of the elements open where it begins) and end in the end tags
// of those still open where it ends.
struct ItemInput {
    QString path;
    std::optional<Resumption> part;
};

// Reads the document and converts each element that `selection` chooses on up to the options'
// threads, handing each line to `output` in document order. The route is chosen once, here: the
// items cut from a regular UTF-8 file's mapped bytes, else from the decoded text as it arrives,
// else Qt's reader reading the whole text; where a cut reading gives way (at a fault, or a
// construct it does not take), Qt's reader reads on from after the last batch delivered, and the
// answer is the same. The outcome says which route ran. At the first failure the lines before it
// are in `output`; a write error stops the run with CannotRun and no line of its own. What the
// whole document would be refused for is what a run fails with, so a run that meets an item it
// cannot convert reads on to the end without converting more.
StreamOutcome runItems(const ItemInput& input, const ItemSelection& selection, LineOutput& output,
    const RunOptions& options);

#endif // TAVREN_CONVERT_ITEM_RUN_H
