// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/window_rest.h"

#include "reading/xml_decoding.h"

#include <QtCore/QStringDecoder>

WindowRest::WindowRest(StreamedText& text, std::size_t from, qint64 pieceSize)
    : text(text)
    , at(from)
    , pieceSize(std::size_t(qMax<qint64>(pieceSize, 4)))
{
}

std::optional<DecodedPiece> WindowRest::next()
{
    if (at >= text.text().size() && !text.grow(1)) {
        // Past a room that the text outgrew, the input is read on from where the room ended.
        std::optional<QByteArray> beyond = text.beyondRoom();
        if (!beyond)
            return std::nullopt;
        QString decoded = QStringDecoder(QStringConverter::Utf8, documentDecodingFlags)(*beyond);
        return DecodedPiece { std::move(decoded), std::move(*beyond) };
    }
    const std::string_view held = text.text();
    std::size_t size = std::min(pieceSize, held.size() - at);
    // The window holds whole characters; a piece ends between two.
    while (at + size < held.size() && (static_cast<unsigned char>(held[at + size]) & 0xC0) == 0x80)
        ++size;
    QByteArray utf8(held.data() + at, qsizetype(size));
    at += size;
    // Qt's reader holds what it needs of the text; the window need not.
    text.forgetBefore(at, at, {});
    // As the input's own pieces are decoded, a U+FEFF first kept as text.
    QString decoded = QStringDecoder(QStringConverter::Utf8, documentDecodingFlags)(utf8);
    return DecodedPiece { std::move(decoded), std::move(utf8) };
}
