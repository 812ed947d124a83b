// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Holds the document assembled from its root's children, each written on its own, and the
// translation of its skeleton against the whole document's translation written at once, in
// both layouts and with the same refusals.
#include "assembly_comparison.h"
#include "root_children.h"

#include <checked_translation.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString xml = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const tavren::XmlCheck check = tavren::checkXml(xml, tavren::maxConvertibleDepth);
    if (check.result != tavren::XmlCheck::WellFormed)
        return 0;
    // Nothing to compare where an entity's replacement text holds markup.
    const std::optional<RootChildren> parts = splitRootChildren(xml);
    if (!parts)
        return 0;
    const QString disagreement = assemblyDisagreement(xml, check, *parts);
    if (!disagreement.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(disagreement));
        std::abort();
    }
    return 0;
}
