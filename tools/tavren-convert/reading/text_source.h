// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_TEXT_SOURCE_H
#define TAVREN_CONVERT_TEXT_SOURCE_H

#include "reading/exit_status.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

// A piece of a document's text, and the same in UTF-8.
struct DecodedPiece {
    QString text;
    QByteArray utf8;
};

// Where a streamed document's text comes from, a piece at a time.
class TextSource {
public:
    virtual ~TextSource() = default;
    // The next piece of the text, never empty; nothing at the end or on failure.
    virtual std::optional<DecodedPiece> next() = 0;
    // Set once next() has given nothing for a failure rather than the end.
    virtual ExitStatus failureStatus() const = 0;
    virtual const QString& failure() const = 0;
    // The bytes of the input read so far, and its size (-1 when unknown).
    virtual qint64 bytesRead() const = 0;
    virtual qint64 size() const = 0;
};

#endif // TAVREN_CONVERT_TEXT_SOURCE_H
