// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_READER_REFUSALS_H
#define TAVREN_READER_REFUSALS_H

#include <QtCore/QString>
#include <QtCore/QXmlStreamReader>

#include <vector>

namespace tavren {

// What a text that these refusals turn away is told, on every route: they know no line or
// column.
inline constexpr char readerRefusalMessage[]
    = "not well-formed: a document type declaration out of place, or a character or character "
      "reference that XML does not allow";

// The length of "&#x0x", with which a reference that Qt's reader takes for hexadecimal digits
// after a "0x" begins.
inline constexpr qsizetype prefixedHexReferenceLength = 5;

// What XML does not allow although some Qt versions' readers let it through: a document type
// declaration anywhere but before the root element, a second one, a character that is no XML
// character (a control character, a lone surrogate, U+FFFE or U+FFFF), and a hexadecimal
// character reference whose digits begin with "0x" in text or an attribute value (Qt reads
// "&#x0x41;" as "A"; the converting parser stops at the second "x"). It follows one reading of
// one text by Qt's reader: the text, whole or in pieces as the reader is given it, and each
// token that the reader reads from it.
class ReaderRefusals {
public:
    // The next piece of the text, which begins at `pieceStart` as Qt's reader counts offsets
    // (QXmlStreamReader::characterOffset). Pieces come in order, each before the reader reads
    // into it, and none ends inside a surrogate pair. False when the piece holds a character
    // that XML does not allow; once the text is refused, no piece is looked at for one.
    bool readPiece(QStringView piece, qint64 pieceStart);

    // The token that `reader` has just read, a valid one. False when it is refused.
    bool judgeToken(QXmlStreamReader::TokenType token, const QXmlStreamReader& reader)
    {
        bool passed = true;
        if (token == QXmlStreamReader::StartElement)
            rootSeen = true;
        else if (token == QXmlStreamReader::DTD)
            passed = judgeDoctype(reader);
        // Nearly every text holds no such reference, and then the token's end is not needed.
        if (nextReference < references.size())
            passed = judgeReferences(token, reader) && passed;
        return passed;
    }

    bool refused() const { return firstRefused >= 0; }
    // Where the first text that is refused lies, as Qt's reader counts offsets; -1 while none
    // is. No element that ends after it may be taken from the text.
    qint64 refusedAt() const { return firstRefused; }

private:
    bool judgeDoctype(const QXmlStreamReader& reader);
    bool judgeReferences(QXmlStreamReader::TokenType token, const QXmlStreamReader& reader);
    void refuseAt(qint64 at);

    qint64 firstRefused = -1;
    bool rootSeen = false;
    bool doctypeSeen = false;
    // Where each prefixed reference begins, in order, those before `nextReference` judged
    // already: whether one counts depends on the token that the reader reads it in.
    std::vector<qint64> references;
    std::size_t nextReference = 0;
    // The last characters of the text so far, for a reference that the next piece completes.
    static constexpr qsizetype tailLength = prefixedHexReferenceLength - 1;
    char16_t tail[tailLength] = {};
    qsizetype tailSize = 0;
};

} // namespace tavren

#endif // TAVREN_READER_REFUSALS_H
