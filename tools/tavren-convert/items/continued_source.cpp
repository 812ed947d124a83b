// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/continued_source.h"

// Hands out the frame once, then what rest gives, then closing once; an empty frame or closing
// makes no piece.
std::optional<DecodedPiece> ContinuedSource::next()
{
    if (!frameGiven) {
        frameGiven = true;
        if (!frame.isEmpty()) {
            QString text = QString::fromUtf8(frame);
            return DecodedPiece { std::move(text), std::move(frame) };
        }
    }
    std::optional<DecodedPiece> piece = rest.next();
    // After a failure closing is withheld, so a text broken off is not ended as if complete.
    if (piece || closingGiven || closing.isEmpty() || rest.failureStatus() != Converted)
        return piece;
    closingGiven = true;
    QString text = QString::fromUtf8(closing);
    return DecodedPiece { std::move(text), std::move(closing) };
}
