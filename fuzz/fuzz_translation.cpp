// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Drives the translation on raw bytes, including text that Qt's reader would refuse.
#include "throwing_allocator.h"
#include "translation.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The parser and the translation recurse once per level of nesting, and parse lets no
// document deeper than about a thousand levels reach them. Every level opens with a '<', so
// inputs with fewer of them than this cannot nest deeper, even under the sanitizers' frames.
constexpr std::ptrdiff_t maxOpenings = 2048;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (std::count(data, data + size, std::uint8_t('<')) > maxOpenings)
        return 0;
    std::vector<char> text(data, data + size);
    text.push_back('\0');

    std::string json;
    try {
        json = tavren::translateDocument(text.data());
    } catch (const rapidxml::parse_error&) {
        return 0;
    }

    // The JSON text is one whole object with no zero byte inside.
    if (json.find('\0') != std::string::npos)
        std::abort();
    tavren::JsonDocument document;
    document.Parse(json.c_str(), json.size());
    if (document.HasParseError() || !document.IsObject())
        std::abort();
    return 0;
}
