// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_NAME_SETS_H
#define TAVREN_NAME_SETS_H

#include <cstddef>
#include <string>
#include <vector>

namespace names {

// The most names that fnvCollidingNames makes, and the length of each of them.
constexpr std::size_t collidingCount = std::size_t(1) << 17;
constexpr std::size_t collidingLength = 1 + 5 * 17;

// `count` (at most collidingCount) distinct XML names of collidingLength characters that all
// share one 32-bit FNV-1a hash: the flood an unkeyed hash table of names can be given.
std::vector<std::string> fnvCollidingNames(std::size_t count);

// `count` distinct XML names of `length` characters, made by a fixed pseudo-random sequence.
std::vector<std::string> randomNames(std::size_t count, std::size_t length);

// The element <r> with an empty child element of each name, in order.
std::string childrenNamed(const std::vector<std::string>& names);

} // namespace names

#endif // TAVREN_NAME_SETS_H
