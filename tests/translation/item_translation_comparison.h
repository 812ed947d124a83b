// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_ITEM_TRANSLATION_COMPARISON_H
#define TAVREN_ITEM_TRANSLATION_COMPARISON_H

#include <listed_names.h>
#include <qt_json_writer.h>

#include <string>
#include <string_view>

struct ItemTranslations {
    bool checked = false; // Qt's reader found the item well-formed on its own; else neither ran
    bool written = false; // the translation in Qt's order wrote the line itself
    std::string disagreement; // empty where both routes agree
};

// Writes the item `item` (UTF-8, one element and nothing around it) under `ancestors` elements
// as the command does, in Qt's order in one pass, and in the two steps that it must agree with:
// the translation in document order, read again and written in Qt's order. Where Qt's reader
// checked the item, both give the same line, or neither gives one.
ItemTranslations compareItemTranslations(
    std::string_view item, int ancestors, const tavren::ListedNames* listed);

// The same for `item` as a whole document's root, in `layout`: in Qt's order in one pass, and
// writeQtJsonDocument over its translation.
ItemTranslations compareDocumentTranslations(
    std::string_view item, tavren::JsonLayout layout, const tavren::ListedNames* listed);

#endif // TAVREN_ITEM_TRANSLATION_COMPARISON_H
