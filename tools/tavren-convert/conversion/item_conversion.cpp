// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "conversion/item_conversion.h"

#include "conversion/batch_conversion.h"
#include "conversion/document_conversion.h"
#include "conversion/leading_marks.h"
#include "conversion/refusal.h"

#include <checked_translation.h>
#include <qt_json_writer.h>
#include <tavren.h>
#include <translation.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QVariantMap>

#include <algorithm>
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

// The item's ancestors, the root first.
std::vector<const ItemAncestor*> ancestorsOf(const ItemJob& job)
{
    std::vector<const ItemAncestor*> ancestors;
    for (const ItemAncestor* ancestor = job.parent.get(); ancestor;
         ancestor = ancestor->parent.get())
        ancestors.push_back(ancestor);
    std::reverse(ancestors.begin(), ancestors.end());
    return ancestors;
}

// The qualified names from the root down to the item.
std::vector<std::string> namesOf(const ItemJob& job)
{
    std::vector<std::string> names;
    for (const ItemAncestor* ancestor : ancestorsOf(job))
        names.push_back(ancestor->name.toStdString());
    names.push_back(job.name.toStdString());
    return names;
}

void appendEndTags(QString& text, const std::vector<const ItemAncestor*>& ancestors)
{
    for (auto ancestor = ancestors.rbegin(); ancestor != ancestors.rend(); ++ancestor)
        text += QLatin1String("</") + (*ancestor)->name + QLatin1Char('>');
}

// The item's line translated from the item alone, for an item that the reader's reading has
// checked: its ancestors hold nothing of its value, and the writer counts their levels. Empty
// where the converting parser refuses the item or the writer is unsure, which the small document
// then answers.
QByteArray writeFromReading(const ItemJob& job)
{
    QString item;
    item.reserve(job.item.size);
    job.item.appendTo(item);
    QByteArray utf8 = item.toUtf8();
    item = QString();
    // The small document's JSON text holds the ancestors' names too, within its limit.
    const qsizetype wrapping = job.parent ? job.parent->namedSize : 0;
    std::string json;
    try {
        json = tavren::translateDocument(
            utf8.data(), tavren::maxJsonTextSize - std::size_t(wrapping));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return QByteArray();
    }
    utf8 = QByteArray();
    std::string line;
    if (tavren::writeQtJsonItemUnder(
            json, job.name.toStdString(), job.parent ? job.parent->depth : 0, line)
        != tavren::QtJsonWriting::Written)
        return QByteArray();
    line += '\n';
    return QByteArray(line.data(), qsizetype(line.size()));
}

// The item's line written straight from the translation of its checked document; empty where
// the writer is unsure of the bytes or parse would refuse the translation for its depth.
QByteArray writeDirectly(const ItemJob& job, const QString& document, const tavren::XmlCheck& check)
{
    const std::string json = tavren::translateCheckedXml(document, check);
    std::string line;
    if (tavren::writeQtJsonItem(json, namesOf(job), line) != tavren::QtJsonWriting::Written)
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
    for (const ItemAncestor* ancestor : ancestorsOf(job))
        value = value.toMap().value(ancestor->name);
    value = value.toMap().value(job.name);
    const QVariantMap item { { job.name, std::move(value) } };
    QByteArray line
        = withEscapedLeadingMarks(QJsonDocument::fromVariant(item).toJson(QJsonDocument::Compact));
    line += '\n';
    return { Converted, std::move(line), QString() };
}

ItemResult convertOrThrow(const ItemJob& job)
{
    if (job.checkedByReader) {
        QByteArray line = writeFromReading(job);
        if (!line.isEmpty())
            return { Converted, std::move(line), QString() };
    }

    const std::vector<const ItemAncestor*> ancestors = ancestorsOf(job);
    QString document;
    qsizetype size = job.doctype.size() + job.item.size;
    for (const ItemAncestor* ancestor : ancestors)
        size += ancestor->tag.size() + ancestor->name.size() + 3;
    document.reserve(size);
    document += job.doctype;
    for (const ItemAncestor* ancestor : ancestors)
        document += ancestor->tag;
    job.item.appendTo(document);
    appendEndTags(document, ancestors);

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
    if (!job.file.isEmpty()) {
        Conversion conversion = convertDocument(job.file, job.format);
        return { conversion.status, std::move(conversion.json), std::move(conversion.error) };
    }
    try {
        return convertOrThrow(job);
    } catch (const std::bad_alloc&) {
        // A limit of the machine, not a fault of the document.
        return { CannotRun, QByteArray(),
            QStringLiteral("%1: error: not enough memory to convert the item").arg(job.position) };
    }
}
