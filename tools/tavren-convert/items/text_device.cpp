// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/text_device.h"

#include <cstring>

// Hands UTF-8 text to a reader on demand: the callback's pieces pass through one buffer, and
// readData asks for another only once `taken` has reached its end. fillFirstRead, where used,
// comes before the first read, as it adds to that same buffer.
TextDevice::TextDevice(std::function<std::optional<QByteArray>()> nextPiece)
    : nextPiece(std::move(nextPiece))
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

namespace {

// What Qt's reader needs to tell the encoding of what it reads from a device.
constexpr qsizetype firstReadSize = 4;

} // namespace

bool TextDevice::fillFirstRead(QByteArray& text)
{
    while (piece.size() < firstReadSize) {
        std::optional<QByteArray> next = nextPiece();
        if (!next) {
            ended = true;
            // The short text also stays in `piece`, so readData can still give it out.
            text = piece;
            return false;
        }
        piece += *next;
    }
    return true;
}

qint64 TextDevice::readData(char* data, qint64 maxSize)
{
    // An empty piece leaves nothing to copy, so the loop asks again: returning 0 would look like
    // the end.
    while (taken == piece.size()) {
        if (ended)
            return 0;
        std::optional<QByteArray> next = nextPiece();
        if (!next) {
            ended = true;
            piece.clear();
            taken = 0;
            return 0;
        }
        piece = std::move(*next);
        taken = 0;
    }
    const qsizetype size = qsizetype(qMin<qint64>(maxSize, piece.size() - taken));
    std::memcpy(data, piece.constData() + taken, std::size_t(size));
    taken += size;
    return size;
}

qint64 TextDevice::writeData(const char*, qint64) { return -1; }
