// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_WINDOW_REST_H
#define TAVREN_CONVERT_WINDOW_REST_H

#include "items/streamed_text.h"
#include "reading/text_source.h"

// The rest of a streamed text from an offset, for Qt's reader alone: what the window holds
// from there, and what arrives after, with the input's failure at the end.
class WindowRest : public TextSource {
public:
    WindowRest(StreamedText& text, std::size_t from, qint64 pieceSize);

    std::optional<DecodedPiece> next() override;
    ExitStatus failureStatus() const override { return text.failureStatus(); }
    const QString& failure() const override { return text.failure(); }
    qint64 bytesRead() const override { return text.inputRead(at); }
    qint64 size() const override { return text.inputSize(); }

private:
    StreamedText& text;
    std::size_t at;
    const std::size_t pieceSize;
};

#endif // TAVREN_CONVERT_WINDOW_REST_H
