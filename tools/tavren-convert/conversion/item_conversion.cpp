// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "conversion/item_conversion.h"

#include "conversion/refusal.h"

#include <tavren.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QVariantMap>

#include <exception>
#include <new>

namespace {

ItemResult failure(const ItemJob& job, const QString& message)
{
    return { NotConverted, QByteArray(),
        QStringLiteral("%1: error: %2").arg(job.position, message) };
}

ItemResult convertOrThrow(const ItemJob& job)
{
    QString document;
    document.reserve(job.head.size() + job.item.size + job.tail.size());
    document += job.head;
    job.item.appendTo(document);
    document += job.tail;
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
    QByteArray line = QJsonDocument::fromVariant(item).toJson(QJsonDocument::Compact);
    line += '\n';
    return { Converted, std::move(line), QString() };
}

} // namespace

ItemResult convertItem(const ItemJob& job)
{
    try {
        return convertOrThrow(job);
    } catch (const std::bad_alloc&) {
        // A limit of the machine, not a fault of the document.
        return { CannotRun, QByteArray(),
            QStringLiteral("%1: error: not enough memory to convert the item").arg(job.position) };
    }
}
