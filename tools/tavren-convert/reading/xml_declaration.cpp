// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "reading/xml_declaration.h"

#include "reading/xml_decoding.h"

#include <QtCore/QString>
#include <QtCore/QXmlStreamReader>

#include <string_view>
#include <vector>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where a pseudo-attribute's value lies as written, quotes excluded.
struct ValueSpan {
    qsizetype begin;
    qsizetype size;
};

// The pseudo-attributes of what may be an XML declaration, by the form that Qt's reader reads:
// "<?xml", then each a name, an equals sign between optional white space and a quoted value,
// after white space, up to "?>".
struct DeclarationScan {
    enum class Form {
        None, // no declaration begins the text
        Whole, // it ends at `size`
        Unfinished, // the text ends inside it
        Broken, // it breaks the form at `size`, where the reader stops reading it
    };
    Form form = Form::None;
    qsizetype size = 0;
    std::vector<ValueSpan> encodingValues;
};

DeclarationScan scanDeclaration(QByteArrayView text)
{
    DeclarationScan scan;
    constexpr std::string_view opening = "<?xml";
    const std::string_view all(text.data(), std::size_t(text.size()));
    if (all.size() <= opening.size()) {
        if (opening.substr(0, all.size()) == all)
            scan.form = DeclarationScan::Form::Unfinished;
        return scan;
    }
    // "<?xml-stylesheet" and the like are processing instructions.
    if (all.substr(0, opening.size()) != opening || !isSpace(all[opening.size()]))
        return scan;
    const qsizetype end = text.size();
    const auto stop = [&](DeclarationScan::Form form, qsizetype at) {
        scan.form = form;
        scan.size = at;
        return scan;
    };
    qsizetype at = qsizetype(opening.size());
    for (;;) {
        const qsizetype spaceBegin = at;
        while (at < end && isSpace(text[at]))
            ++at;
        if (at == end || (text[at] == '?' && at + 1 == end))
            return stop(DeclarationScan::Form::Unfinished, at);
        if (text[at] == '?')
            return stop(
                text[at + 1] == '>' ? DeclarationScan::Form::Whole : DeclarationScan::Form::Broken,
                at + 2);
        if (at == spaceBegin)
            return stop(DeclarationScan::Form::Broken, at);
        const qsizetype nameBegin = at;
        while (at < end && !isSpace(text[at]) && text[at] != '=' && text[at] != '?'
            && text[at] != '\'' && text[at] != '"' && text[at] != '<' && text[at] != '>')
            ++at;
        const QByteArrayView name = text.sliced(nameBegin, at - nameBegin);
        if (name.isEmpty())
            return stop(DeclarationScan::Form::Broken, at);
        while (at < end && isSpace(text[at]))
            ++at;
        if (at == end)
            return stop(DeclarationScan::Form::Unfinished, at);
        if (text[at] != '=')
            return stop(DeclarationScan::Form::Broken, at);
        ++at;
        while (at < end && isSpace(text[at]))
            ++at;
        if (at == end)
            return stop(DeclarationScan::Form::Unfinished, at);
        const char quote = text[at];
        if (quote != '\'' && quote != '"')
            return stop(DeclarationScan::Form::Broken, at);
        const qsizetype valueBegin = ++at;
        while (at < end && text[at] != quote && text[at] != '<')
            ++at;
        if (at == end)
            return stop(DeclarationScan::Form::Unfinished, at);
        if (text[at] == '<')
            return stop(DeclarationScan::Form::Broken, at);
        if (name == "encoding")
            scan.encodingValues.push_back({ valueBegin, at - valueBegin });
        ++at;
    }
}

// Qt's reading of the declaration that `text` begins with, which ends there.
XmlDeclaration qtReading(QByteArrayView text, bool mayGoOn)
{
    XmlDeclaration found;
    // A string gives the reader its text already decoded, so it reads the encoding's name and
    // decodes nothing by it.
    const QString latin1 = QString::fromLatin1(text);
    QXmlStreamReader reader(latin1);
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
        if (mayGoOn)
            found.reading = XmlDeclaration::Reading::Incomplete;
        return found;
    }
    // Without a declaration the reader reports the document's start all the same.
    if (token != QXmlStreamReader::StartDocument || reader.documentVersion().isEmpty())
        return found;
    found.reading = XmlDeclaration::Reading::Read;
    found.size = qsizetype(reader.characterOffset());
    found.encoding = reader.documentEncoding().toLatin1();
    return found;
}

} // namespace

XmlDeclaration readXmlDeclaration(QByteArrayView text)
{
    const DeclarationScan scan = scanDeclaration(text);
    switch (scan.form) {
    case DeclarationScan::Form::None:
        return {};
    case DeclarationScan::Form::Unfinished: {
        XmlDeclaration incomplete;
        incomplete.reading = XmlDeclaration::Reading::Incomplete;
        return incomplete;
    }
    case DeclarationScan::Form::Whole:
        return qtReading(text.first(scan.size), false);
    case DeclarationScan::Form::Broken:
        break;
    }
    // Where the form breaks, the reader says how much it reads: as much as it needs to tell.
    const qsizetype room = qMax(scan.size + 1, xmlDeclarationRoom);
    return qtReading(text.first(qMin(text.size(), room)), text.size() <= room);
}

bool mayEndInDeclaration(QByteArrayView start)
{
    return scanDeclaration(start).form == DeclarationScan::Form::Unfinished;
}

namespace {

// What Qt's reader says of the declaration at the start of `declaration`: its refusal and
// where, or nothing where it takes it.
QString refusal(QXmlStreamReader& reader)
{
    reader.readNext();
    if (!reader.hasError())
        return QString();
    return QStringLiteral("%1:%2: %3")
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(reader.errorString());
}

QString refusalAsBytes(const QByteArray& declaration)
{
    QXmlStreamReader reader(utf8ByteOrderMark + declaration);
    return refusal(reader);
}

QString refusalAsString(const QByteArray& declaration)
{
    QXmlStreamReader reader(QString::fromUtf8(declaration));
    return refusal(reader);
}

} // namespace

void declareUtf8(QByteArray& start)
{
    const DeclarationScan scan = scanDeclaration(start);
    if (scan.form == DeclarationScan::Form::None || scan.encodingValues.empty())
        return;
    const bool taken = readXmlDeclaration(start).reading == XmlDeclaration::Reading::Read;
    // Each of them, not the last alone that counts: the reader makes a decoder of every one, and
    // refuses one it cannot make. One that names UTF-8 already is written anew all the same.
    // Qt matches encoding names with '-' and '_' left out between their letters.
    constexpr qsizetype shortestUtf8Name = 4; // "UTF8"
    std::vector<ValueSpan> tooShort;
    for (const ValueSpan& value : scan.encodingValues) {
        const QByteArrayView name = QByteArrayView(start).sliced(value.begin, value.size);
        // In a declaration that it refuses, the reader reads a name it refuses as it does from
        // a string, and one with references may read as either.
        if (!taken && !isEncodingName(std::string_view(name.data(), std::size_t(name.size()))))
            continue;
        if (value.size >= shortestUtf8Name) {
            const QByteArray utf8 = "UTF" + QByteArray(value.size - shortestUtf8Name, '-') + "8";
            start.replace(value.begin, value.size, utf8);
        } else {
            tooShort.push_back(value);
        }
    }
    if (tooShort.empty())
        return;
    // Too short to name UTF-8: without the pseudo-attribute Qt reads UTF-8. That changes
    // nothing of a declaration that the reader takes, whose version it follows.
    QByteArray blanked = start;
    for (const ValueSpan& value : tooShort) {
        qsizetype nameBegin = value.begin - 1; // the opening quote
        while (blanked[nameBegin] != '=')
            --nameBegin;
        nameBegin = blanked.lastIndexOf("encoding", nameBegin);
        const qsizetype attributeEnd = value.begin + value.size + 1; // after the closing quote
        blanked.replace(
            nameBegin, attributeEnd - nameBegin, QByteArray(attributeEnd - nameBegin, ' '));
    }
    if (taken) {
        start = blanked;
        return;
    }
    // Of one that it refuses, the reader decodes nothing after it, but may say otherwise than of
    // the text as a string: it refuses a name it cannot decode by, and without the
    // pseudo-attribute, a standalone before it is no longer out of order. So the name becomes
    // one of its length that Qt decodes by, or goes, whichever makes the reader say what it
    // says of the string.
    QByteArray renamed = start;
    for (const ValueSpan& value : tooShort) {
        // US-ASCII's and macintosh's; no name of one letter is known.
        if (value.size == 2)
            renamed.replace(value.begin, value.size, "US");
        else if (value.size == 3)
            renamed.replace(value.begin, value.size, "MAC");
    }
    const qsizetype read = qMin(start.size(), qMax(scan.size + 1, xmlDeclarationRoom));
    const QString asString = refusalAsString(start.first(read));
    if (refusalAsBytes(start.first(read)) == asString)
        return;
    for (QByteArray* candidate : { &renamed, &blanked }) {
        if (refusalAsBytes(candidate->first(read)) == asString) {
            start = std::move(*candidate);
            return;
        }
    }
}

void startForReader(QByteArray& start)
{
    declareUtf8(start);
    start.prepend(utf8ByteOrderMark);
}
