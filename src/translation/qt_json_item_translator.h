// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_QT_JSON_ITEM_TRANSLATOR_H
#define TAVREN_QT_JSON_ITEM_TRANSLATOR_H

#include "qt_json_writer.h"
#include "throwing_allocator.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace tavren {

struct TranslationScratch;

// Translates items one after another and writes each as writeQtJsonItemUnder writes the
// translation of it, in one pass: each object's members are put in Qt's order as they are
// translated, the listed members made lists on the way, so that no JSON text is read again.
// Keeps its buffers from one item to the next.
class QtJsonItemTranslator {
public:
    explicit QtJsonItemTranslator(const ListedNames* listed = nullptr);
    ~QtJsonItemTranslator();
    QtJsonItemTranslator(const QtJsonItemTranslator&) = delete;
    QtJsonItemTranslator& operator=(const QtJsonItemTranslator&) = delete;

    // `text` is zero-terminated UTF-8 of `textSize` bytes that Qt's reader found well-formed,
    // the element `name` and nothing else; the XML parser overwrites it. Gives Written, the
    // line in written(), or Unsure where it cannot promise writeQtJsonItemUnder's bytes (the
    // JSON text past `jsonSizeLimit`, nesting past maxQtJsonDepth, a name twice in one
    // object, the text not as said): the caller then takes the two steps, which tell. Raises
    // rapidxml::parse_error where the parser rejects the text.
    QtJsonWriting translate(char* text, std::size_t textSize, std::string_view name, int ancestors,
        std::size_t jsonSizeLimit);

    // {"NAME":VALUE}, compact, without a line break.
    std::string_view written() const { return { json_.GetString(), json_.GetSize() }; }

private:
    const ListedNames* const listed_;
    std::unique_ptr<TranslationScratch> scratch_;
    JsonBuffer json_;
};

} // namespace tavren

#endif // TAVREN_QT_JSON_ITEM_TRANSLATOR_H
