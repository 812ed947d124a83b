// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_CONTINUED_SOURCE_H
#define TAVREN_CONVERT_CONTINUED_SOURCE_H

#include "reading/text_source.h"

// A text that begins with a frame of its own and goes on with what `rest` gives.
class ContinuedSource : public TextSource {
public:
    ContinuedSource(QByteArray frame, TextSource& rest)
        : frame(std::move(frame))
        , rest(rest)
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
    bool frameGiven = false;
};

#endif // TAVREN_CONVERT_CONTINUED_SOURCE_H
