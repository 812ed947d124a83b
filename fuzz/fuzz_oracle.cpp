// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Holds parse against the tree that the tests' oracle builds from QXmlStreamReader's tokens.
#include "../tests/oracle/token_tree.h"
#include "tavren.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString xml = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    Tavren tavren;
    QVariant parsed;
    try {
        parsed = tavren.parse(xml);
    } catch (const rapidxml::parse_error&) {
        std::abort(); // no text that passes the check reaches the converting parser unread
    }
    const QString disagreement = oracle::disagreement(xml, parsed);
    if (!disagreement.isEmpty()) {
        std::fprintf(stderr, "%s\n", disagreement.toUtf8().constData());
        std::abort();
    }
    return 0;
}
