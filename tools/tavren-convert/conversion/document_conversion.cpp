// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "conversion/document_conversion.h"

#include "conversion/whole_on_threads.h"

#include <new>
#include <optional>

// Tries the threaded conversion first where more than one thread is given, and otherwise, or when
// that gives no value, converts on the calling thread by convertFile. One try block spans both
// ways, so a std::bad_alloc that reaches it becomes a CannotRun result naming the document.
Conversion convertDocument(const QString& path, QJsonDocument::JsonFormat format, int threads,
    const tavren::ListedNames& listed)
{
    try {
        if (threads > 1) {
            // An empty optional is no failure, and control falls through to convertFile; a value
            // is returned as it is.
            if (std::optional<Conversion> conversion
                = convertWholeOnThreads(path, format, threads, {}, tavren::maxJsonTextSize, listed))
                return std::move(*conversion);
        }
        return convertFile(path, format, listed);
    } catch (const std::bad_alloc&) {
        return { CannotRun, QByteArray(),
            QStringLiteral("tavren-convert: not enough memory to convert %1")
                .arg(path == QLatin1String("-") ? QStringLiteral("<stdin>") : path) };
    }
}
