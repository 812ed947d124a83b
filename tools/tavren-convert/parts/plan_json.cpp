// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "parts/plan_json.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

// What a reader of a plan checks first, so that a plan of another layout is refused.
constexpr int planFormat = 1;

QJsonArray spanJson(const ByteSpan& span) { return { double(span.begin), double(span.end) }; }

// Offsets are whole numbers that a double holds exactly up to 2^53.
bool wholeNumber(const QJsonValue& value, qint64& number)
{
    constexpr double largestExact = 9007199254740992.0;
    if (!value.isDouble())
        return false;
    const double read = value.toDouble();
    if (read < 0 || read > largestExact || read != qint64(read))
        return false;
    number = qint64(read);
    return true;
}

bool spanOf(const QJsonValue& value, ByteSpan& span)
{
    const QJsonArray pair = value.toArray();
    return value.isArray() && pair.size() == 2 && wholeNumber(pair[0], span.begin)
        && wholeNumber(pair[1], span.end) && span.begin <= span.end;
}

} // namespace

QByteArray planJson(const WrittenPlan& written)
{
    const PartPlan& plan = written.plan;
    QJsonArray parts;
    for (const PlannedPart& part : plan.parts) {
        QJsonArray ancestors;
        for (const ByteSpan& ancestor : part.ancestors)
            ancestors.append(spanJson(ancestor));
        parts.append(QJsonObject {
            { QStringLiteral("bytes"), spanJson({ part.begin, part.end }) },
            { QStringLiteral("line"), double(part.start.line) },
            { QStringLiteral("column"), double(part.start.column) },
            { QStringLiteral("ancestors"), ancestors },
            { QStringLiteral("open_at_end"), QJsonArray::fromStringList(part.openAtEnd) },
        });
    }
    QJsonObject object {
        { QStringLiteral("format"), planFormat },
        { QStringLiteral("file"),
            QJsonObject {
                { QStringLiteral("size"), double(plan.file.size) },
                { QStringLiteral("modified_seconds"), double(plan.file.modifiedSeconds) },
                { QStringLiteral("modified_nanoseconds"), double(plan.file.modifiedNanoseconds) },
            } },
        { QStringLiteral("selection"),
            QJsonObject { { written.selectionOption, written.selectionValue } } },
        { QStringLiteral("cut"), plan.cut },
        { QStringLiteral("byte_order_mark"), double(plan.markSize) },
        { QStringLiteral("declaration"), spanJson(plan.declaration) },
        { QStringLiteral("doctype"), spanJson(plan.doctype) },
        { QStringLiteral("parts"), parts },
    };
    // Only where given, so that a plan without lists reads as before.
    if (!written.listed.isEmpty())
        object.insert(QStringLiteral("list"), QJsonArray::fromStringList(written.listed));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<WrittenPlan> readPlanJson(const QByteArray& json, QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    const QJsonObject object = document.object();
    WrittenPlan written;
    PartPlan& plan = written.plan;
    const QJsonObject file = object.value(QStringLiteral("file")).toObject();
    const QJsonObject selection = object.value(QStringLiteral("selection")).toObject();
    const QJsonArray parts = object.value(QStringLiteral("parts")).toArray();
    const bool read = document.isObject() && object.value(QStringLiteral("format")) == planFormat
        && wholeNumber(file.value(QStringLiteral("size")), plan.file.size)
        && wholeNumber(file.value(QStringLiteral("modified_seconds")), plan.file.modifiedSeconds)
        && wholeNumber(
            file.value(QStringLiteral("modified_nanoseconds")), plan.file.modifiedNanoseconds)
        && selection.size() == 1 && selection.begin().value().isString()
        && object.value(QStringLiteral("cut")).isBool()
        && wholeNumber(object.value(QStringLiteral("byte_order_mark")), plan.markSize)
        && spanOf(object.value(QStringLiteral("declaration")), plan.declaration)
        && spanOf(object.value(QStringLiteral("doctype")), plan.doctype) && !parts.isEmpty()
        && parts.size() <= maxPlannedParts;
    if (!read) {
        error = QStringLiteral("not a plan that --plan wrote");
        return std::nullopt;
    }
    // Absent where --list was not given; else the names, each an element's.
    const QJsonValue list = object.value(QStringLiteral("list"));
    bool listRead = list.isUndefined() || (list.isArray() && !list.toArray().isEmpty());
    for (const QJsonValue& name : list.toArray()) {
        listRead = listRead && name.isString() && isXmlName(name.toString());
        written.listed.append(name.toString());
    }
    if (!listRead) {
        error = QStringLiteral("not a plan that --plan wrote");
        return std::nullopt;
    }
    written.selectionOption = selection.begin().key();
    written.selectionValue = selection.begin().value().toString();
    plan.cut = object.value(QStringLiteral("cut")).toBool();
    qint64 previousEnd = 0;
    for (const QJsonValue& value : parts) {
        const QJsonObject entry = value.toObject();
        PlannedPart part;
        ByteSpan bytes;
        bool fine = spanOf(entry.value(QStringLiteral("bytes")), bytes)
            && bytes.begin == previousEnd && bytes.end <= plan.file.size
            && wholeNumber(entry.value(QStringLiteral("line")), part.start.line)
            && wholeNumber(entry.value(QStringLiteral("column")), part.start.column)
            && entry.value(QStringLiteral("ancestors")).isArray()
            && entry.value(QStringLiteral("open_at_end")).isArray();
        for (const QJsonValue& ancestor : entry.value(QStringLiteral("ancestors")).toArray()) {
            ByteSpan span;
            fine = fine && spanOf(ancestor, span) && span.end <= plan.file.size;
            part.ancestors.push_back(span);
        }
        for (const QJsonValue& name : entry.value(QStringLiteral("open_at_end")).toArray()) {
            fine = fine && name.isString() && isXmlName(name.toString());
            part.openAtEnd.append(name.toString());
        }
        if (!fine) {
            error = QStringLiteral("not a plan that --plan wrote");
            return std::nullopt;
        }
        part.begin = bytes.begin;
        part.end = bytes.end;
        previousEnd = bytes.end;
        plan.parts.push_back(std::move(part));
    }
    if (previousEnd != plan.file.size) {
        error = QStringLiteral("not a plan that --plan wrote");
        return std::nullopt;
    }
    return written;
}
