// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_WHOLE_RUN_H
#define TAVREN_CONVERT_WHOLE_RUN_H

#include "conversion/convert_file.h"
#include "conversion/run_options.h"

// Converts one whole document ("-" is standard input): on the options' threads where it can be
// cut into its root's children, else on this one; the result says which route gave it. Memory
// that runs out is the document's result, a limit of the machine rather than a fault of the
// document.
Conversion runWhole(const QString& path, const OutputFormat& format, const RunOptions& options);

#endif // TAVREN_CONVERT_WHOLE_RUN_H
