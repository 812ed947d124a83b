// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "xml_check.h"

#include <QtCore/QXmlStreamReader>

namespace tavren {
namespace {

    bool holdsPrefixedHexReference(QStringView text)
    {
        for (qsizetype at = text.indexOf(u'&'); at >= 0; at = text.indexOf(u'&', at + 1)) {
            if (startsWithPrefixedHexReference(text.sliced(at)))
                return true;
        }
        return false;
    }

} // namespace

qsizetype firstNonXmlCharacter(QStringView text)
{
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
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

bool startsWithPrefixedHexReference(QStringView text)
{
    return text.size() >= prefixedHexReferenceLength && text[0] == u'&' && text[1] == u'#'
        && text[2] == u'x' && text[3] == u'0' && (text[4] == u'x' || text[4] == u'X');
}

XmlCheck checkXml(const QString& text, int depthLimit)
{
    if (firstNonXmlCharacter(text) >= 0)
        return { XmlCheck::NotWellFormed, 0 };

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    QXmlStreamReader reader { QAnyStringView(text) };
#else
    QXmlStreamReader reader(text);
#endif
    // Qt's reader skips a leading U+FEFF and counts its offsets from the character after it
    // (6.4 and 6.8 alike); positions in the text count the mark.
    const qsizetype markSize = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    auto offset = [&] { return qsizetype(reader.characterOffset()) + markSize; };
    qsizetype doctypeEnd = 0;
    qsizetype declarationEnd = 0;
    bool rootSeen = false;
    int depth = 0;
    // Only a text that holds such a reference somewhere has its tokens looked at: one in a
    // comment, CDATA section, instruction or the DOCTYPE is no reference the parser reads.
    const bool mayHoldPrefixedReference = holdsPrefixedHexReference(text);
    auto tokenHoldsPrefixedReference = [&](qsizetype tokenStart) {
        return mayHoldPrefixedReference
            && holdsPrefixedHexReference(
                QStringView(text).sliced(tokenStart, offset() - tokenStart));
    };
    while (!reader.atEnd()) {
        const qsizetype tokenStart = mayHoldPrefixedReference ? offset() : 0;
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            rootSeen = true;
            if (++depth > depthLimit)
                return { XmlCheck::TooDeep, 0 };
            if (tokenHoldsPrefixedReference(tokenStart))
                return { XmlCheck::NotWellFormed, 0 };
            break;
        case QXmlStreamReader::Characters:
            if (!reader.isCDATA() && tokenHoldsPrefixedReference(tokenStart))
                return { XmlCheck::NotWellFormed, 0 };
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::StartDocument:
            // Without a declaration the reader has only looked ahead.
            if (!reader.documentVersion().isEmpty())
                declarationEnd = offset();
            break;
        case QXmlStreamReader::DTD:
            if (rootSeen || doctypeEnd != 0)
                return { XmlCheck::NotWellFormed, 0 };
            doctypeEnd = offset();
            break;
        default:
            break;
        }
    }
    if (reader.error() != QXmlStreamReader::NoError)
        return { XmlCheck::NotWellFormed, 0 };
    return { XmlCheck::WellFormed, qMax(doctypeEnd, declarationEnd) };
}

} // namespace tavren
