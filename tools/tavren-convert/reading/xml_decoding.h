// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_CONVERT_XML_DECODING_H
#define TAVREN_CONVERT_XML_DECODING_H

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>
#include <QtCore/QStringConverter>

#include <optional>
#include <string_view>

// The text of an XML document, or why its bytes do not decode.
struct DecodedXml {
    QString text;
    QString error; // empty when the bytes decoded; else names the encoding and the byte offset
};

// The encoding that a document's first bytes name, and the size of its byte order mark.
struct XmlEncoding {
    QByteArray name;
    qsizetype markSize;
    QString error; // empty unless the declaration names no usable encoding or contradicts the mark
    // The bytes end inside what may be the XML declaration, before xmlDeclarationRoom: more of
    // them could name another encoding.
    bool undecided = false;
};

// How a document's bytes are decoded, whole or a piece at a time from a character boundary:
// a second mark is kept as text, so that nothing is dropped unseen, and nothing carries from
// one call to the next.
constexpr QStringConverter::Flags documentDecodingFlags
    = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// The bytes in which the XML declaration is looked for, mark included: one that does not end in
// them names no encoding, for a file and a stream alike, so that a stream need not wait for
// more.
constexpr qsizetype xmlDeclarationRoom = 16 * 1024;

// Whether `name` can be an encoding's name in an XML declaration: a letter, then letters,
// digits, '.', '_' and '-'.
bool isEncodingName(std::string_view name);

// Decides a document's encoding from its first bytes (its mark and XML declaration, as Qt's
// reader reads it), as decodeXml does; the one place for that choice, for whole and streamed
// documents alike.
XmlEncoding detectXmlEncoding(QByteArrayView head);

// Where the text of a document whose bytes begin with `head` begins, past its byte order mark,
// when its encoding is UTF-8, so that the bytes are the text and can be cut as they stand; else
// nothing.
std::optional<std::size_t> utf8TextStart(QByteArrayView head);

// Qt's UTF-16 and UTF-32 decoders pass lone surrogates and values beyond U+10FFFF through
// unflagged, so these two are checked apart: the offset of the first unit that is not part of a
// Unicode scalar value (or of a unit cut short at the end), or -1.
qsizetype firstBadUtfUnit(QByteArrayView bytes, int width, bool bigEndian);

// The offset of the first byte sequence that the decoder flags. The bytes are decoded chunk by
// chunk to the first chunk that fails, then fed one at a time from a little before it: the bad
// sequence begins after the last byte that completed a character.
qsizetype firstFlaggedSequence(QByteArrayView bytes, const char* encoding);

// Why bytes do not decode: the encoding and the offset of the first bad sequence in the file.
QString invalidBytes(const QString& encoding, qsizetype offset);

// Decodes a document's bytes as XML 1.0 says (appendix F): a byte order mark decides; without
// one, a document that begins with "<" in UTF-16 or UTF-32 is read as such; otherwise the
// encoding that the XML declaration names, and UTF-8 when it names none. Any name that
// QStringDecoder knows is accepted. Bytes that are not valid in the encoding are an error,
// never replaced.
DecodedXml decodeXml(const QByteArray& bytes);

#endif // TAVREN_CONVERT_XML_DECODING_H
