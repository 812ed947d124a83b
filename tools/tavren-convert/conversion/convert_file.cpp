// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "conversion/convert_file.h"

#include "conversion/refusal.h"
#include "reading/xml_decoding.h"

#include <tavren.h>

#include <QtCore/QFile>

#include <exception>
#include <new>

namespace {

Conversion failure(ExitStatus status, const QString& error)
{
    return { status, QByteArray(), error };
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

    QVariant tree;
    try {
        tree = Tavren().parse(decoded.text);
    } catch (const std::bad_alloc&) {
        throw; // the caller's to report: not a fault of the document
    } catch (const std::exception& error) {
        return failure(NotConverted,
            QStringLiteral("%1: error: cannot convert: %2")
                .arg(source, QString::fromUtf8(error.what())));
    }
    if (!tree.isValid()) {
        const Refusal refusal = describeRefusal(decoded.text);
        return failure(NotConverted,
            refusal.positioned ? QStringLiteral("%1:%2:%3: error: %4")
                                     .arg(source, QString::number(refusal.line),
                                         QString::number(refusal.column), refusal.message)
                               : QStringLiteral("%1: error: %2").arg(source, refusal.message));
    }

    QByteArray json = QJsonDocument::fromVariant(tree).toJson(format);
    if (!json.endsWith('\n'))
        json += '\n';
    return { Converted, std::move(json), QString() };
}
