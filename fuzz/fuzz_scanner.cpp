// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Holds the markup scanner against Qt's reader at item depths 1 to 3: on any input it reports
// spans that tile the text in order and stops; where Qt's reader finds the text well-formed
// UTF-8, it declines or reports the very elements at that depth that Qt's reader reports.
#include "scanner_comparison.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // One construct a call, a few at a time, and all at once.
    const std::vector<std::size_t> steps { 1, 61, std::size_t(-1) };
    for (int depth = 1; depth <= 3; ++depth) {
        const QString disagreement = scannerDisagreement(bytes, depth, steps);
        if (!disagreement.isEmpty()) {
            std::fprintf(stderr, "depth %d: %s\n", depth, qPrintable(disagreement));
            std::abort();
        }
    }
    return 0;
}
