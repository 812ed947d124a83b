// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "run/whole_run.h"

#include "conversion/whole_on_threads.h"

#include <new>
#include <optional>

// Tries the threaded conversion first when more than one thread is allowed, and converts on this
// thread when that gives no result.
Conversion runWhole(const QString& path, const OutputFormat& format, const RunOptions& options)
{
    // Both routes share this try, so a bad_alloc that leaves the threaded one ends the run without
    // trying the other.
    try {
        if (options.threads > 1) {
            if (std::optional<Conversion> conversion
                = convertWholeOnThreads(path, format.layout, format.listed, options))
                return std::move(*conversion);
        }
        return convertFile(path, format.layout, format.listed);
    } catch (const std::bad_alloc&) {
        return { CannotRun, QByteArray(),
            QStringLiteral("tavren-convert: not enough memory to convert %1")
                .arg(path == QLatin1String("-") ? QStringLiteral("<stdin>") : path) };
    }
}
