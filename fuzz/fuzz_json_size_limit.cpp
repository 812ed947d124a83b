// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Holds the translation under a JSON size limit against the translation without one: the same
// text where it fits, nothing where it does not, whatever the limit and the bytes.
#include "translation.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// As in fuzz_translation: fewer openings than this cannot nest deep enough to exhaust the stack.
constexpr std::ptrdiff_t maxOpenings = 2048;

// The first two bytes choose the limit: at or just below the text's size, at or just above
// it, or anywhere from zero to it.
std::size_t limitFor(std::uint8_t mode, std::uint8_t amount, std::size_t jsonSize)
{
    switch (mode % 3) {
    case 0:
        return jsonSize - std::min<std::size_t>(jsonSize, amount % 8);
    case 1:
        return jsonSize + amount % 8;
    default:
        return jsonSize * amount / 255;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || std::count(data, data + size, std::uint8_t('<')) > maxOpenings)
        return 0;
    std::vector<char> text(data + 2, data + size);
    text.push_back('\0');
    std::vector<char> again = text;

    std::string json;
    try {
        json = tavren::translateDocument(text.data());
    } catch (const rapidxml::parse_error&) {
        return 0;
    }
    const std::size_t limit = limitFor(data[0], data[1], json.size());
    const std::string limited = tavren::translateDocument(again.data(), limit);
    if (limited != (json.size() <= limit ? json : std::string()))
        std::abort();
    return 0;
}
