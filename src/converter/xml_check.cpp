// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "xml_check.h"

#include "reader_refusals.h"

#include <QtCore/QXmlStreamReader>

namespace tavren {

XmlCheck checkXml(const QString& text, int depthLimit)
{
    // Qt's reader skips a leading U+FEFF and counts its offsets from the character after it
    // (6.4 and 6.8 alike); positions in the text count the mark.
    const qsizetype markSize = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    ReaderRefusals refusals;
    if (!refusals.readPiece(QStringView(text).sliced(markSize), 0))
        return { XmlCheck::NotWellFormed, 0 };

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    QXmlStreamReader reader { QAnyStringView(text) };
#else
    QXmlStreamReader reader(text);
#endif
    qsizetype doctypeEnd = 0;
    qsizetype declarationEnd = 0;
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::StartElement:
            if (++depth > depthLimit)
                return { XmlCheck::TooDeep, 0 };
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::StartDocument:
            // Without a declaration the reader has only looked ahead.
            if (!reader.documentVersion().isEmpty())
                declarationEnd = qsizetype(reader.characterOffset()) + markSize;
            break;
        case QXmlStreamReader::DTD:
            doctypeEnd = qsizetype(reader.characterOffset()) + markSize;
            break;
        case QXmlStreamReader::Invalid:
            return { XmlCheck::NotWellFormed, 0 };
        default:
            break;
        }
        if (!refusals.judgeToken(token, reader))
            return { XmlCheck::NotWellFormed, 0 };
    }
    return { XmlCheck::WellFormed, qMax(doctypeEnd, declarationEnd) };
}

} // namespace tavren
