// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "conversion/batch_conversion.h"

#include "conversion/read_item_conversion.h"
#include "items/doctype_stand_in.h"
#include "reading/xml_decoding.h"

#include <qt_json_item_translator.h>
#include <qt_json_writer.h>
#include <translation.h>
#include <xml_check.h>

#include <QtCore/QStringDecoder>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <optional>

namespace {

std::string_view itemText(const ItemBatch& batch, const BatchItem& item)
{
    return batch.text.substr(item.begin, item.end - item.begin);
}

void appendEndTag(std::string& text, std::string_view name)
{
    text += "</";
    text += name;
    text += '>';
}

// The batch's small document decoded piece by piece as it is put together, with no copy of its
// bytes first. Each piece begins and ends between characters, so each decodes alone.
class CheckedText {
public:
    explicit CheckedText(std::size_t bytes) { text.resize(qsizetype(bytes)); }

    void append(std::string_view bytes)
    {
        if (failed || bytes.empty())
            return;
        const qsizetype room = decoder.requiredSpace(qsizetype(bytes.size()));
        if (text.size() - used < room)
            text.resize(std::max(used + room, 2 * text.size()));
        QChar* const end = decoder.appendToBuffer(
            text.data() + used, QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        used = end - text.constData();
        failed = decoder.hasError();
    }
    void appendEndTag(std::string_view name)
    {
        append("</");
        append(name);
        append(">");
    }
    // The text, or nothing where its bytes are not UTF-8.
    std::optional<QString> take()
    {
        if (failed)
            return std::nullopt;
        text.truncate(used);
        return std::move(text);
    }

private:
    // The serial reading decodes with the same flags, so both refuse the same bytes.
    QStringDecoder decoder { QStringConverter::Utf8, documentDecodingFlags };
    QString text;
    qsizetype used = 0;
    bool failed = false;
};

// The DOCTYPE, then each item in its ancestors: between two items, the ancestors that they do not
// share are closed and opened, so that each item's namespace prefixes resolve as in the document.
std::optional<QString> checkedText(const ItemBatch& batch)
{
    CheckedText text(batch.declaration.size() + batch.wrappingBytes + batch.bytes);
    text.append(batch.declaration);
    if (batch.doctypeStandInName.empty()) {
        text.append(batch.doctype);
    } else {
        std::string standIn;
        appendDoctypeStandIn(standIn, batch.doctypeStandInName);
        text.append(standIn);
    }
    const BatchAncestor* open = nullptr;
    std::size_t openIndex = batch.parents.size();
    for (const BatchItem& item : batch.items) {
        if (item.parent != openIndex) {
            const BatchAncestor* next = batch.parents[item.parent].get();
            const std::vector<const BatchAncestor*> opened = ancestorsOpened(open, next);
            for (const BatchAncestor* shared = sharedAncestor(open, next); open != shared;
                 open = open->parent.get())
                text.appendEndTag(open->name);
            for (const BatchAncestor* ancestor : opened)
                text.append(ancestor->checked);
            open = next;
            openIndex = item.parent;
        }
        text.append(itemText(batch, item));
    }
    for (; open; open = open->parent.get())
        text.appendEndTag(open->name);
    return text.take();
}

// Whether the batch's text is UTF-8 and passes the check of a whole document.
bool checked(const ItemBatch& batch)
{
    const std::optional<QString> decoded = checkedText(batch);
    return decoded
        && tavren::checkXml(*decoded, tavren::maxConvertibleDepth).result
        == tavren::XmlCheck::WellFormed;
}

// A name as the translation writes it as a member name: quoted. XML names hold nothing that
// JSON escapes, and Qt's reader takes none that begins with U+FEFF, which the translation
// would escape.
std::size_t translatedKeySize(std::string_view name) { return name.size() + std::strlen("\"\""); }

// What writing the values of the items under one parent needs: its ancestors' start tags with
// names alone, their end tags and their names, the root first, with room for the item's.
struct NamedWrapping {
    std::string named;
    std::string closing;
    std::vector<std::string> names;
    // What the translation's text of an item in them, {"ROOT":{"NAME":VALUE}}, holds besides
    // the item's value and its name.
    std::size_t translatedWrapping = 0;

    explicit NamedWrapping(const BatchAncestor* parent)
    {
        for (const BatchAncestor* ancestor = parent; ancestor; ancestor = ancestor->parent.get()) {
            names.emplace_back(ancestor->name);
            appendEndTag(closing, ancestor->name);
        }
        std::reverse(names.begin(), names.end());
        for (const std::string& name : names) {
            named += '<';
            named += name;
            named += '>';
            translatedWrapping += translatedKeySize(name) + std::strlen(":{}");
        }
        names.emplace_back();
        translatedWrapping += std::strlen("{}:");
    }
};

} // namespace

ItemResult convertBatch(const ItemBatch& batch)
{
    const bool read = !batch.readItems.empty();
    const ItemResult failed { NotConverted, QByteArray(), QString(), 0 };
    ItemResult result { Converted, QByteArray(), QString(), 0 };
    std::size_t index = 0;
    try {
        if (!read && !checked(batch))
            return failed;
        tavren::QtJsonItemTranslator translator(batch.listed);
        std::optional<NamedWrapping> wrapping;
        std::size_t wrappingParent = batch.parents.size();
        std::string document;
        std::string line;
        for (; index < batch.items.size(); ++index) {
            const BatchItem& item = batch.items[index];
            if (!item.chosen)
                continue;
            const BatchAncestor* parent = batch.parents[item.parent].get();
            const std::string name(batch.text.substr(item.begin + 1, item.nameSize));
            if (!batch.valueLayout) {
                if (!read || batch.readItems[index].checkedByReader) {
                    // The ancestors hold nothing of the item's value, and the writer counts
                    // their levels, so the item is translated alone, within what is left of the
                    // limit on the JSON text once their names are in it.
                    const std::size_t jsonSizeLimit
                        = tavren::maxJsonTextSize - (parent ? parent->namedSize : 0);
                    const int ancestors = parent ? int(parent->depth) : 0;
                    document.assign(itemText(batch, item));
                    bool written = false;
                    try {
                        if (translator.translate(
                                document.data(), document.size(), name, ancestors, jsonSizeLimit)
                            == tavren::QtJsonWriting::Written) {
                            const std::string_view json = translator.written();
                            result.line.append(json.data(), qsizetype(json.size()));
                            result.line.append('\n');
                            ++result.lines;
                            continue;
                        }
                        // What the translation in Qt's order cannot promise, the translation
                        // read again in Qt's order tells.
                        document.assign(itemText(batch, item));
                        const std::string json
                            = tavren::translateDocument(document.data(), jsonSizeLimit);
                        written = tavren::writeQtJsonItemUnder(
                                      json, name, ancestors, line, batch.listed)
                            == tavren::QtJsonWriting::Written;
                    } catch (const std::bad_alloc&) {
                        throw;
                    } catch (const std::exception&) {
                        // Refused for a limit, or unsure: the small document says which.
                    }
                    if (written) {
                        line += '\n';
                        result.line.append(line.data(), qsizetype(line.size()));
                        ++result.lines;
                        continue;
                    }
                }
                // A cut batch that fails is read again by Qt's reader, which names the fault.
                if (!read)
                    return failed;
                ItemResult alone
                    = convertInSmallDocument(batch, item, batch.readItems[index].position);
                if (alone.status != Converted) {
                    alone.line = std::move(result.line);
                    alone.lines = result.lines;
                    return alone;
                }
                result.line += alone.line;
                ++result.lines;
                continue;
            }
            if (item.parent != wrappingParent) {
                wrapping.emplace(parent);
                wrappingParent = item.parent;
            }
            wrapping->names.back() = name;
            {
                // The value as it stands in the item's text {"NAME":VALUE} in Qt's order, its
                // ancestors' levels counted; the translation read again tells what that cannot
                // promise.
                const int ancestors = int(wrapping->names.size()) - 1;
                document.assign(itemText(batch, item));
                if (translator.translate(document.data(), document.size(), name, ancestors,
                        tavren::maxJsonTextSize, *batch.valueLayout)
                    == tavren::QtJsonWriting::Written) {
                    const tavren::WrittenValue value = translator.writtenValue();
                    result.values.add(name, value.text, value.depth, value.translatedSize);
                    continue;
                }
            }
            // The DOCTYPE and the namespaces leave nothing in the item's value, and the
            // translation reads neither.
            document.clear();
            document += wrapping->named;
            document += itemText(batch, item);
            document += wrapping->closing;
            const std::string json = tavren::translateDocument(document.data());
            int depth = 0;
            if (tavren::writeQtJsonValue(
                    json, wrapping->names, *batch.valueLayout, line, depth, batch.listed)
                    != tavren::QtJsonWriting::Written
                || json.size() < wrapping->translatedWrapping + translatedKeySize(name))
                return failed;
            result.values.add(name, line, depth,
                json.size() - wrapping->translatedWrapping - translatedKeySize(name));
        }
        return result;
    } catch (const std::bad_alloc&) {
        if (!read)
            return failed;
        // A limit of the machine, not a fault of the document; the lines before it stand.
        return { CannotRun, std::move(result.line),
            QStringLiteral("%1: error: not enough memory to convert the item")
                .arg(batch.readItems[index].position),
            result.lines };
    } catch (...) {
        // Qt's reader meets the same and says what it is.
        if (read)
            throw;
        return failed;
    }
}
