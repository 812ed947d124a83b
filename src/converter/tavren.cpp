// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "tavren.h"

#include "../translation/translation.h"
#include "xml_check.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonDocument>

#include <climits>
#include <cstring>
#include <string>

namespace {

// The number of bytes that the UTF-8 form of `text` takes. The check let no lone surrogate
// through, so each surrogate is half of a four-byte sequence.
qsizetype utf8Size(QStringView text)
{
    qsizetype size = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        size += unit < 0x80 ? 1 : unit < 0x800 || QChar::isSurrogate(unit) ? 2 : 3;
    }
    return size;
}

} // namespace

Tavren& Tavren::operator=(const Tavren&) { return *this; }

Tavren& Tavren::operator=(Tavren&&) { return *this; }

bool Tavren::verify(const QString& text)
{
    return tavren::checkXml(text, INT_MAX).result == tavren::XmlCheck::WellFormed;
}

QVariant Tavren::parse(const QString& text)
{
    const tavren::XmlCheck check = tavren::checkXml(text, tavren::maxConvertibleDepth);
    if (check.result != tavren::XmlCheck::WellFormed)
        return QVariant();

    // Each stage's input goes as soon as the next stage has read it, which keeps the peak low.
    QJsonDocument document;
    {
        std::string json;
        {
            QByteArray utf8 = text.toUtf8();
            // The converting parser reads a document type declaration by rules of its own and
            // can end it elsewhere than Qt's reader did. Only the prolog, which leaves nothing
            // in the tree, lies up to the declaration's end, so it is blanked out and the
            // parser meets exactly the markup that the check read.
            const qsizetype prologSize = utf8Size(QStringView(text).first(check.doctypeEnd));
            std::memset(utf8.data(), ' ', std::size_t(prologSize));
            json = tavren::translateDocument(utf8.data());
        }
        // Longer than Qt's JSON reader takes: no tree can come of it.
        if (json.empty())
            return QVariant();
        // The JSON text holds no zero byte; the reader copies what it keeps.
        document = QJsonDocument::fromJson(
            QByteArray::fromRawData(json.data(), qsizetype(json.size())));
    }
    return document.toVariant();
}
