// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_RUN_OPTIONS_H
#define TAVREN_CONVERT_RUN_OPTIONS_H

#include "items/cutting_limits.h"
#include "items/route.h"
#include "reading/incremental_decoding.h"

#include <translation.h>

#include <QtCore/QtGlobal>

#include <cstddef>
#include <functional>
#include <optional>

// How a document is run: the threads and the progress that the command sets, and the sizes that
// tests tune to reach every path with small documents.
struct RunOptions {
    int threads = 1;
    // The bytes read and the input's size (-1 when unknown), after each chunk; may be empty.
    std::function<void(qint64 read, qint64 size)> progress;
    // Where set, the route that items take where the input allows it (a pipe cannot be
    // mapped); else the fastest that takes the input.
    std::optional<Route> route;
    qint64 chunkSize = IncrementalDecoder::defaultChunkSize;
    CuttingLimits limits;
    // The whole document's translation that the threads take, past which one thread says why
    // there is no JSON.
    std::size_t jsonSizeLimit = tavren::maxJsonTextSize;
    // Where not negative, the cut reading gives way after this many batches, as at a fault.
    qint64 failAfterBatches = -1;
};

#endif // TAVREN_CONVERT_RUN_OPTIONS_H
