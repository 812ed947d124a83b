// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_UTF8_VALIDITY_H
#define TAVREN_CONVERT_UTF8_VALIDITY_H

#include <string_view>

// Whether `bytes` are strict UTF-8, as Qt's decoder takes them: no overlong form, no surrogate,
// nothing beyond U+10FFFF, no sequence cut short.
bool isValidUtf8(std::string_view bytes);

#endif // TAVREN_CONVERT_UTF8_VALIDITY_H
