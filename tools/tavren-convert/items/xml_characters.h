// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_XML_CHARACTERS_H
#define TAVREN_CONVERT_XML_CHARACTERS_H

#include <QtCore/QStringView>

// What the whole document's check refuses although Qt's reader may let it pass, found in a
// stream's text piece by piece.

// The index of the first character that XML does not allow (a control character, a lone
// surrogate, U+FFFE or U+FFFF), or -1. A piece never ends inside a surrogate pair.
qsizetype firstNonXmlCharacter(QStringView text);

// Whether `text` begins with "&#x0x" or "&#x0X": a hexadecimal character reference whose digits
// begin with "0x", which Qt's reader reads as a number and XML does not allow.
bool startsWithPrefixedHexReference(QStringView text);

// The length of the text that such a reference begins with.
constexpr qsizetype prefixedHexReferenceLength = 5;

#endif // TAVREN_CONVERT_XML_CHARACTERS_H
