// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "reading/xml_decoding.h"

#include "reading/byte_order_mark.h"
#include "reading/compressed_input.h"
#include "reading/xml_declaration.h"

#include <QtCore/QStringDecoder>

#include <string_view>

namespace {

using Flag = QStringConverter::Flag;

struct Signature {
    std::string_view bytes;
    const char* encoding;
    bool isMark; // a byte order mark, not part of the text; else the first character, "<"
};

// Longest first: UTF-32LE's mark begins with UTF-16LE's.
constexpr Signature signatures[] = {
    { std::string_view("\x00\x00\xFE\xFF", 4), "UTF-32BE", true },
    { std::string_view("\xFF\xFE\x00\x00", 4), "UTF-32LE", true },
    { std::string_view("\xEF\xBB\xBF", 3), "UTF-8", true },
    { std::string_view("\xFE\xFF", 2), "UTF-16BE", true },
    { std::string_view("\xFF\xFE", 2), "UTF-16LE", true },
    { std::string_view("\x00\x00\x00<", 4), "UTF-32BE", false },
    { std::string_view("<\x00\x00\x00", 4), "UTF-32LE", false },
    { std::string_view("\x00<\x00?", 4), "UTF-16BE", false },
    { std::string_view("<\x00?\x00", 4), "UTF-16LE", false },
};

} // namespace

bool isEncodingName(std::string_view name)
{
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.empty() || !letter(name.front()))
        return false;
    for (const char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-')
            return false;
    }
    return true;
}

namespace {

// The start of a document that follows a byte order mark, decoded, as Latin-1 bytes for
// readXmlDeclaration: a declaration is ASCII but for values that name no encoding.
QByteArray declarationAfterMark(QByteArrayView markEncoding, QByteArrayView afterMark)
{
    // A second mark stays a character, so that it is no declaration.
    QStringDecoder decoder(
        markEncoding.toByteArray().constData(), QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(afterMark);
    // A character beyond Latin-1 would become "?", which could make a value of one that is
    // none.
    for (QChar& c : text) {
        if (c.unicode() > 0xFF)
            c = QChar(0);
    }
    return text.toLatin1();
}

std::uint32_t unitAt(const uchar* p, int width, bool bigEndian)
{
    std::uint32_t unit = 0;
    for (int i = 0; i < width; ++i)
        unit |= std::uint32_t(p[bigEndian ? i : width - 1 - i]) << (8 * (width - 1 - i));
    return unit;
}

} // namespace

qsizetype firstBadUtfUnit(QByteArrayView bytes, int width, bool bigEndian)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    for (; at + width <= size; at += width) {
        const std::uint32_t unit = unitAt(data + at, width, bigEndian);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (width == 4 ? (high || low || unit > 0x10FFFF) : low)
            return at;
        if (high) {
            const bool paired = at + 2 * width <= size
                && (unitAt(data + at + width, width, bigEndian) & 0xFC00) == 0xDC00;
            if (!paired)
                return at;
            at += width;
        }
    }
    return at < size ? at : -1;
}

qsizetype firstFlaggedSequence(QByteArrayView bytes, const char* encoding)
{
    constexpr qsizetype chunk = 64 * 1024;
    constexpr qsizetype longestSequence = 16;
    qsizetype failing = 0;
    {
        QStringDecoder decoder(encoding, Flag::ConvertInitialBom);
        for (; failing < bytes.size(); failing += chunk) {
            const QString ignored
                = decoder(bytes.sliced(failing, qMin(chunk, bytes.size() - failing)));
            if (decoder.hasError())
                break;
        }
        // No chunk fails when only the end is bad: the text stops inside a sequence.
        if (failing >= bytes.size())
            failing = qMax<qsizetype>(0, bytes.size() - chunk);
    }
    const qsizetype from = qMax<qsizetype>(0, failing - longestSequence);
    QStringDecoder decoder(encoding, Flag::ConvertInitialBom);
    const QString ignored = decoder(bytes.first(from));
    qsizetype boundary = from;
    for (qsizetype at = from; at < bytes.size(); ++at) {
        const QString decoded = decoder(bytes.sliced(at, 1));
        if (decoder.hasError())
            return boundary;
        if (!decoded.isEmpty())
            boundary = at + 1;
    }
    return boundary;
}

QString invalidBytes(const QString& encoding, qsizetype offset)
{
    return QStringLiteral("not valid %1 at byte offset %2").arg(encoding).arg(offset);
}

std::optional<std::size_t> utf8TextStart(QByteArrayView head)
{
    const XmlEncoding encoding = detectXmlEncoding(head);
    const auto named = QStringConverter::encodingForName(encoding.name.constData());
    if (!encoding.error.isEmpty() || !named || *named != QStringConverter::Utf8)
        return std::nullopt;
    return std::size_t(encoding.markSize);
}

XmlEncoding detectXmlEncoding(QByteArrayView bytes)
{
    const QByteArrayView head = bytes.first(qMin(bytes.size(), xmlDeclarationRoom));
    if (const std::optional<XmlEncoding> compressed = compressedInput(head))
        return *compressed;
    const std::string_view all(head.data(), std::size_t(head.size()));
    XmlEncoding found { "UTF-8", 0, QString() };
    bool fromSignature = false;
    for (const Signature& signature : signatures) {
        if (all.substr(0, signature.bytes.size()) == signature.bytes) {
            found.name = signature.encoding;
            found.markSize = signature.isMark ? qsizetype(signature.bytes.size()) : 0;
            fromSignature = true;
            break;
        }
    }
    // Fewer bytes than the room may be the start of a stream that goes on to name another
    // encoding, or to complete a mark.
    const bool roomLeft = head.size() < xmlDeclarationRoom;
    if (roomLeft) {
        for (const Signature& signature : signatures) {
            if (all.size() < signature.bytes.size() && signature.bytes.substr(0, all.size()) == all)
                found.undecided = true;
        }
        if (found.undecided)
            return found;
    }
    if (found.markSize > 0) {
        // XML makes a declaration that contradicts the mark a fatal error.
        const QByteArray start = declarationAfterMark(found.name, head.sliced(found.markSize));
        const XmlDeclaration declaration = readXmlDeclaration(start);
        found.undecided = roomLeft && declaration.reading == XmlDeclaration::Reading::Incomplete;
        found.error = byteOrderMarkContradiction(found.name, declaration.encoding);
        return found;
    }
    if (fromSignature)
        return found;

    const XmlDeclaration declaration = readXmlDeclaration(head);
    found.undecided = roomLeft && declaration.reading == XmlDeclaration::Reading::Incomplete;
    if (declaration.reading != XmlDeclaration::Reading::Read || declaration.encoding.isEmpty())
        return found;
    const QString name = QString::fromLatin1(declaration.encoding);
    QStringDecoder decoder(declaration.encoding.constData(), documentDecodingFlags);
    if (!isEncodingName(std::string_view(
            declaration.encoding.constData(), std::size_t(declaration.encoding.size())))
        || !decoder.isValid()) {
        found.error = QStringLiteral("unknown encoding \"%1\" in the XML declaration").arg(name);
        return found;
    }
    // A declaration of UTF-16 in bytes that read as ASCII, for one, is not written in the
    // encoding that it names.
    const QByteArrayView declarationBytes = head.first(declaration.size);
    if (decoder(declarationBytes) != QString::fromLatin1(declarationBytes))
        found.error
            = QStringLiteral("the XML declaration names %1, but is not written in it").arg(name);
    // Qt's own encodings by the names it gives them, so that every route tells them apart alike
    // and names them alike in a message ("utf8" is UTF-8); others as declared.
    const std::optional<QStringConverter::Encoding> own
        = QStringConverter::encodingForName(declaration.encoding.constData());
    found.name = own && *own != QStringConverter::System
        ? QByteArray(QStringConverter::nameForEncoding(*own))
        : declaration.encoding;
    return found;
}

DecodedXml decodeXml(const QByteArray& bytes)
{
    const XmlEncoding detected = detectXmlEncoding(bytes);
    if (!detected.error.isEmpty())
        return { QString(), detected.error };
    const QByteArray& encoding = detected.name;
    const qsizetype markSize = detected.markSize;

    const QByteArrayView body = QByteArrayView(bytes).sliced(markSize);
    const QString name = QString::fromLatin1(encoding);
    if (encoding.startsWith("UTF-16") || encoding.startsWith("UTF-32")) {
        const qsizetype bad
            = firstBadUtfUnit(body, encoding.startsWith("UTF-16") ? 2 : 4, encoding.endsWith("BE"));
        if (bad >= 0)
            return { QString(), invalidBytes(name, markSize + bad) };
    }
    QStringDecoder decoder(encoding.constData(), documentDecodingFlags);
    QString text = decoder(body);
    if (decoder.hasError())
        return { QString(),
            invalidBytes(name, markSize + firstFlaggedSequence(body, encoding.constData())) };
    // Qt's reader skips a first U+FEFF of a text as a byte order mark, and the bytes' own mark
    // is gone already: a U+FEFF after it is a character before the root element, which one more
    // makes the reader meet, as it does reading the bytes. It counts no position.
    if (text.startsWith(QChar(0xFEFF)))
        text.prepend(QChar(0xFEFF));
    return { std::move(text), QString() };
}
