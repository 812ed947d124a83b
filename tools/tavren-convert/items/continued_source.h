// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_CONTINUED_SOURCE_H
#define TAVREN_CONVERT_CONTINUED_SOURCE_H

#include "reading/text_source.h"

// A text that begins with a frame of its own, goes on with what `rest` gives and, once that has
// ended without a failure, ends with `closing`.
class ContinuedSource : public TextSource {
public:
    ContinuedSource(QByteArray frame, TextSource& rest, QByteArray closing = QByteArray())
        : frame(std::move(frame))
        , rest(rest)
        , closing(std::move(closing))
    {
    }

    std::optional<DecodedPiece> next() override;
    ExitStatus failureStatus() const override { return rest.failureStatus(); }
    const QString& failure() const override { return rest.failure(); }
    qint64 bytesRead() const override { return rest.bytesRead(); }
    qint64 size() const override { return rest.size(); }

private:
    QByteArray frame;
    TextSource& rest;
    QByteArray closing;
    bool frameGiven = false;
    bool closingGiven = false;
};

#endif // TAVREN_CONVERT_CONTINUED_SOURCE_H
