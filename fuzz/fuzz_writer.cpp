// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Holds the command's direct JSON writer against what it replaces, Qt's JSON classes over
// parse's tree, in both layouts, for the whole document and for the root as an item. The one
// difference allowed: a U+FEFF that begins a string is written escaped.
#include "../tests/oracle/leading_mark.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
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
