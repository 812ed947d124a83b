// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "reading/xml_declaration.h"

#include <QtCore/QString>
#include <QtCore/QXmlStreamReader>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The pseudo-attributes of a declaration that Qt's reader took: each a name, an equals sign
// between optional white space, and a quoted value, separated by white space.
std::vector<XmlDeclaration::Span> encodingValues(QByteArrayView declaration)
{
    std::vector<XmlDeclaration::Span> values;
    qsizetype at = 5; // after "<?xml"
    const qsizetype end = declaration.size() - 2; // before "?>"
    for (;;) {
        while (at < end && isSpace(declaration[at]))
            ++at;
        if (at >= end)
            return values;
        const qsizetype nameBegin = at;
        while (at < end && !isSpace(declaration[at]) && declaration[at] != '=')
            ++at;
        const QByteArrayView name = declaration.sliced(nameBegin, at - nameBegin);
        while (at < end && declaration[at] != '\'' && declaration[at] != '"')
            ++at;
        if (at >= end)
            return values;
        const char quote = declaration[at++];
        const qsizetype valueBegin = at;
        while (at < end && declaration[at] != quote)
            ++at;
        if (name == "encoding")
            values.push_back({ valueBegin, at - valueBegin });
        ++at;
    }
}

} // namespace

XmlDeclaration readXmlDeclaration(QByteArrayView text)
{
    XmlDeclaration found;
    // A string gives the reader its text already decoded, so it reads the encoding's name and
    // decodes nothing by it.
    const QString latin1 = QString::fromLatin1(text);
    QXmlStreamReader reader(latin1);
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
        found.reading = XmlDeclaration::Reading::Incomplete;
        return found;
    }
    // Without a declaration the reader reports the document's start all the same.
    if (token != QXmlStreamReader::StartDocument || reader.documentVersion().isEmpty())
        return found;
    found.reading = XmlDeclaration::Reading::Read;
    found.size = qsizetype(reader.characterOffset());
    found.encoding = reader.documentEncoding().toLatin1();
    found.encodingValues = encodingValues(text.first(found.size));
    return found;
}

void declareUtf8(QByteArray& text)
{
    const XmlDeclaration declaration = readXmlDeclaration(text);
    if (declaration.reading != XmlDeclaration::Reading::Read)
        return;
    // Each of them, not the last alone that counts: the reader makes a decoder of every one, and
    // refuses one it cannot make. One that names UTF-8 already is written anew all the same.
    // Qt matches encoding names with '-' and '_' left out between their letters.
    constexpr qsizetype shortestUtf8Name = 4; // "UTF8"
    for (const XmlDeclaration::Span& value : declaration.encodingValues) {
        if (value.size >= shortestUtf8Name) {
            const QByteArray name = "UTF" + QByteArray(value.size - shortestUtf8Name, '-') + "8";
            text.replace(value.begin, value.size, name);
            continue;
        }
        // Too short to name UTF-8: without the pseudo-attribute Qt reads UTF-8. It stands after
        // the version, which this reader took, so white space precedes it.
        qsizetype nameBegin = value.begin - 1; // the opening quote
        while (text[nameBegin] != '=')
            --nameBegin;
        nameBegin = text.lastIndexOf("encoding", nameBegin);
        const qsizetype attributeEnd = value.begin + value.size + 1; // after the closing quote
        text.replace(
            nameBegin, attributeEnd - nameBegin, QByteArray(attributeEnd - nameBegin, ' '));
    }
}
