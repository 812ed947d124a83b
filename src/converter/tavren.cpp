// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "tavren.h"

#include "checked_translation.h"

#include <QtCore/QJsonDocument>

#include <climits>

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
        tavren::JsonBuffer json;
        // Longer than Qt's JSON reader takes: no tree can come of it.
        if (!tavren::translateCheckedXml(text, check, json))
            return QVariant();
        // The JSON text holds no zero byte; the reader copies what it keeps.
        document = QJsonDocument::fromJson(
            QByteArray::fromRawData(json.GetString(), qsizetype(json.GetSize())));
    }
    return document.toVariant();
}
