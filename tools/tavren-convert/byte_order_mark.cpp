// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "byte_order_mark.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>

namespace {

// The encoding that the declaration at the start of `text` names, as written; empty without one.
QString declaredEncoding(const QString& text)
{
    const QRegularExpression declaration(
        QStringLiteral(R"(^<\?xml[ \t\r\n][^?]*?encoding[ \t\r\n]*=[ \t\r\n]*(["'])(.*?)\1)"));
    return declaration.match(text).captured(2);
}

// The document's start, decoded a little at a time up to the end of its declaration.
QString declarationText(QByteArrayView markEncoding, QByteArrayView afterMark)
{
    constexpr qsizetype chunk = 256;
    const QString opening = QStringLiteral("<?xml");
    // A second mark stays a character, so that it is no declaration.
    QStringDecoder decoder(
        markEncoding.toByteArray().constData(), QStringDecoder::Flag::ConvertInitialBom);
    QString text;
    for (qsizetype at = 0; at < afterMark.size(); at += chunk) {
        text += decoder(afterMark.sliced(at, qMin(chunk, afterMark.size() - at)));
        const bool mayBeDeclaration = text.size() < opening.size()
            ? QStringView(opening).startsWith(text)
            : text.startsWith(opening);
        if (!mayBeDeclaration || text.contains(QLatin1String("?>")))
            break;
    }
    return text;
}

} // namespace

QString byteOrderMarkContradiction(QByteArrayView markEncoding, QByteArrayView afterMark)
{
    const bool utf8 = markEncoding == "UTF-8";
    if (!utf8 && !markEncoding.startsWith("UTF-16"))
        return QString();
    const QString declared = declaredEncoding(declarationText(markEncoding, afterMark));
    if (declared.isEmpty())
        return QString();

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
