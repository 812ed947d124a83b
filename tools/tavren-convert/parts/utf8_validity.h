// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_UTF8_VALIDITY_H
#define TAVREN_CONVERT_UTF8_VALIDITY_H

#include <string_view>

// Whether `bytes` are strict UTF-8, as Qt's decoder takes them (no overlong form, no surrogate,
// nothing beyond U+10FFFF, no sequence cut short), without a NUL: Qt's reader takes a NUL for the
// end of the text it was given, so where it stops for one depends on how the text was fed to it.
bool isNulFreeUtf8(std::string_view bytes);

#endif // TAVREN_CONVERT_UTF8_VALIDITY_H
