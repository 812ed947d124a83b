// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_WHOLE_ON_THREADS_H
#define TAVREN_CONVERT_WHOLE_ON_THREADS_H

#include "conversion/convert_file.h"
#include "items/skeleton_source.h"

#include <optional>

// Converts one whole document on up to `threads` threads: its root's children are cut from the
// bytes and converted as items are, and the document's JSON is assembled from their values and
// the translation of the rest, in the bytes that convertFile writes. Takes a regular file in
// UTF-8 of up to wholeOnThreadsLargest bytes; gives nothing when it does not take the document,
// or anything in it fails, and convertFile then answers. Throws std::bad_alloc when memory runs
// out. `limits` lets a test cut a small document into many batches.
std::optional<Conversion> convertWholeOnThreads(
    const QString& path, QJsonDocument::JsonFormat format, int threads, CuttingLimits limits = {});

// Larger documents go to convertFile, whose translation tells apart exactly when the JSON text
// would pass what Qt's JSON reader takes; below this, no translation comes near it.
constexpr qint64 wholeOnThreadsLargest = 256 * 1024 * 1024;

#endif // TAVREN_CONVERT_WHOLE_ON_THREADS_H
