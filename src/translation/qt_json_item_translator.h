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

// An item's value as writeQtJsonValue writes it: its text, where the item's member holds it
// (indented, its lines after the first indented for its level), the nesting of the value
// itself (0 for a string or null), and its size in the translation's JSON text.
struct WrittenValue {
    std::string_view text;
    int depth;
    std::size_t translatedSize;
};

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
        std::size_t jsonSizeLimit, JsonLayout layout = JsonLayout::Compact);

    // The same for a whole checked document whose prolog is blanked out, its root the only
    // element: what writeQtJsonDocument writes of its translation, but for an indented text's
    // last line break.
    QtJsonWriting translateDocument(char* text, std::size_t textSize, std::size_t jsonSizeLimit,
        JsonLayout layout = JsonLayout::Compact);

    // {"NAME":VALUE}, without a line break after it; indented, the lines after the first are
    // indented for the ancestors' levels.
    std::string_view written() const { return { json_.GetString(), json_.GetSize() }; }

    // The item's value in the last text written, as writeQtJsonValue writes it.
    WrittenValue writtenValue() const;

private:
    // `name` null for a root of any name.
    QtJsonWriting write(char* text, std::size_t textSize, const std::string_view* name,
        int ancestors, std::size_t jsonSizeLimit, JsonLayout layout);

    // Where the last text's value lies in it, and what it holds besides the translation's bytes.
    struct ValueSpan {
        std::size_t begin = 0;
        std::size_t end = 0;
        int depth = 0;
        std::size_t layoutBytes = 0; // the indented layout's white space
        std::ptrdiff_t listBytes = 0; // what listing adds
    };

    const ListedNames* const listed_;
    std::unique_ptr<TranslationScratch> scratch_;
    JsonBuffer json_;
    ValueSpan value_;
};

} // namespace tavren

#endif // TAVREN_QT_JSON_ITEM_TRANSLATOR_H
