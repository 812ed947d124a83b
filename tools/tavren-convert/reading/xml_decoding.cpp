// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "reading/xml_decoding.h"

#include "reading/byte_order_mark.h"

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

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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

// The XML declaration at the start of `bytes` read as ASCII, up to and with its "?>"; empty
// when the text has none.
std::string_view xmlDeclaration(std::string_view bytes)
{
    if (bytes.size() < 6 || bytes.substr(0, 5) != "<?xml" || !isSpace(bytes[5]))
        return {};
    const std::size_t end = bytes.find("?>");
    return end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 2);
}

// The value of the declaration's encoding pseudo-attribute, quotes excluded; empty when it
// has none. A malformed declaration is left to the XML reader, which says where it fails.
std::string_view declaredEncoding(std::string_view declaration)
{
    const std::size_t key = declaration.find("encoding");
    if (key == std::string_view::npos)
        return {};
    std::size_t at = key + 8;
    while (at < declaration.size() && isSpace(declaration[at]))
        ++at;
    if (at >= declaration.size() || declaration[at] != '=')
        return {};
    ++at;
    while (at < declaration.size() && isSpace(declaration[at]))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    const std::size_t close = declaration.find(declaration[at], at + 1);
    return close == std::string_view::npos ? std::string_view()
                                           : declaration.substr(at + 1, close - at - 1);
}

namespace {

// The start of a document that follows a byte order mark, decoded a little at a time up to the
// end of its XML declaration, as Latin-1 bytes for the two functions above: a declaration is
// ASCII.
QByteArray declarationAfterMark(QByteArrayView markEncoding, QByteArrayView afterMark)
{
    constexpr qsizetype chunk = 256;
    const QString opening = QStringLiteral("<?xml");
    // A second mark stays a character, so that it is no declaration.
    QStringDecoder decoder(
        markEncoding.toByteArray().constData(), QStringDecoder::Flag::ConvertInitialBom);
    QString text;
    for (qsizetype at = 0; at < afterMark.size(); at += chunk) {
        text += decoder(afterMark.sliced(at, qMin(chunk, afterMark.size() - at)));
        const bool mayBeDeclaration = text.size() < opening.size()
            ? QStringView(opening).startsWith(text)
            : text.startsWith(opening);
        if (!mayBeDeclaration || text.contains(QLatin1String("?>")))
            break;
    }
    // A character beyond Latin-1 would become "?", which could make "<?xml" of no declaration.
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

XmlEncoding detectXmlEncoding(QByteArrayView bytes)
{
    const QByteArrayView head = bytes.first(qMin(bytes.size(), xmlDeclarationRoom));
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
    if (found.markSize > 0) {
        // XML makes a declaration that contradicts the mark a fatal error.
        const QByteArray start = declarationAfterMark(found.name, head.sliced(found.markSize));
        const std::string_view declared
            = declaredEncoding(xmlDeclaration({ start.constData(), std::size_t(start.size()) }));
        found.error = byteOrderMarkContradiction(
            found.name, QByteArrayView(declared.data(), qsizetype(declared.size())));
        return found;
    }

    const std::string_view declaration = fromSignature ? std::string_view() : xmlDeclaration(all);
    const std::string_view declared = declaredEncoding(declaration);
    if (!declared.empty()) {
        found.name = QByteArray(declared.data(), qsizetype(declared.size()));
        const QString name = QString::fromLatin1(found.name);
        QStringDecoder decoder(found.name.constData(), documentDecodingFlags);
        if (!isEncodingName(declared) || !decoder.isValid()) {
            found.error
                = QStringLiteral("unknown encoding \"%1\" in the XML declaration").arg(name);
            return found;
        }
        // A declaration of UTF-16 in bytes that read as ASCII, for one, is not written in
        // the encoding that it names.
        const QByteArray declarationBytes(declaration.data(), qsizetype(declaration.size()));
        if (decoder(declarationBytes) != QString::fromLatin1(declarationBytes))
            found.error = QStringLiteral("the XML declaration names %1, but is not written in it")
                              .arg(name);
    }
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
    return { std::move(text), QString() };
}
