// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "name_sets.h"

#include <cstdint>
#include <unordered_map>

namespace names {
namespace {

    constexpr char nameCharacters[]
        = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr std::uint32_t nameCharacterCount = sizeof(nameCharacters) - 1;
    constexpr std::size_t blockLength = 5;

    std::uint32_t fnv1a(std::uint32_t state, const std::string& bytes)
    {
        for (const char byte : bytes) {
            state ^= static_cast<unsigned char>(byte);
            state *= 16777619u;
        }
        return state;
    }

    // A block of name characters for each number; numbers in a row give unrelated blocks, as
    // the birthday search needs (neighbouring counts share most of their characters).
    std::string block(std::uint64_t number)
    {
        number *= 0x9E3779B97F4A7C15ull;
        number ^= number >> 29;
        number *= 0xBF58476D1CE4E5B9ull;
        number ^= number >> 32;
        std::string text(blockLength, ' ');
        for (char& character : text) {
            character = nameCharacters[number % nameCharacterCount];
            number /= nameCharacterCount;
        }
        return text;
    }

} // namespace

// FNV-1a reads a byte at a time, so two blocks that take it from one state to the same next
// state can stand for each other wherever that state is reached. A birthday search finds such
// a pair from each state in turn; a name picks one block of each pair, by the bits of its
// number.
std::vector<std::string> fnvCollidingNames(std::size_t count)
{
    const std::string prefix = "n";
    std::uint32_t state = fnv1a(2166136261u, prefix);
    std::vector<std::string> first;
    std::vector<std::string> second;
    for (std::uint64_t pair = 0; first.size() < 17; ++pair) {
        std::unordered_map<std::uint32_t, std::uint64_t> seen;
        for (std::uint64_t candidate = pair << 32;; ++candidate) {
            const std::string text = block(candidate);
            const std::uint32_t next = fnv1a(state, text);
            const auto [held, added] = seen.emplace(next, candidate);
            // Two numbers can give the same block, which is no pair.
            if (!added && block(held->second) != text) {
                first.push_back(block(held->second));
                second.push_back(text);
                state = next;
                break;
            }
        }
    }

    std::vector<std::string> names;
    for (std::size_t number = 0; number < count && number < collidingCount; ++number) {
        std::string name = prefix;
        for (std::size_t bit = 0; bit < first.size(); ++bit)
            name += (number >> bit) & 1 ? second[bit] : first[bit];
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> randomNames(std::size_t count, std::size_t length)
{
    std::vector<std::string> names;
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::size_t number = 0; number < count; ++number) {
        std::string name(length, 'n');
        for (std::size_t i = 1; i < length; ++i) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            name[i] = nameCharacters[(state >> 33) % nameCharacterCount];
        }
        names.push_back(std::move(name));
    }
    return names;
}

std::string childrenNamed(const std::vector<std::string>& names)
{
    std::string xml = "<r>";
    for (const std::string& name : names)
        xml += '<' + name + "/>";
    return xml + "</r>";
}

} // namespace names
