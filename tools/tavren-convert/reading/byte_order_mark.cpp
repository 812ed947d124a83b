// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "reading/byte_order_mark.h"

#include <QtCore/QStringConverter>

QString byteOrderMarkContradiction(QByteArrayView markEncoding, QByteArrayView declaredName)
{
    const bool utf8 = markEncoding == "UTF-8";
    if ((!utf8 && !markEncoding.startsWith("UTF-16")) || declaredName.isEmpty())
        return QString();
    const QString declared = QString::fromLatin1(declaredName);

    // Names as Qt knows them ("utf8" is UTF-8); UCS-2 is written in UTF-16's units.
    const auto named = QStringConverter::encodingForName(declared.toLatin1().constData());
    const auto markNamed
        = QStringConverter::encodingForName(markEncoding.toByteArray().constData());
    const bool ucs2 = declared.compare(QLatin1String("ISO-10646-UCS-2"), Qt::CaseInsensitive) == 0;
    const bool agrees = utf8 ? named == QStringConverter::Utf8
                             : (named == QStringConverter::Utf16 || named == markNamed || ucs2);
    if (agrees)
        return QString();
    // A UTF-16 mark is named with its byte order only where the declaration names the other.
    QString mark = QString::fromLatin1(utf8 ? "UTF-8" : "UTF-16");
    if (!utf8 && declared.startsWith(QLatin1String("UTF-16"), Qt::CaseInsensitive))
        mark = QString::fromLatin1(markEncoding);
    return QStringLiteral("the byte order mark says %1 but the declaration says %2")
        .arg(mark, declared);
}
