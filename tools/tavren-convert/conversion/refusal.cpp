// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "conversion/refusal.h"

#include <tavren.h>

#include <checked_translation.h>
#include <reader_refusals.h>
#include <translation.h>
#include <xml_check.h>

#include <QtCore/QXmlStreamReader>

#include <algorithm>

namespace {

// A well-formed document's JSON text takes fewer bytes than this for each byte of its UTF-8
// form, and a few more: escapes double a byte at most, and markup grows 2.6 times at most,
// where one-letter texts stand between empty elements of distinct one-letter names (of which
// there are a few dozen; with two letters, 2.33).
constexpr qint64 jsonBytesPerXmlByte = 3;
constexpr qint64 jsonBytesBeyond = 64;

// Nor can a map and a list for each element, and a list of text in the deepest, pass the
// tree's levels unless elements nest deeper than this.
constexpr int shallowestTooDeep = (tavren::maxConvertibleDepth + 1) / 2;

QString tooDeepMessage() { return QStringLiteral("nested deeper than a value tree can hold"); }

QString tooLongMessage()
{
    return QStringLiteral("its JSON text would be longer than the %1 bytes that Qt's JSON reader "
                          "takes")
        .arg(tavren::maxJsonTextSize);
}

// parse refuses a well-formed document for one of two limits; the text tells which where only
// one of them can be passed.
QString limitPassed(const QString& text, int deepest)
{
    const QString tooDeep = tooDeepMessage();
    const QString tooLong = tooLongMessage();
    if (deepest > tavren::maxConvertibleDepth
        || qint64(tavren::utf8Size(text)) * jsonBytesPerXmlByte + jsonBytesBeyond
            <= qint64(tavren::maxJsonTextSize))
        return tooDeep;
    if (deepest < shallowestTooDeep)
        return tooLong;
    return tooDeep + QStringLiteral(", or ") + tooLong;
}

} // namespace

Refusal describeRefusal(const QString& text)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    int deepest = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            deepest = std::max(deepest, ++depth);
        else if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    if (reader.hasError())
        return { true, reader.lineNumber(), reader.columnNumber(), reader.errorString() };
    if (!Tavren().verify(text)) {
        // Older Qt versions' readers let these pass.
        return { false, 0, 0, QLatin1String(tavren::readerRefusalMessage) };
    }
    return { false, 0, 0, QStringLiteral("cannot convert: ") + limitPassed(text, deepest) };
}

Refusal translationRefusal(TranslationLimit limit)
{
    return { false, 0, 0,
        QStringLiteral("cannot convert: ")
            + (limit == TranslationLimit::Depth ? tooDeepMessage() : tooLongMessage()) };
}
