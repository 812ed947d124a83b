#ifndef TAVREN_NODE_TRANSLATION_H
#define TAVREN_NODE_TRANSLATION_H

#include "sibling_names.h"

#include <rapidjson/document.h>
#include <rapidxml/rapidxml.hpp>

namespace tavren {

using XmlNode = rapidxml::xml_node<char>;
using JsonValue = rapidjson::Value;
using JsonAllocator = rapidjson::Document::AllocatorType;

// Fills `target` with the JSON form of `node` and everything below it. Strings of the XML
// buffer are referenced, not copied, so the JSON must be written before the buffer goes.
// `names` is scratch space for the children walks, shared by the whole document.
void translateNode(const XmlNode& node, JsonValue& target, JsonAllocator& allocator,
    SiblingNames& names);

} // namespace tavren

#endif // TAVREN_NODE_TRANSLATION_H
