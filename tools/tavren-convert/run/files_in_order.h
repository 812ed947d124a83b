// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_FILES_IN_ORDER_H
#define TAVREN_CONVERT_FILES_IN_ORDER_H

#include "conversion/convert_file.h"
#include "conversion/run_options.h"

#include <QtCore/QStringList>

#include <functional>

// Converts the files, each whole, on up to the options' threads, and hands each result to
// `deliver` on the calling thread in the files' order, so that what is written does not depend on
// the number of threads. A single file has all the threads to itself. Stops early, once the
// running conversions end, when `deliver` returns false. Returns why the threads could not be
// made, and then delivers nothing; else empty.
QString runFiles(const QStringList& files, const OutputFormat& format, const RunOptions& options,
    const std::function<bool(Conversion&&)>& deliver);

#endif // TAVREN_CONVERT_FILES_IN_ORDER_H
