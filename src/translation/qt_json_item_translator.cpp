// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "qt_json_item_translator.h"

#include "listed_names.h"
#include "node_translation.h"

#include <algorithm>
#include <cstring>

namespace tavren {
namespace {

    // As translateDocument parses.
    constexpr int parseFlags
        = rapidxml::parse_no_string_terminators | rapidxml::parse_no_element_values;

} // namespace

QtJsonItemTranslator::QtJsonItemTranslator(const ListedNames* listed)
    : listed_(listed && !listed->empty() ? listed : nullptr)
    , scratch_(std::make_unique<TranslationScratch>())
{
}

QtJsonItemTranslator::~QtJsonItemTranslator() = default;

QtJsonWriting QtJsonItemTranslator::translate(char* text, std::size_t textSize,
    std::string_view name, int ancestors, std::size_t jsonSizeLimit, JsonLayout layout)
{
    return write(text, textSize, &name, ancestors, jsonSizeLimit, layout);
}

QtJsonWriting QtJsonItemTranslator::translateDocument(
    char* text, std::size_t textSize, std::size_t jsonSizeLimit, JsonLayout layout)
{
    return write(text, textSize, nullptr, 0, jsonSizeLimit, layout);
}

QtJsonWriting QtJsonItemTranslator::write(char* text, std::size_t textSize,
    const std::string_view* name, int ancestors, std::size_t jsonSizeLimit, JsonLayout layout)
{
    json_.Clear();
    rapidxml::xml_document<char> xml;
    xml.parse<parseFlags>(text);
    const XmlNode* item = xml.first_node();
    if (!item || item->next_sibling() || item->type() != rapidxml::node_element
        || (name
            && (item->name_size() != name->size()
                || std::memcmp(item->name(), name->data(), name->size()) != 0)))
        return QtJsonWriting::Unsure;

    const bool indented = layout == JsonLayout::Indented;
    json_.Reserve((indented ? 2 : 1) * std::min(textSize, jsonSizeLimit) + 2);
    // Lowercase hex digits in "\u00XX", as toJson writes them.
    const JsonIndentation indentation { ancestors };
    JsonWriter writer(json_, jsonSizeLimit, HexDigits::Lower, indented ? &indentation : nullptr);
    // The outermost object, {"NAME":...}, stands at the ancestors' level plus one, as the
    // whole document's object would hold the item there.
    QtOrder order { listed_, ancestors + 1, ancestors + 1, 0 };
    scratch_->qtOrder = &order;
    try {
        writer.StartObject();
        // The item's own member, and a document's root's, is never listed.
        writer.Key(item->name(), item->name_size());
        translateNode(*item, writer, *scratch_);
        writer.EndObject();
        writer.finish();
    } catch (...) {
        // The stacks hold what the translation left on them.
        *scratch_ = TranslationScratch();
        try {
            throw;
        } catch (const JsonTextTooLong&) {
            return QtJsonWriting::Unsure;
        } catch (const NotInQtOrder&) {
            return QtJsonWriting::Unsure;
        }
    }
    scratch_->qtOrder = nullptr;
    deepest_ = order.deepest;
    listBytes_ = order.listBytes;
    layoutBytes_ = writer.layoutBytes();
    return QtJsonWriting::Written;
}

} // namespace tavren
