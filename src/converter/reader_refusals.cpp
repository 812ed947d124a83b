// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "reader_refusals.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavren {
namespace {

    // Whether the eight units from `units` on are all from U+0020 to U+D7FF, as nearly all of a
    // text's are: those are passed over eight at a time.
#if defined(__SSE2__)
    bool eightPlain(const char16_t* units)
    {
        // The units less 0x20 compared without sign, as SSE2 compares only with one.
        const __m128i flip = _mm_set1_epi16(short(0x8000));
        const __m128i shifted
            = _mm_xor_si128(_mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units)),
                                _mm_set1_epi16(0x20)),
                flip);
        const __m128i below = _mm_cmplt_epi16(shifted, _mm_set1_epi16(short(0xD7E0 ^ 0x8000)));
        return _mm_movemask_epi8(below) == 0xFFFF;
    }
#endif

    // The index of the first character that XML does not allow, or -1. XML allows tab, line
    // feed, carriage return, U+0020 to U+FFFD but the surrogates, and U+10000 up. Qt's reader
    // refuses the others except in attribute names, whose characters it does not check (a NUL
    // there would end the converting parser's text), and lets a lone surrogate pass on some
    // versions, which QString::toUtf8() would turn into '?'.
    qsizetype firstNonXmlCharacter(QStringView text)
    {
        const char16_t* units = text.utf16();
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
#if defined(__SSE2__)
            while (size - i >= 8 && eightPlain(units + i))
                i += 8;
            if (i == size)
                break;
#endif
            const char16_t unit = units[i];
            if (unit >= 0x20 && unit < 0xD800)
                continue;
            if (unit < 0x20) {
                if (unit != '\t' && unit != '\n' && unit != '\r')
                    return i;
            } else if (unit < 0xE000) {
                if (unit >= 0xDC00 || i + 1 == size || (units[i + 1] & 0xFC00) != 0xDC00)
                    return i;
                ++i;
            } else if (unit >= 0xFFFE) {
                return i;
            }
        }
        return -1;
    }

    // Whether `text` begins with "&#x0x" or "&#x0X".
    bool startsWithPrefixedHexReference(QStringView text)
    {
        return text.size() >= prefixedHexReferenceLength && text[0] == u'&' && text[1] == u'#'
            && text[2] == u'x' && text[3] == u'0' && (text[4] == u'x' || text[4] == u'X');
    }

} // namespace

bool ReaderRefusals::readPiece(QStringView piece, qint64 pieceStart)
{
    references.erase(references.begin(), references.begin() + qsizetype(nextReference));
    nextReference = 0;

    // A reference that begins in the tail ends in this piece, since the tail is shorter than
    // one.
    if (tailSize > 0) {
        char16_t joined[2 * tailLength];
        const qsizetype taken = std::min(piece.size(), tailLength);
        std::copy_n(tail, tailSize, joined);
        std::copy_n(piece.utf16(), taken, joined + tailSize);
        const QStringView joinedText(joined, tailSize + taken);
        for (qsizetype at = 0; at < tailSize; ++at) {
            if (startsWithPrefixedHexReference(joinedText.sliced(at)))
                references.push_back(pieceStart - tailSize + at);
        }
    }
    for (qsizetype at = piece.indexOf(u'&'); at >= 0; at = piece.indexOf(u'&', at + 1)) {
        if (startsWithPrefixedHexReference(piece.sliced(at)))
            references.push_back(pieceStart + at);
    }
    const qsizetype kept = std::min(piece.size(), tailLength);
    const qsizetype stillKept = std::min(tailSize, tailLength - kept);
    std::copy_n(tail + tailSize - stillKept, stillKept, tail);
    std::copy_n(piece.utf16() + piece.size() - kept, kept, tail + stillKept);
    tailSize = stillKept + kept;

    // A text cut into pieces is never cut inside a surrogate pair, so each piece is judged alone;
    // past the first refusal none is looked at, since nothing after it is taken.
    if (refused())
        return true;
    const qsizetype bad = firstNonXmlCharacter(piece);
    if (bad < 0)
        return true;
    refuseAt(pieceStart + bad);
    return false;
}

// Qt 6.4's reader lets a second declaration pass, and one after the root's start. One is refused
// where it ends: no element ends within it, so the elements that end before it stay taken.
bool ReaderRefusals::judgeDoctype(const QXmlStreamReader& reader)
{
    if (rootSeen || doctypeSeen) {
        refuseAt(reader.characterOffset());
        return false;
    }
    doctypeSeen = true;
    return true;
}

// A prefixed reference counts where the converting parser reads references: in text and
// attribute values. One in a comment, CDATA section, instruction or the DOCTYPE is none.
bool ReaderRefusals::judgeReferences(
    QXmlStreamReader::TokenType token, const QXmlStreamReader& reader)
{
    const qint64 end = reader.characterOffset();
    const bool counts = token == QXmlStreamReader::StartElement
        || (token == QXmlStreamReader::Characters && !reader.isCDATA());
    bool passed = true;
    for (; nextReference < references.size() && references[nextReference] < end; ++nextReference) {
        if (counts) {
            refuseAt(references[nextReference]);
            passed = false;
        }
    }
    return passed;
}

void ReaderRefusals::refuseAt(qint64 at)
{
    if (firstRefused < 0 || at < firstRefused)
        firstRefused = at;
}

} // namespace tavren
