// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "conversion/convert_file.h"

#include "conversion/refusal.h"
#include "reading/xml_decoding.h"

#include <checked_translation.h>
#include <qt_json_writer.h>
#include <tavren.h>

#include <QtCore/QFile>

#include <exception>
#include <string>

namespace {

Conversion failure(ExitStatus status, const QString& error)
{
    return { status, QByteArray(), error };
}

Conversion translationFailure(const QString& source, const std::exception& error)
{
    return failure(NotConverted,
        QStringLiteral("%1: error: cannot convert: %2")
            .arg(source, QString::fromUtf8(error.what())));
}

Conversion refused(const QString& source, const QString& text)
{
    const Refusal refusal = describeRefusal(text);
    return failure(NotConverted,
        refusal.positioned ? QStringLiteral("%1:%2:%3: error: %4")
                                 .arg(source, QString::number(refusal.line),
                                     QString::number(refusal.column), refusal.message)
                           : QStringLiteral("%1: error: %2").arg(source, refusal.message));
}

Conversion converted(QByteArray json)
{
    if (!json.endsWith('\n'))
        json += '\n';
    return { Converted, std::move(json), QString() };
}

// The JSON text written straight from the translation, with parse's check and translation and
// without its round trip through Qt's JSON classes. Empty where the writer is unsure of the
// bytes, or parse would refuse the translation for its depth: the caller then takes parse's
// route, the only one that keeps both outcomes what they were.
QByteArray writeDirectly(
    const QString& text, const tavren::XmlCheck& check, QJsonDocument::JsonFormat format)
{
    std::string written;
    {
        std::string json = tavren::translateCheckedXml(text, check);
        const tavren::JsonLayout layout = format == QJsonDocument::Indented
            ? tavren::JsonLayout::Indented
            : tavren::JsonLayout::Compact;
        if (tavren::writeQtJsonDocument(json.data(), layout, written)
            != tavren::QtJsonWriting::Written)
            return QByteArray();
    }
    return QByteArray(written.data(), qsizetype(written.size()));
}

} // namespace

Conversion convertFile(const QString& path, QJsonDocument::JsonFormat format)
{
    const bool fromStdin = path == QLatin1String("-");
    const QString source = fromStdin ? QStringLiteral("<stdin>") : path;
    DecodedXml decoded;
    {
        QFile input;
        const bool opened = fromStdin ? input.open(stdin, QIODevice::ReadOnly)
                                      : (input.setFileName(path), input.open(QIODevice::ReadOnly));
        const QByteArray bytes = opened ? input.readAll() : QByteArray();
        if (!opened || input.error() != QFileDevice::NoError) {
            return failure(CannotRun,
                QStringLiteral("tavren-convert: cannot read %1: %2")
                    .arg(source, input.errorString()));
        }
        // The bytes go before parse begins, which keeps the peak lower.
        decoded = decodeXml(bytes);
    }
    if (!decoded.error.isEmpty())
        return failure(NotConverted, QStringLiteral("%1: error: %2").arg(source, decoded.error));

    const tavren::XmlCheck check = tavren::checkXml(decoded.text, tavren::maxConvertibleDepth);
    if (check.result != tavren::XmlCheck::WellFormed)
        return refused(source, decoded.text);
    try {
        QByteArray json = writeDirectly(decoded.text, check, format);
        if (!json.isEmpty())
            return converted(std::move(json));
    } catch (const std::exception& error) {
        return translationFailure(source, error);
    }

    QVariant tree;
    try {
        tree = Tavren().parse(decoded.text);
    } catch (const std::exception& error) {
        return translationFailure(source, error);
    }
    if (!tree.isValid())
        return refused(source, decoded.text);
    return converted(QJsonDocument::fromVariant(tree).toJson(format));
}
