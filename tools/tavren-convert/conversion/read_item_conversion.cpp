// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "conversion/read_item_conversion.h"

#include "conversion/leading_marks.h"
#include "conversion/refusal.h"

#include <checked_translation.h>
#include <qt_json_writer.h>
#include <translation.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QVariantMap>

#include <algorithm>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

ItemResult failure(const QString& position, const QString& message)
{
    // One arg call fills both places at once, so a percent sign and digit within the position or
    // the message is left as text.
    return { NotConverted, QByteArray(), QStringLiteral("%1: error: %2").arg(position, message),
        0 };
}

// The item's ancestors, the root first.
std::vector<const BatchAncestor*> ancestorsOf(const BatchAncestor* parent)
{
    // The pointers are borrowed from the parent chain, so the batch must outlive the list. A null
    // parent gives an empty list.
    std::vector<const BatchAncestor*> ancestors;
    for (const BatchAncestor* ancestor = parent; ancestor; ancestor = ancestor->parent.get())
        ancestors.push_back(ancestor);
    std::reverse(ancestors.begin(), ancestors.end());
    return ancestors;
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The item's line from the small document's translation, `json`, by Qt's JSON classes as parse
// reads it, for what the direct writer leaves.
ItemResult convertByQtJson(const std::vector<const BatchAncestor*>& ancestors, const QString& name,
    const std::string& json, const QString& document, const QString& position,
    const tavren::ListedNames* listed)
{
    // Null where the translation is longer than Qt's JSON reader takes, which parse refuses.
    QVariant tree
        = QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), qsizetype(json.size())))
              .toVariant();
    if (!tree.isValid())
        return failure(position, describeRefusal(document).message);

    // Each ancestor holds one element, the next name down, beside its own attributes.
    QVariant value = std::move(tree);
    // With ancestors a and b and the item c, the loop steps from the tree into a, then into b, and
    // the lookup after it takes c.
    for (const BatchAncestor* ancestor : ancestors)
        value = value.toMap().value(fromUtf8(ancestor->name));
    value = value.toMap().value(name);
    // The value goes back under its own name, so the line is an object with the item as its one
    // member, without the ancestors.
    const QVariantMap item { { name, std::move(value) } };
    QByteArray line
        = withEscapedLeadingMarks(QJsonDocument::fromVariant(item).toJson(QJsonDocument::Compact));
    if (listed && !listed->empty()) {
        // The lists are the writer's, from Qt's bytes, whose depth it counts with them.
        std::string written;
        // The line no longer shows the levels above the item, so their number is passed beside it:
        // 2 for ancestors a and b.
        switch (tavren::writeQtJsonItemUnder(
            line.toStdString(), name.toStdString(), int(ancestors.size()), written, listed)) {
        case tavren::QtJsonWriting::Written:
            line = QByteArray(written.data(), qsizetype(written.size()));
            break;
        case tavren::QtJsonWriting::TooDeep:
            return failure(position, translationRefusal(TranslationLimit::Depth).message);
        case tavren::QtJsonWriting::Unsure:
            return failure(position,
                QStringLiteral("cannot convert: its members could not be written as lists"));
        }
    }
    // Compact JSON holds no line breaks of its own, so this one ends the item's line.
    line += '\n';
    return { Converted, std::move(line), QString() };
}

} // namespace

// Builds the small document, checks it, translates it and tries the direct writer on the
// translation. When that writer does not report Written, the same translation goes through
// convertByQtJson instead.
ItemResult convertInSmallDocument(
    const ItemBatch& batch, const BatchItem& item, const QString& position)
{
    const std::vector<const BatchAncestor*> ancestors
        = ancestorsOf(batch.parents[item.parent].get());
    std::string text;
    text.reserve(batch.doctype.size() + (ancestors.empty() ? 0 : ancestors.back()->wrappingSize)
        + (item.end - item.begin));
    // The DOCTYPE has to stand before the root's start tag, and the ancestors' tags follow from
    // the root inwards, so that the item lands at its own depth.
    text += batch.doctype;
    for (const BatchAncestor* ancestor : ancestors)
        text += ancestor->checked;
    text += batch.text.substr(item.begin, item.end - item.begin);
    // End tags close the innermost ancestor first: for a holding b, b is closed and then a.
    for (auto ancestor = ancestors.rbegin(); ancestor != ancestors.rend(); ++ancestor) {
        text += "</";
        text += (*ancestor)->name;
        text += '>';
    }
    const QString document = fromUtf8(text);
    text = std::string();

    const tavren::XmlCheck check = tavren::checkXml(document, tavren::maxConvertibleDepth);
    // The check gives no message of its own here, so describeRefusal reads the document again to
    // find one.
    if (check.result != tavren::XmlCheck::WellFormed)
        return failure(position, describeRefusal(document).message);
    std::vector<std::string> names;
    for (const BatchAncestor* ancestor : ancestors)
        names.emplace_back(ancestor->name);
    // One byte past the item's start skips the opening angle bracket: an item at 10 with a name of
    // 3 bytes has its name at 11 to 13. It goes last, so names is the path from the root to the
    // item.
    names.emplace_back(batch.text.substr(item.begin + 1, item.nameSize));
    // Declared outside the try block because the fallback at the end still needs the translation.
    std::string json;
    try {
        // Straight from the translation of the checked document, where the writer is sure.
        json = tavren::translateCheckedXml(document, check);
        std::string line;
        if (tavren::writeQtJsonItem(json, names, line, batch.listed)
            == tavren::QtJsonWriting::Written) {
            line += '\n';
            return { Converted, QByteArray(line.data(), qsizetype(line.size())), QString() };
        }
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so this handler must come first; otherwise
        // running out of memory would be reported as an error of the item and not reach the
        // caller.
        throw;
    } catch (const std::exception& error) {
        return failure(
            position, QStringLiteral("cannot convert: %1").arg(QString::fromUtf8(error.what())));
    }
    // names.back() is the item's own name, appended after its ancestors'.
    return convertByQtJson(
        ancestors, fromUtf8(names.back()), json, document, position, batch.listed);
}
