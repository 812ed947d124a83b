// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_CHECKED_TRANSLATION_H
#define TAVREN_CHECKED_TRANSLATION_H

#include "xml_check.h"

#include "../translation/translation.h"

#include <string>

namespace tavren {

// The number of bytes that the UTF-8 form of `text` takes, for a text that checkXml let through:
// it holds no lone surrogate, so each surrogate is half of a four-byte sequence.
qsizetype utf8Size(QStringView text);

// The UTF-8 form of a text that checkXml found well-formed, `check` being what it found, with its
// prolog blanked out, as the translation reads it.
QByteArray checkedUtf8(QStringView text, const XmlCheck& check);

// The translation's compact JSON text of a text that checkXml found well-formed, `check` being
// what it found. Raises what translateDocument raises. The text goes once its UTF-8 form is
// made, if the caller gives up its own copy, which lowers the peak.
std::string translateCheckedXml(QString text, const XmlCheck& check);

// The same written into `json` (empty before), without the copy that a string takes; false
// where the string would be empty.
bool translateCheckedXml(const QString& text, const XmlCheck& check, JsonBuffer& json);

// The same for a checked text already in UTF-8, zero-terminated, whose prolog takes its first
// `prologSize` bytes; the text is overwritten.
std::string translateCheckedUtf8(char* utf8, std::size_t prologSize);

} // namespace tavren

#endif // TAVREN_CHECKED_TRANSLATION_H
