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

class ListedNames;

// One member of an object written in Qt's order: an attribute, or a slot of MemberSlot.
struct OrderedMember {
    const char* name; // without the attribute's '@'
    std::size_t nameSize;
    bool isAttribute;
    const XmlAttribute* attribute;
    std::uint32_t slot; // for a child's member, its index in TranslationScratch::members
};

// Thrown where the translation in Qt's order cannot promise the bytes that Qt's classes would
// write (a name twice in one object, nesting past what Qt's reader reads): the caller then
// writes the translation in document order and has it written in Qt's.
struct NotInQtOrder { };

// What the translation in Qt's order tracks: the members that it writes as lists, and how
// deep its arrays and objects nest, the ones around the translated text counted.
struct QtOrder {
    const ListedNames* listed; // null where none are
    int depth;
    int deepest; // the deepest level opened
    // What the lists that listing makes add to the JSON text: two brackets each, less the
    // "null" that an empty one stands for.
    std::ptrdiff_t listBytes;
};

// Working storage of one document's translation. Children walks nest like elements, so each
// walk keeps its part on top of these stacks and drops it when it ends.
struct TranslationScratch {
    SiblingNames names;
    std::vector<MemberSlot> members;
    std::vector<ValueSource> sources;
    // Set for a translation whose objects' members come in the order in which
    // QJsonDocument::toJson writes them, that of their names as QStrings, not in the document's.
    QtOrder* qtOrder = nullptr;
    std::vector<OrderedMember> ordered;
};

// How the translation parses: every name and value is read with its size, so the parser need
// not end them with a zero, nor give an element the value of its first text, which nothing
// reads.
constexpr int translationParseFlags
    = rapidxml::parse_no_string_terminators | rapidxml::parse_no_element_values;

// Writes the JSON value of `node` and everything below it.
void translateNode(const XmlNode& node, JsonWriter& writer, TranslationScratch& scratch);

// Writes the member `name` whose value is that of `node`.
void translateMember(const char* name, std::size_t nameSize, const XmlNode& node,
    JsonWriter& writer, TranslationScratch& scratch);

} // namespace tavren

#endif // TAVREN_NODE_TRANSLATION_H
