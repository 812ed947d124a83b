// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "conversion/batch_conversion.h"

#include "reading/xml_decoding.h"

#include <qt_json_writer.h>
#include <translation.h>
#include <xml_check.h>

#include <QtCore/QStringDecoder>

namespace {

std::string_view itemText(const ItemBatch& batch, const BatchItem& item)
{
    return batch.text.substr(item.begin, item.end - item.begin);
}

// Whether the batch's text is UTF-8 and passes the check of a whole document.
bool checked(const ItemBatch& batch)
{
    const ItemWrapping& wrapping = *batch.wrapping;
    std::string text;
    std::size_t size = batch.declaration.size() + batch.doctype.size() + wrapping.checked.size()
        + wrapping.closing.size();
    for (const BatchItem& item : batch.items)
        size += item.end - item.begin;
    text.reserve(size);
    text += batch.declaration;
    text += batch.doctype;
    text += wrapping.checked;
    for (const BatchItem& item : batch.items)
        text += itemText(batch, item);
    text += wrapping.closing;

    // The serial reading decodes with the same flags, so both refuse the same bytes.
    QStringDecoder decoder(QStringConverter::Utf8, documentDecodingFlags);
    const QString decoded = decoder(QByteArrayView(text.data(), qsizetype(text.size())));
    if (decoder.hasError())
        return false;
    return tavren::checkXml(decoded, tavren::maxConvertibleDepth).result
        == tavren::XmlCheck::WellFormed;
}

} // namespace

ItemResult convertBatch(const ItemBatch& batch)
{
    const ItemResult failed { NotConverted, QByteArray(), QString(), 0 };
    try {
        if (!checked(batch))
            return failed;
        const ItemWrapping& wrapping = *batch.wrapping;
        ItemResult result { Converted, QByteArray(), QString(), 0 };
        std::vector<std::string> names = wrapping.names;
        names.emplace_back();
        std::string document;
        std::string line;
        for (const BatchItem& item : batch.items) {
            if (!item.chosen)
                continue;
            // The DOCTYPE and the namespaces leave nothing in the item's value, and the
            // translation reads neither.
            document.clear();
            document += wrapping.named;
            document += itemText(batch, item);
            document += wrapping.closing;
            names.back().assign(batch.text.substr(item.begin + 1, item.nameSize));
            const std::string json = tavren::translateDocument(document.data());
            if (batch.valueLayout) {
                tavren::WrittenChild child { names.back(), std::string(), 0 };
                if (tavren::writeQtJsonValue(
                        json, names, *batch.valueLayout, child.value, child.depth)
                    != tavren::QtJsonWriting::Written)
                    return failed;
                result.values.push_back(std::move(child));
                continue;
            }
            if (tavren::writeQtJsonItem(json, names, line) != tavren::QtJsonWriting::Written)
                return failed;
            line += '\n';
            result.line.append(line.data(), qsizetype(line.size()));
            ++result.lines;
        }
        return result;
    } catch (...) {
        // The serial reading meets the same and says what it is.
        return failed;
    }
}
