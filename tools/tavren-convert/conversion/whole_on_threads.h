// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_WHOLE_ON_THREADS_H
#define TAVREN_CONVERT_WHOLE_ON_THREADS_H

#include "conversion/convert_file.h"
#include "conversion/run_options.h"

#include <optional>

// Converts one whole document on up to the options' threads: its root's children are cut from the
// bytes and converted as items are, and the document's JSON is assembled from their values and
// the translation of the rest, in the bytes that convertFile writes, by the threads at once.
// Takes a regular file in UTF-8 of any size; gives nothing when it does not take the document,
// or anything in it fails, or the whole document's translation would pass the options' JSON
// size limit, and convertFile then answers (with the limit of Qt's JSON reader, which it tells).
// Throws std::bad_alloc when memory runs out. The members that `listed` names are written as
// lists. `options` give the threads, and the limits that let a test cut a small document into
// many batches and meet the JSON size limit.
std::optional<Conversion> convertWholeOnThreads(const QString& path,
    QJsonDocument::JsonFormat format, const tavren::ListedNames& listed, const RunOptions& options);

#endif // TAVREN_CONVERT_WHOLE_ON_THREADS_H
