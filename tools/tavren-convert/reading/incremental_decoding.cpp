// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "reading/incremental_decoding.h"

#include "reading/xml_decoding.h"

#include <QtCore/QStringDecoder>

namespace {

// The longest byte sequence of one character in any encoding that the decoder knows.
constexpr qsizetype longestSequence = 16;

using Flag = QStringConverter::Flag;
// Each piece is decoded on its own from a character boundary; a mark inside the text is text.
constexpr QStringConverter::Flags pieceFlags = Flag::Stateless | Flag::ConvertInitialBom;

// Whether the bytes read so far may be the start of an XML declaration, which decides the
// encoding: a producer that pauses before 1,024 bytes need not be waited for when they cannot.
bool mayStartDeclaration(QByteArrayView bytes)
{
    QByteArray ascii;
    for (const char c : bytes) {
        if (c != '\0')
            ascii += c;
    }
    for (const QByteArrayView mark : { QByteArrayView("\xEF\xBB\xBF"), QByteArrayView("\xFE\xFF"),
             QByteArrayView("\xFF\xFE") }) {
        if (ascii.size() < mark.size() && mark.startsWith(ascii))
            return true;
        if (ascii.startsWith(mark)) {
            ascii.remove(0, mark.size());
            break;
        }
    }
    const QByteArrayView opening("<?xml");
    return ascii.size() < opening.size() ? opening.startsWith(ascii) : ascii.startsWith(opening);
}

bool isUtf16(const QByteArray& encoding) { return encoding.startsWith("UTF-16"); }
bool isUtf32(const QByteArray& encoding) { return encoding.startsWith("UTF-32"); }

} // namespace

bool IncrementalDecoder::open(const QString& path)
{
    const bool fromStdin = path == QLatin1String("-");
    source = fromStdin ? QStringLiteral("<stdin>") : path;
    const bool opened = fromStdin ? input.open(stdin, QIODevice::ReadOnly)
                                  : (input.setFileName(path), input.open(QIODevice::ReadOnly));
    if (!opened)
        return fail(CannotRun,
            QStringLiteral("tavren-convert: cannot read %1: %2").arg(source, input.errorString()));
    if (!input.isSequential())
        knownSize = input.size();
    return true;
}

bool IncrementalDecoder::fail(ExitStatus failed, const QString& why)
{
    status = failed;
    reason = why;
    atEnd = true;
    return false;
}

// Reads on to the next chunk's end, or to the end of the input.
bool IncrementalDecoder::readChunk()
{
    const QByteArray bytes = input.read(chunkSize);
    if (input.error() != QFileDevice::NoError)
        return fail(CannotRun,
            QStringLiteral("tavren-convert: cannot read %1: %2").arg(source, input.errorString()));
    if (bytes.isEmpty())
        atEnd = true;
    offset += bytes.size();
    pending += bytes;
    return true;
}

// Where the bytes can be cut so that no character is split: UTF-8, UTF-16 and UTF-32 are cut
// by their own structure; other encodings are cut at the end, and decode() moves the cut back
// when the decoder finds a character cut short there.
qsizetype IncrementalDecoder::safeEnd(const QByteArray& bytes) const
{
    const qsizetype size = bytes.size();
    if (atEnd)
        return size;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    if (encoding == "UTF-8") {
        qsizetype lead = size;
        while (lead > 0 && size - lead < 4 && (data[lead - 1] & 0xC0) == 0x80)
            --lead;
        if (lead == 0)
            return size;
        const uchar first = data[lead - 1];
        const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
        return lead - 1 + length > size ? lead - 1 : size;
    }
    if (isUtf32(encoding))
        return size - size % 4;
    if (isUtf16(encoding)) {
        qsizetype end = size - size % 2;
        if (end >= 2) {
            const bool bigEndian = encoding.endsWith("BE");
            const uchar high = data[end - (bigEndian ? 2 : 1)];
            if ((high & 0xFC) == 0xD8)
                end -= 2; // a high surrogate waits for its low half
        }
        return end;
    }
    return size;
}

std::optional<DecodedPiece> IncrementalDecoder::decode(qsizetype end)
{
    const QByteArrayView piece = QByteArrayView(pending).first(end);
    auto invalid = [&](qsizetype at) {
        fail(NotConverted,
            QStringLiteral("%1: error: %2")
                .arg(source, invalidBytes(QString::fromLatin1(encoding), pendingOffset + at)));
        return std::nullopt;
    };
    if (isUtf16(encoding) || isUtf32(encoding)) {
        const qsizetype bad
            = firstBadUtfUnit(piece, isUtf16(encoding) ? 2 : 4, encoding.endsWith("BE"));
        if (bad >= 0)
            return invalid(bad);
    }
    QStringDecoder decoder(encoding.constData(), pieceFlags);
    QString text = decoder(piece);
    if (decoder.hasError()) {
        const qsizetype bad = firstFlaggedSequence(piece, encoding.constData());
        // A character of a multi-byte encoding cut short by the chunk's end waits for the rest.
        if (atEnd || bad < end - longestSequence)
            return invalid(bad);
        QStringDecoder whole(encoding.constData(), pieceFlags);
        text = whole(piece.first(bad));
        if (whole.hasError())
            return invalid(firstFlaggedSequence(piece.first(bad), encoding.constData()));
        end = bad;
    }
    // UTF-8 bytes that decoded are their own UTF-8 form.
    QByteArray utf8 = encoding == "UTF-8" ? pending.first(end) : text.toUtf8();
    pending.remove(0, end);
    pendingOffset += end;
    return DecodedPiece { std::move(text), std::move(utf8) };
}

std::optional<DecodedPiece> IncrementalDecoder::next()
{
    if (!started) {
        started = true;
        // The mark and the XML declaration lie in the first bytes, which a pipe may hand over
        // a few at a time.
        do {
            if (!readChunk())
                return std::nullopt;
        } while (!atEnd && pending.size() < xmlDeclarationRoom && !pending.contains("?>")
            && mayStartDeclaration(pending));
        const XmlEncoding detected = detectXmlEncoding(pending);
        if (!detected.error.isEmpty()) {
            fail(NotConverted, QStringLiteral("%1: error: %2").arg(source, detected.error));
            return std::nullopt;
        }
        encoding = detected.name;
        pending.remove(0, detected.markSize);
        pendingOffset = detected.markSize;
    } else if (!atEnd && !readChunk()) {
        return std::nullopt;
    }
    for (;;) {
        const qsizetype end = safeEnd(pending);
        if (end > 0) {
            std::optional<DecodedPiece> text = decode(end);
            if (!text || !text->text.isEmpty())
                return text;
        }
        if (atEnd || !readChunk())
            return std::nullopt;
    }
}
