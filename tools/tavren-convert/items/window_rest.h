// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_WINDOW_REST_H
#define TAVREN_CONVERT_WINDOW_REST_H

#include "items/streamed_text.h"
#include "reading/text_source.h"

// The rest of a streamed text from an offset: what the window still holds from there, then
// what its decoder reads on, with the decoder's failure.
class WindowRest : public TextSource {
public:
    WindowRest(StreamedText& text, std::size_t from, qint64 pieceSize);

    std::optional<DecodedPiece> next() override;
    ExitStatus failureStatus() const override { return decoder.failureStatus(); }
    const QString& failure() const override { return decoder.failure(); }
    qint64 bytesRead() const override { return decoder.bytesRead(); }
    qint64 size() const override { return decoder.size(); }

private:
    StreamedText& text;
    IncrementalDecoder& decoder;
    std::size_t at;
    const std::size_t pieceSize;
};

#endif // TAVREN_CONVERT_WINDOW_REST_H
