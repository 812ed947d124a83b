// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_NODE_TRANSLATION_H
#define TAVREN_NODE_TRANSLATION_H

#include "json_writer.h"
#include "sibling_names.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <vector>

namespace tavren {

using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;

// One value of a member: a child node.
struct ValueSource {
    const XmlNode* node;
    std::uint32_t next; // the member's next value, for members that became arrays
};

// One member of an element's object for a child name, as the children walk lays it out.
struct MemberSlot {
    const char* name;
    std::uint32_t nameSize;
    std::uint32_t entry; // the name's entry in SiblingNames
    bool isArray;
    std::uint32_t first; // the member's values in document order, in ValueSource indexes
    std::uint32_t last;
};

// Working storage of one document's translation. Children walks nest like elements, so each
// walk keeps its part on top of these stacks and drops it when it ends.
struct TranslationScratch {
    SiblingNames names;
    std::vector<MemberSlot> members;
    std::vector<ValueSource> sources;
};

// Writes the JSON value of `node` and everything below it.
void translateNode(const XmlNode& node, JsonWriter& writer, TranslationScratch& scratch);

// Writes the member `name` whose value is that of `node`.
void translateMember(const char* name, std::size_t nameSize, const XmlNode& node,
    JsonWriter& writer, TranslationScratch& scratch);

} // namespace tavren

#endif // TAVREN_NODE_TRANSLATION_H
