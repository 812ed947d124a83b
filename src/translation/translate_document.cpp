// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "node_translation.h"
#include "translation.h"

#include <algorithm>
#include <cstring>

namespace tavren {

bool translateDocumentInto(
    char* text, std::size_t textSize, JsonBuffer& json, std::size_t jsonSizeLimit)
{
    rapidxml::xml_document<char> xml;
    xml.parse<translationParseFlags>(text);

    // The JSON text comes out at about the size of the XML; reserving that spares regrowth.
    json.Reserve(std::min(textSize, jsonSizeLimit) + 2);
    JsonWriter writer(json, jsonSizeLimit);
    TranslationScratch scratch;

    try {
        writer.StartObject();
        // Equal names at the top level are not merged: each node gets a member of its own.
        for (const XmlNode* node = xml.first_node(); node; node = node->next_sibling()) {
            translateMember(node->name(), node->name_size(), *node, writer, scratch);
        }
        writer.EndObject();
        writer.finish();
    } catch (const JsonTextTooLong&) {
        return false;
    }
    return true;
}

std::string translateDocument(char* text, std::size_t jsonSizeLimit)
{
    JsonBuffer json;
    if (!translateDocumentInto(text, std::strlen(text), json, jsonSizeLimit))
        return std::string();
    return std::string(json.GetString(), json.GetSize());
}

} // namespace tavren
