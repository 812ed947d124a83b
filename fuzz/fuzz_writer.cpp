// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Holds the command's direct JSON writer against what it replaces, Qt's JSON classes over
// parse's tree, in both layouts, for the whole document and for the root as an item. The one
// difference allowed: a U+FEFF that begins a string is written escaped. And the command's items
// translated in Qt's order in one pass against the writer over their translation, the input
// taken as an item under a few depths of ancestors, with some of its names listed.
#include "../tests/oracle/leading_mark.h"
#include "../tests/translation/item_translation_comparison.h"
#include "checked_translation.h"
#include "qt_json_writer.h"
#include "tavren.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QVariantMap>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

[[noreturn]] void disagree(const char* what, const QByteArray& expected, const std::string& written)
{
    std::fprintf(stderr, "%s\nQt's:   %s\nwriter: %s\n", what, expected.toHex().constData(),
        QByteArray::fromStdString(written).toHex().constData());
    std::abort();
}

void compare(const char* what, const QByteArray& expected, tavren::QtJsonWriting result,
    const std::string& written)
{
    if (result == tavren::QtJsonWriting::Unsure)
        return; // the command takes parse's route
    if (result == tavren::QtJsonWriting::TooDeep)
        disagree(what, expected, "(too deep)");
    if (oracle::withRawLeadingMarks(QByteArray::fromStdString(written)) != expected)
        disagree(what, expected, written);
}

// Every second element name of the input, as far as a look for '<' and a name finds them.
tavren::ListedNames someNamesOf(std::string_view text)
{
    std::vector<std::string> names;
    for (std::size_t at = text.find('<'); at != std::string_view::npos;
         at = text.find('<', at + 1)) {
        const std::size_t end = text.find_first_of(" \t\r\n/>", at + 1);
        if (end != std::string_view::npos && end > at + 1 && text[at + 1] != '!'
            && text[at + 1] != '?')
            names.emplace_back(text.substr(at + 1, end - at - 1));
    }
    std::vector<std::string> listed;
    for (std::size_t i = 0; i < names.size(); i += 2)
        listed.push_back(names[i]);
    return tavren::ListedNames(std::move(listed));
}

void compareItemRoutes(const std::uint8_t* data, std::size_t size)
{
    const std::string_view item(reinterpret_cast<const char*>(data), size);
    // No ancestors, a few, and the deepest that leave room for a level or two.
    static constexpr int ancestorChoices[] = { 0, 1, 3, 1021, 1022 };
    const int ancestors
        = ancestorChoices[size % (sizeof ancestorChoices / sizeof *ancestorChoices)];
    const tavren::ListedNames listed = someNamesOf(item);
    for (const tavren::ListedNames* names :
        { static_cast<const tavren::ListedNames*>(nullptr), &listed }) {
        const ItemTranslations asItem = compareItemTranslations(item, ancestors, names);
        const ItemTranslations compact
            = compareDocumentTranslations(item, tavren::JsonLayout::Compact, names);
        const ItemTranslations indented
            = compareDocumentTranslations(item, tavren::JsonLayout::Indented, names);
        for (const ItemTranslations* result : { &asItem, &compact, &indented }) {
            if (!result->disagreement.empty()) {
                std::fprintf(stderr, "the item under %d ancestors, or as a document:\n%s\n",
                    ancestors, result->disagreement.c_str());
                std::abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    compareItemRoutes(data, size);

    const QString xml = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QVariant tree;
    bool parseThrew = false;
    try {
        tree = Tavren().parse(xml);
    } catch (const std::exception&) {
        parseThrew = true;
    }

    const tavren::XmlCheck check = tavren::checkXml(xml, tavren::maxConvertibleDepth);
    if (check.result != tavren::XmlCheck::WellFormed) {
        if (tree.isValid() || parseThrew)
            std::abort();
        return 0;
    }
    std::string json;
    try {
        json = tavren::translateCheckedXml(xml, check);
    } catch (const std::exception&) {
        if (!parseThrew)
            std::abort();
        return 0;
    }
    if (parseThrew)
        std::abort();

    std::string written;
    for (const auto layout : { tavren::JsonLayout::Compact, tavren::JsonLayout::Indented }) {
        const tavren::QtJsonWriting result = tavren::writeQtJsonDocument(json, layout, written);
        if (!tree.isValid()) {
            // Only the depth of the translation makes parse refuse a checked text.
            if (result == tavren::QtJsonWriting::Written)
                disagree("parse refused", QByteArray(), written);
            continue;
        }
        const QByteArray expected = QJsonDocument::fromVariant(tree).toJson(
            layout == tavren::JsonLayout::Compact ? QJsonDocument::Compact
                                                  : QJsonDocument::Indented);
        compare(layout == tavren::JsonLayout::Compact ? "compact" : "indented", expected, result,
            written);
    }

    // The root as the item of --item-depth 1.
    const QVariantMap top = tree.toMap();
    if (!tree.isValid() || top.size() != 1)
        return 0;
    const QString root = top.firstKey();
    const QByteArray expected = QJsonDocument::fromVariant(
        QVariantMap {
            { root, top.first() } }).toJson(QJsonDocument::Compact);
    const tavren::QtJsonWriting result = tavren::writeQtJsonItem(
        json.data(), std::vector<std::string> { root.toStdString() }, written);
    compare("item", expected, result, written);
    return 0;
}
