// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "conversion/item_conversion.h"

#include "conversion/batch_conversion.h"
#include "conversion/leading_marks.h"
#include "conversion/refusal.h"

#include <checked_translation.h>
#include <qt_json_writer.h>
#include <tavren.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QVariantMap>

#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

ItemResult failure(const ItemJob& job, const QString& message)
{
    return { NotConverted, QByteArray(),
        QStringLiteral("%1: error: %2").arg(job.position, message) };
}

// The item's line written straight from the translation of its checked document; empty where
// the writer is unsure of the bytes or parse would refuse the translation for its depth.
QByteArray writeDirectly(const ItemJob& job, const QString& document, const tavren::XmlCheck& check)
{
    std::vector<std::string> names;
    names.reserve(std::size_t(job.names.size()));
    for (const QString& name : job.names)
        names.push_back(name.toStdString());
    const std::string json = tavren::translateCheckedXml(document, check);
    std::string line;
    if (tavren::writeQtJsonItem(json, names, line) != tavren::QtJsonWriting::Written)
        return QByteArray();
    line += '\n';
    return QByteArray(line.data(), qsizetype(line.size()));
}

// The item's line by parse and Qt's JSON classes, for what the direct writer leaves.
ItemResult convertByParse(const ItemJob& job, const QString& document)
{
    QVariant tree;
    try {
        tree = Tavren().parse(document);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        return failure(
            job, QStringLiteral("cannot convert: %1").arg(QString::fromUtf8(error.what())));
    }
    if (!tree.isValid())
        return failure(job, describeRefusal(document).message);

    // Each ancestor holds one element, the next name down, beside its own attributes.
    QVariant value = std::move(tree);
    for (const QString& name : job.names)
        value = value.toMap().value(name);
    const QVariantMap item { { job.names.constLast(), std::move(value) } };
    QByteArray line
        = withEscapedLeadingMarks(QJsonDocument::fromVariant(item).toJson(QJsonDocument::Compact));
    line += '\n';
    return { Converted, std::move(line), QString() };
}

ItemResult convertOrThrow(const ItemJob& job)
{
    QString document;
    document.reserve(job.head.size() + job.item.size + job.tail.size());
    document += job.head;
    job.item.appendTo(document);
    document += job.tail;

    const tavren::XmlCheck check = tavren::checkXml(document, tavren::maxConvertibleDepth);
    if (check.result != tavren::XmlCheck::WellFormed)
        return failure(job, describeRefusal(document).message);
    try {
        QByteArray line = writeDirectly(job, document, check);
        if (!line.isEmpty())
            return { Converted, std::move(line), QString() };
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        return failure(
            job, QStringLiteral("cannot convert: %1").arg(QString::fromUtf8(error.what())));
    }
    return convertByParse(job, document);
}

} // namespace

ItemResult convertItem(const ItemJob& job)
{
    if (job.batch)
        return convertBatch(*job.batch);
    try {
        return convertOrThrow(job);
    } catch (const std::bad_alloc&) {
        // A limit of the machine, not a fault of the document.
        return { CannotRun, QByteArray(),
            QStringLiteral("%1: error: not enough memory to convert the item").arg(job.position) };
    }
}
