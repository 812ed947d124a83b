// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "convert_file.h"

#include "xml_decoding.h"

#include <tavren.h>

#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>

#include <exception>

namespace {

Conversion failure(ExitStatus status, const QString& error)
{
    return { status, QByteArray(), error };
}

// parse keeps no reason for a refusal, so a refused text is read once more to say why and where:
// Qt's message and position when Qt's reader refuses it, else what verify refuses beyond that,
// else the one limit that a well-formed document can pass.
QString describeRefusal(const QString& text, const QString& source)
{
    QXmlStreamReader reader(text);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError()) {
        return QStringLiteral("%1:%2:%3: error: %4")
            .arg(source, QString::number(reader.lineNumber()),
                QString::number(reader.columnNumber()), reader.errorString());
    }
    if (!Tavren().verify(text)) {
        // Older Qt versions' readers let these pass.
        return QStringLiteral("%1: error: not well-formed: a document type declaration out of "
                              "place, or a character that XML does not allow")
            .arg(source);
    }
    // Elements nest too deep, or lists add levels past what Qt's JSON reader takes.
    return QStringLiteral("%1: error: cannot convert: nested deeper than a value tree can hold")
        .arg(source);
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
    } catch (const std::exception& error) {
        return failure(NotConverted,
            QStringLiteral("%1: error: cannot convert: %2")
                .arg(source, QString::fromUtf8(error.what())));
    }
    if (!tree.isValid())
        return failure(NotConverted, describeRefusal(decoded.text, source));

    QByteArray json = QJsonDocument::fromVariant(tree).toJson(format);
    if (!json.endsWith('\n'))
        json += '\n';
    return { Converted, std::move(json), QString() };
}
