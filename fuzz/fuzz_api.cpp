// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Drives verify, parse and transContentAsList through the public API.
#include "tavren.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <cstdlib>

namespace {

// Every value of a tree is a map, a list, a string or null; lists come back as themselves.
void checkTree(const QVariant& value)
{
    const QList<QVariant> asList = Tavren::transContentAsList(value);
    switch (value.metaType().id()) {
    case QMetaType::QVariantMap:
        if (asList.size() != 1 || asList.first() != value)
            std::abort();
        for (const QVariant& member : value.toMap())
            checkTree(member);
        return;
    case QMetaType::QVariantList:
        if (value.toList().size() < 2 || asList != value.toList())
            std::abort();
        for (const QVariant& element : asList)
            checkTree(element);
        return;
    case QMetaType::QString:
        if (asList.size() != 1 || asList.first() != value)
            std::abort();
        return;
    case QMetaType::Nullptr:
        if (!asList.isEmpty())
            std::abort();
        return;
    default:
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    Tavren tavren;
    const bool wellFormed = tavren.verify(text);
    // The converting parser reads exactly the markup that the check read, so it rejects no
    // well-formed text, and text that fails the check never reaches it.
    QVariant tree;
    try {
        tree = tavren.parse(text);
    } catch (const rapidxml::parse_error&) {
        std::abort();
    }
    if (!tree.isValid()) {
        if (!Tavren::transContentAsList(tree).isEmpty())
            std::abort();
        return 0;
    }
    if (!wellFormed || tree.metaType().id() != QMetaType::QVariantMap || tree.toMap().size() != 1)
        std::abort();
    checkTree(tree);
    return 0;
}
