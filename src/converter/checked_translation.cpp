// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "checked_translation.h"

#include "../translation/translation.h"

#include <QtCore/QByteArray>

#include <cstring>

namespace tavren {

qsizetype utf8Size(QStringView text)
{
    qsizetype size = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        size += unit < 0x80 ? 1 : unit < 0x800 || QChar::isSurrogate(unit) ? 2 : 3;
    }
    return size;
}

namespace {

    // The converting parser reads a document type declaration by rules of its own and can end
    // it elsewhere than Qt's reader did. Only the prolog, which leaves nothing in the tree, lies
    // up to the declaration's end, so it is blanked out and the parser meets exactly the markup
    // that the check read.
    void blankProlog(QByteArray& utf8, QStringView text, const XmlCheck& check)
    {
        std::memset(utf8.data(), ' ', std::size_t(utf8Size(text.first(check.doctypeEnd))));
    }

} // namespace

QByteArray checkedUtf8(QStringView text, const XmlCheck& check)
{
    QByteArray utf8 = text.toUtf8();
    blankProlog(utf8, text, check);
    return utf8;
}

std::string translateCheckedXml(QString text, const XmlCheck& check)
{
    QByteArray utf8 = checkedUtf8(text, check);
    text = QString();
    return translateDocument(utf8.data());
}

bool translateCheckedXml(const QString& text, const XmlCheck& check, JsonBuffer& json)
{
    QByteArray utf8 = checkedUtf8(text, check);
    return translateDocumentInto(utf8.data(), std::size_t(utf8.size()), json);
}

std::string translateCheckedUtf8(char* utf8, std::size_t prologSize)
{
    std::memset(utf8, ' ', prologSize);
    return translateDocument(utf8);
}

} // namespace tavren
