// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "node_translation.h"
#include "translation.h"

#include <algorithm>
#include <cstring>

namespace tavren {

std::string translateDocument(char* text, std::size_t jsonSizeLimit)
{
    // The JSON text comes out at about the size of the XML; reserving that spares regrowth.
    const std::size_t textSize = std::strlen(text);

    rapidxml::xml_document<char> xml;
    xml.parse<0>(text);

    JsonBuffer buffer;
    buffer.Reserve(std::min(textSize, jsonSizeLimit) + 2);
    JsonWriter writer(buffer, jsonSizeLimit);
    TranslationScratch scratch;

    try {
        writer.StartObject();
        // Equal names at the top level are not merged: each node gets a member of its own.
        for (const XmlNode* node = xml.first_node(); node; node = node->next_sibling()) {
            writer.Key(node->name(), node->name_size());
            translateNode(*node, writer, scratch);
        }
        writer.EndObject();
        writer.finish();
    } catch (const JsonTextTooLong&) {
        return std::string();
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace tavren
