// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "node_translation.h"

#include <cstdio>

namespace tavren {
namespace {

    // The two member names that the translation makes up itself.
    constexpr char textMemberName[] = "#text";
    constexpr char attributePrefix = '@';
    constexpr std::size_t textMemberSize = sizeof(textMemberName) - 1;

    bool isCharacterData(const XmlNode& node)
    {
        return node.type() == rapidxml::node_data || node.type() == rapidxml::node_cdata;
    }

    struct MemberName {
        const char* data;
        std::uint32_t size;
    };

    // The member a child goes under: its element name, or "#text" for text and CDATA. A name
    // too long for the JSON text stops the translation before its size is cut to 32 bits.
    MemberName memberNameOf(const XmlNode& child, const JsonWriter& writer)
    {
        if (isCharacterData(child))
            return { textMemberName, std::uint32_t(textMemberSize) };
        if (RAPIDJSON_UNLIKELY(child.name_size() > writer.sizeLimit()))
            stopTooLong();
        return { child.name(), std::uint32_t(child.name_size()) };
    }

    // Writes "@name": value for each attribute, in document order.
    void appendAttributes(const XmlNode& element, JsonWriter& writer)
    {
        for (auto* attribute = element.first_attribute(); attribute;
             attribute = attribute->next_attribute()) {
            writer.Member(attributePrefix, attribute->name(), attribute->name_size(),
                attribute->value(), attribute->value_size());
        }
    }

    // The second and every later child of one name: gathers the values of that name into an
    // array. The member is taken out the way an object removes one by name (its last member
    // moves into the gap) and put back at the end, so the members end up in the order that
    // searching, removing and appending by name gives. The name table only makes finding the
    // member cheap.
    void foldRepeatedChild(std::size_t memberBase, std::size_t entryIndex, std::uint32_t source,
        TranslationScratch& scratch)
    {
        SiblingName& entry = scratch.names[entryIndex];
        auto& members = scratch.members;
        const std::size_t position = memberBase + entry.member;

        MemberSlot folded = members[position];
        scratch.sources[folded.last].next = source;
        folded.last = source;
        folded.isArray = true;

        const std::size_t last = members.size() - 1;
        if (position != last) {
            members[position] = members[last];
            scratch.names[members[position].entry].member = std::uint32_t(position - memberBase);
        }
        members[last] = folded;
        entry.member = std::uint32_t(last - memberBase);
    }

    std::uint32_t addSource(
        TranslationScratch& scratch, const XmlNode* node, const JsonWriter& writer)
    {
        // Each value takes two bytes of the JSON text at least, so this many cannot fit; it
        // also keeps the 32-bit indexes from wrapping.
        if (RAPIDJSON_UNLIKELY(scratch.sources.size() >= writer.sizeLimit() / 2))
            stopTooLong();
        scratch.sources.push_back({ node, 0 });
        return std::uint32_t(scratch.sources.size() - 1);
    }

    // Writes the attribute members first, as they come: folding moves only the members of
    // children, so they stay in front. Then lays out one member per child name, folding
    // repeated names into arrays, and writes them, translating each child in turn.
    void walkChildren(const XmlNode& element, JsonWriter& writer, TranslationScratch& scratch)
    {
        writer.StartObject();
        appendAttributes(element, writer);

        auto& members = scratch.members;
        const std::size_t memberBase = members.size();
        const std::size_t sourceBase = scratch.sources.size();
        NameCounts counts(scratch.names);
        for (const XmlNode* child = element.first_node(); child; child = child->next_sibling()) {
            const MemberName key = memberNameOf(*child, writer);
            const std::size_t entryIndex = counts.count(key.data, key.size);
            SiblingName& entry = scratch.names[entryIndex];
            const std::uint32_t source = addSource(scratch, child, writer);
            if (entry.count < 2) {
                entry.member = std::uint32_t(members.size() - memberBase);
                members.push_back(
                    { key.data, key.size, std::uint32_t(entryIndex), false, source, source });
            } else {
                foldRepeatedChild(memberBase, entryIndex, source, scratch);
            }
        }

        const std::size_t memberEnd = members.size();
        for (std::size_t i = memberBase; i < memberEnd; ++i) {
            // Copies: writing a child grows the scratch stacks.
            const MemberSlot slot = members[i];
            if (!slot.isArray) {
                translateMember(
                    slot.name, slot.nameSize, *scratch.sources[slot.first].node, writer, scratch);
                continue;
            }
            writer.Key(slot.name, slot.nameSize);
            writer.StartArray();
            for (std::uint32_t index = slot.first;; index = scratch.sources[index].next) {
                translateNode(*scratch.sources[index].node, writer, scratch);
                if (index == slot.last)
                    break;
            }
            writer.EndArray();
        }
        writer.EndObject();

        members.resize(memberBase);
        scratch.sources.resize(sourceBase);
    }

    void translateElement(const XmlNode& element, JsonWriter& writer, TranslationScratch& scratch)
    {
        const XmlNode* first = element.first_node();
        const bool hasAttributes = element.first_attribute() != nullptr;
        const bool loneText
            = first && first->type() == rapidxml::node_data && !first->next_sibling();

        if (loneText && !hasAttributes) {
            writer.String(first->value(), first->value_size());
        } else if (loneText) {
            writer.StartObject();
            writer.Member(textMemberName, textMemberSize, first->value(), first->value_size());
            appendAttributes(element, writer);
            writer.EndObject();
        } else if (first && !first->next_sibling() && !hasAttributes) {
            // One child and nothing to fold it with: spare the walk its tables. Chains of such
            // elements are common and deep.
            const MemberName key = memberNameOf(*first, writer);
            writer.StartObject();
            translateMember(key.data, key.size, *first, writer, scratch);
            writer.EndObject();
        } else if (first) {
            walkChildren(element, writer, scratch);
        } else if (hasAttributes) {
            writer.StartObject();
            appendAttributes(element, writer);
            writer.EndObject();
        } else {
            writer.Null();
        }
    }

} // namespace

void translateMember(const char* name, std::size_t nameSize, const XmlNode& node,
    JsonWriter& writer, TranslationScratch& scratch)
{
    // One text, alone or an element's only content without attributes: a string, written with
    // its name at once.
    const XmlNode* text = &node;
    if (node.type() == rapidxml::node_element) {
        text = node.first_node();
        if (!text || text->type() != rapidxml::node_data || text->next_sibling()
            || node.first_attribute())
            text = nullptr;
    } else if (!isCharacterData(node)) {
        text = nullptr;
    }
    if (text) {
        writer.Member(name, nameSize, text->value(), text->value_size());
        return;
    }
    writer.Key(name, nameSize);
    translateNode(node, writer, scratch);
}

void translateNode(const XmlNode& node, JsonWriter& writer, TranslationScratch& scratch)
{
    switch (node.type()) {
    case rapidxml::node_data:
    case rapidxml::node_cdata:
        writer.String(node.value(), node.value_size());
        return;
    case rapidxml::node_element:
        translateElement(node, writer, scratch);
        return;
    default:
        // The parse flags in use produce no other kind of node.
        std::fputs("err data!!\n", stderr);
        std::fflush(stderr);
        writer.StartObject();
        writer.EndObject();
        return;
    }
}

} // namespace tavren
