// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "qt_json_item_translator.h"

#include "listed_names.h"
#include "node_translation.h"

#include <algorithm>
#include <cstring>

namespace tavren {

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
    xml.parse<translationParseFlags>(text);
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
    // The stacks hold what a translation that stops left on them.
    const auto gaveUp = [this] {
        *scratch_ = TranslationScratch();
        return QtJsonWriting::Unsure;
    };
    std::size_t keyEnd = 0;
    std::size_t layoutBeforeValue = 0;
    try {
        writer.StartObject();
        // The item's own member, and a document's root's, is never listed.
        writer.Key(item->name(), item->name_size());
        keyEnd = json_.GetSize();
        layoutBeforeValue = writer.layoutBytes();
        translateNode(*item, writer, *scratch_);
        value_.end = json_.GetSize();
        value_.layoutBytes = writer.layoutBytes() - layoutBeforeValue;
        writer.EndObject();
        writer.finish();
    } catch (const JsonTextTooLong&) {
        return gaveUp();
    } catch (const NotInQtOrder&) {
        return gaveUp();
    } catch (...) {
        gaveUp();
        throw;
    }
    scratch_->qtOrder = nullptr;
    // The member name is followed by ':', indented by ": ", whose space is the layout's.
    const std::size_t colon = indented ? std::strlen(": ") : std::strlen(":");
    value_.begin = keyEnd + colon;
    value_.layoutBytes -= colon - 1;
    value_.depth = std::max(0, order.deepest - (ancestors + 1));
    value_.listBytes = order.listBytes;
    return QtJsonWriting::Written;
}

WrittenValue QtJsonItemTranslator::writtenValue() const
{
    const std::string_view text(json_.GetString() + value_.begin, value_.end - value_.begin);
    return { text, value_.depth,
        std::size_t(
            std::ptrdiff_t(text.size()) - std::ptrdiff_t(value_.layoutBytes) - value_.listBytes) };
}

} // namespace tavren
