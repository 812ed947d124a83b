// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_CONVERT_XML_DECODING_H
#define TAVREN_CONVERT_XML_DECODING_H

#include <QtCore/QByteArray>
#include <QtCore/QString>

// The text of an XML document, or why its bytes do not decode.
struct DecodedXml {
    QString text;
    QString error; // empty when the bytes decoded; else names the encoding and the byte offset
};

// Decodes a document's bytes as XML 1.0 says (appendix F): a byte order mark decides; without
// one, a document that begins with "<" in UTF-16 or UTF-32 is read as such; otherwise the
// encoding that the XML declaration names, and UTF-8 when it names none. Any name that
// QStringDecoder knows is accepted. Bytes that are not valid in the encoding are an error,
// never replaced.
DecodedXml decodeXml(const QByteArray& bytes);

#endif // TAVREN_CONVERT_XML_DECODING_H
