// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "conversion/threads_not_made.h"

// Fills in the thread count first, then the error code's message, decoded from the local 8-bit
// encoding.
QString threadsNotMade(int threads, const std::system_error& error)
{
    return QStringLiteral("tavren-convert: cannot start %1 threads: %2 (try a smaller -j)")
        .arg(threads)
        .arg(QString::fromLocal8Bit(error.code().message()));
}
