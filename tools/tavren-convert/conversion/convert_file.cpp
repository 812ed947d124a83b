// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "conversion/convert_file.h"

#include "conversion/leading_marks.h"
#include "conversion/refusal.h"
#include "reading/xml_decoding.h"

#include <checked_translation.h>
#include <qt_json_item_translator.h>
#include <qt_json_writer.h>
#include <tavren.h>

#include <QtCore/QFile>

#include <exception>
#include <new>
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

Conversion refusedTranslation(const QString& source, TranslationLimit limit)
{
    return failure(NotConverted,
        QStringLiteral("%1: error: %2").arg(source, translationRefusal(limit).message));
}

// Writes what Qt's JSON classes write of parse's tree, from the translation's JSON text and
// with no Qt: in Qt's member order and escaping. Where the writer does not promise
// Qt's bytes (qt_json_writer.h says where), parse's own last stages take over on the same text,
// Qt's JSON reader and its tree, so that bytes and refusals stay those of parse.
Conversion writeTranslation(const QString& source, std::string json,
    QJsonDocument::JsonFormat format, const tavren::ListedNames* listed)
{
    // The translation gives nothing for a text longer than Qt's JSON reader takes.
    if (json.empty())
        return refusedTranslation(source, TranslationLimit::Size);
    std::string written;
    const tavren::JsonLayout layout = format == QJsonDocument::Indented
        ? tavren::JsonLayout::Indented
        : tavren::JsonLayout::Compact;
    switch (tavren::writeQtJsonDocument(json, layout, written, listed)) {
    case tavren::QtJsonWriting::Written:
        std::string().swap(json);
        return converted(QByteArray(written.data(), qsizetype(written.size())));
    case tavren::QtJsonWriting::TooDeep:
        return refusedTranslation(source, TranslationLimit::Depth);
    case tavren::QtJsonWriting::Unsure:
        break;
    }
    std::string().swap(written);
    QVariant tree;
    {
        const QJsonDocument document
            = QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), qsizetype(json.size())));
        std::string().swap(json);
        tree = document.toVariant();
    }
    if (!tree.isValid())
        return refusedTranslation(source, TranslationLimit::Depth);
    QByteArray qtJson = withEscapedLeadingMarks(QJsonDocument::fromVariant(tree).toJson(format));
    if (!listed || listed->empty())
        return converted(std::move(qtJson));
    // The lists are the writer's, from Qt's bytes, whose depth it counts with them.
    tree = QVariant();
    switch (tavren::writeQtJsonDocument(qtJson.toStdString(), layout, written, listed)) {
    case tavren::QtJsonWriting::Written:
        return converted(QByteArray(written.data(), qsizetype(written.size())));
    case tavren::QtJsonWriting::TooDeep:
        return refusedTranslation(source, TranslationLimit::Depth);
    case tavren::QtJsonWriting::Unsure:
        break;
    }
    return failure(NotConverted,
        QStringLiteral("%1: error: cannot convert: its members could not be written as lists")
            .arg(source));
}

} // namespace

Conversion convertFile(
    const QString& path, QJsonDocument::JsonFormat format, const tavren::ListedNames& listed)
{
    const bool fromStdin = path == QLatin1String("-");
    const QString source = fromStdin ? QStringLiteral("<stdin>") : path;
    DecodedXml decoded;
    {
        QFile input;
        const bool opened = fromStdin ? input.open(stdin, QIODevice::ReadOnly)
                                      : (input.setFileName(path), input.open(QIODevice::ReadOnly));
        // A file as it is when opened, as the other routes read it; a pipe to its end.
        const QByteArray bytes = !opened ? QByteArray()
            : input.isSequential()       ? input.readAll()
                                         : input.read(input.size());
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

    // parse's check and translation, then the direct writer in place of its Qt round trip.
    const tavren::XmlCheck check = tavren::checkXml(decoded.text, tavren::maxConvertibleDepth);
    if (check.result != tavren::XmlCheck::WellFormed)
        return refused(source, decoded.text);
    try {
        // The text comes of the translation in Qt's order at once; what that cannot promise,
        // the translation read again tells, from a copy of the text, which the parser
        // overwrites.
        QByteArray utf8 = tavren::checkedUtf8(decoded.text, check);
        decoded.text = QString();
        QByteArray spare(utf8.constData(), utf8.size());
        tavren::QtJsonItemTranslator translator(&listed);
        if (translator.translateDocument(utf8.data(), std::size_t(utf8.size()),
                tavren::maxJsonTextSize,
                format == QJsonDocument::Indented ? tavren::JsonLayout::Indented
                                                  : tavren::JsonLayout::Compact)
            == tavren::QtJsonWriting::Written) {
            utf8 = QByteArray();
            spare = QByteArray();
            const std::string_view written = translator.written();
            return converted(QByteArray(written.data(), qsizetype(written.size())));
        }
        utf8 = QByteArray();
        return writeTranslation(source, tavren::translateDocument(spare.data()), format, &listed);
    } catch (const std::bad_alloc&) {
        throw; // the caller's to report: not a fault of the document
    } catch (const std::exception& error) {
        return translationFailure(source, error);
    }
}
