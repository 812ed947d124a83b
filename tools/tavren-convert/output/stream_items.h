// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_STREAM_ITEMS_H
#define TAVREN_CONVERT_STREAM_ITEMS_H

#include "conversion/item_conversion.h"
#include "items/cutting_limits.h"
#include "items/item_selection.h"
#include "items/resumption.h"
#include "items/stream_outcome.h"
#include "output/standard_output.h"
#include "reading/incremental_decoding.h"
#include "reading/text_source.h"

#include <functional>

// Reads one document ("-" is standard input) incrementally and converts each element that
// `selection` chooses on up to `threads` threads, handing each line to `output` in document
// order: cut from the bytes where streamItemsCut takes the document, else with Qt's
// reader reading the whole text (streamItemsSerially), the answer the same. At the first
// failure the lines before it are in `output`; a write error stops the run with CannotRun and no
// line of its own. Lines done are written before the input is waited for. `progress` gets the
// bytes read and the input's size (-1 when unknown) after each chunk of `chunkSize` bytes.
// What the whole document would be refused for is what a run fails with, so a run that meets
// an item it cannot convert reads on to the end without converting more. `limits` cut the
// document, and `cutToTheEnd`, when given, says whether the cut reading took it to its end, with
// no fault that gave way to the serial reading.
StreamOutcome streamItems(const QString& path, const ItemSelection& selection, int threads,
    LineOutput& output, const std::function<void(qint64 read, qint64 size)>& progress,
    qint64 chunkSize = IncrementalDecoder::defaultChunkSize, CuttingLimits limits = {},
    bool* cutToTheEnd = nullptr);

// The same, always with Qt's reader reading the text on one thread and the items converted on up
// to `threads`: the whole text, or with `resumption`, the text from there on in its frame (to
// its end, or to its `inputEnd`, then its closing tags).
StreamOutcome streamItemsSerially(const QString& path, const ItemSelection& selection, int threads,
    LineOutput& output, const std::function<void(qint64 read, qint64 size)>& progress,
    qint64 chunkSize = IncrementalDecoder::defaultChunkSize,
    const Resumption* resumption = nullptr);

// The same over `input`, the text of the document at `path` (or from `resumption` on).
StreamOutcome readItemsSerially(TextSource& input, const QString& path,
    const ItemSelection& selection, int threads, LineOutput& output,
    const std::function<void(qint64 read, qint64 size)>& progress,
    const Resumption* resumption = nullptr);

#endif // TAVREN_CONVERT_STREAM_ITEMS_H
