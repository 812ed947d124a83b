#include "node_translation.h"
#include "translation.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace tavren {

std::string translateDocument(char* text)
{
    rapidxml::xml_document<char> xml;
    xml.parse<0>(text);

    rapidjson::Document json;
    json.SetObject();
    auto& allocator = json.GetAllocator();
    SiblingNames names;
    // Equal names at the top level are not merged: each node gets a member of its own.
    for (const XmlNode* node = xml.first_node(); node; node = node->next_sibling()) {
        JsonValue value(rapidjson::kObjectType);
        translateNode(*node, value, allocator, names);
        json.AddMember(JsonValue(rapidjson::StringRef(node->name(), node->name_size())), value,
            allocator);
    }

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    json.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace tavren
