// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "node_translation.h"

#include "listed_names.h"
#include "qt_json_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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

    enum class Bracket { Object, Array };

    // Opens an object or an array; in Qt's order, where Qt's reader would read it no deeper,
    // gives up.
    void open(Bracket bracket, JsonWriter& writer, TranslationScratch& scratch)
    {
        if (QtOrder* order = scratch.qtOrder) {
            if (++order->depth > maxQtJsonDepth)
                throw NotInQtOrder();
            order->deepest = std::max(order->deepest, order->depth);
        }
        if (bracket == Bracket::Object)
            writer.StartObject();
        else
            writer.StartArray();
    }

    void close(Bracket bracket, JsonWriter& writer, TranslationScratch& scratch)
    {
        if (scratch.qtOrder)
            --scratch.qtOrder->depth;
        if (bracket == Bracket::Object)
            writer.EndObject();
        else
            writer.EndArray();
    }

    void writeAttribute(const XmlAttribute& attribute, JsonWriter& writer)
    {
        writer.Member(attributePrefix, attribute.name(), attribute.name_size(), attribute.value(),
            attribute.value_size());
    }

    // A member's name as a QString orders it: an attribute's with its '@' before it. A child's
    // member name never begins with '@' (whoever adds one makes sure), so '@' and that name's
    // first byte decide between an attribute and a child; both are ASCII or the child's is a
    // lead byte, which orders after ASCII in UTF-16 too.
    bool lessInQtOrder(const OrderedMember& a, const OrderedMember& b)
    {
        if (a.isAttribute == b.isAttribute)
            return lessInUtf16(a.name, a.nameSize, b.name, b.nameSize);
        if (a.isAttribute)
            return static_cast<unsigned char>(b.name[0]) > attributePrefix;
        return static_cast<unsigned char>(a.name[0]) < attributePrefix;
    }

    bool sameName(const OrderedMember& a, const OrderedMember& b)
    {
        return a.isAttribute == b.isAttribute && a.nameSize == b.nameSize
            && std::memcmp(a.name, b.name, a.nameSize) == 0;
    }

    void pushAttributes(const XmlNode& element, std::vector<OrderedMember>& ordered)
    {
        for (const XmlAttribute* attribute = element.first_attribute(); attribute;
             attribute = attribute->next_attribute())
            ordered.push_back({ attribute->name(), attribute->name_size(), true, attribute, 0 });
    }

    void writeSlot(const MemberSlot& slot, JsonWriter& writer, TranslationScratch& scratch);

    // Writes the members above `base` on the ordered stack sorted by name, then drops them. A
    // QVariantMap holds a name once: a checked text has no attribute twice, and the children's
    // members are one per name, so a name twice means a text that Qt did not check.
    void writeOrdered(std::size_t base, JsonWriter& writer, TranslationScratch& scratch)
    {
        auto& ordered = scratch.ordered;
        std::sort(ordered.begin() + std::ptrdiff_t(base), ordered.end(), lessInQtOrder);
        const std::size_t end = ordered.size();
        for (std::size_t i = base + 1; i < end; ++i) {
            if (sameName(ordered[i - 1], ordered[i]))
                throw NotInQtOrder();
        }
        for (std::size_t i = base; i < end; ++i) {
            // Copies: writing a child grows the stacks.
            const OrderedMember member = ordered[i];
            if (member.isAttribute) {
                writeAttribute(*member.attribute, writer);
            } else {
                const MemberSlot slot = scratch.members[member.slot];
                writeSlot(slot, writer, scratch);
            }
        }
        ordered.resize(base);
    }

    // Writes "@name": value for each attribute: in document order, or in Qt's.
    void appendAttributes(const XmlNode& element, JsonWriter& writer, TranslationScratch& scratch)
    {
        if (scratch.qtOrder) {
            const std::size_t base = scratch.ordered.size();
            pushAttributes(element, scratch.ordered);
            writeOrdered(base, writer, scratch);
            return;
        }
        for (const XmlAttribute* attribute = element.first_attribute(); attribute;
             attribute = attribute->next_attribute())
            writeAttribute(*attribute, writer);
    }

    // What translateElement writes as null.
    bool translatesToNull(const XmlNode& node)
    {
        return node.type() == rapidxml::node_element && !node.first_node()
            && !node.first_attribute();
    }

    bool isListed(const char* name, std::size_t nameSize, const TranslationScratch& scratch)
    {
        return scratch.qtOrder && scratch.qtOrder->listed
            && scratch.qtOrder->listed->lists(name, nameSize);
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

    // A member of the children walk: one child's, or the list of all of one name.
    void writeSlot(const MemberSlot& slot, JsonWriter& writer, TranslationScratch& scratch)
    {
        if (!slot.isArray) {
            translateMember(
                slot.name, slot.nameSize, *scratch.sources[slot.first].node, writer, scratch);
            return;
        }
        writer.Key(slot.name, slot.nameSize);
        open(Bracket::Array, writer, scratch);
        for (std::uint32_t index = slot.first;; index = scratch.sources[index].next) {
            translateNode(*scratch.sources[index].node, writer, scratch);
            if (index == slot.last)
                break;
        }
        close(Bracket::Array, writer, scratch);
    }

    // Writes the attribute members first, as they come: folding moves only the members of
    // children, so they stay in front. Then lays out one member per child name, folding
    // repeated names into arrays, and writes them, translating each child in turn. In Qt's
    // order, the attributes and the children's members are sorted together once laid out.
    void walkChildren(const XmlNode& element, JsonWriter& writer, TranslationScratch& scratch)
    {
        open(Bracket::Object, writer, scratch);
        if (!scratch.qtOrder)
            appendAttributes(element, writer, scratch);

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
        if (scratch.qtOrder) {
            const std::size_t base = scratch.ordered.size();
            pushAttributes(element, scratch.ordered);
            for (std::size_t i = memberBase; i < memberEnd; ++i) {
                if (members[i].name[0] == attributePrefix)
                    throw NotInQtOrder(); // no XML name begins so; lessInQtOrder counts on it
                scratch.ordered.push_back(
                    { members[i].name, members[i].nameSize, false, nullptr, std::uint32_t(i) });
            }
            writeOrdered(base, writer, scratch);
        } else {
            for (std::size_t i = memberBase; i < memberEnd; ++i) {
                // A copy: writing a child grows the scratch stacks.
                const MemberSlot slot = members[i];
                writeSlot(slot, writer, scratch);
            }
        }
        close(Bracket::Object, writer, scratch);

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
            // "#text" comes before every "@name" in Qt's order too.
            open(Bracket::Object, writer, scratch);
            writer.Member(textMemberName, textMemberSize, first->value(), first->value_size());
            appendAttributes(element, writer, scratch);
            close(Bracket::Object, writer, scratch);
        } else if (first && !first->next_sibling() && !hasAttributes) {
            // One child and nothing to fold it with: spare the walk its tables. Chains of such
            // elements are common and deep.
            const MemberName key = memberNameOf(*first, writer);
            open(Bracket::Object, writer, scratch);
            translateMember(key.data, key.size, *first, writer, scratch);
            close(Bracket::Object, writer, scratch);
        } else if (first) {
            walkChildren(element, writer, scratch);
        } else if (hasAttributes) {
            open(Bracket::Object, writer, scratch);
            appendAttributes(element, writer, scratch);
            close(Bracket::Object, writer, scratch);
        } else {
            writer.Null();
        }
    }

} // namespace

void translateMember(const char* name, std::size_t nameSize, const XmlNode& node,
    JsonWriter& writer, TranslationScratch& scratch)
{
    // A listed member that is no list yet becomes one of its value, none where it is null.
    if (RAPIDJSON_UNLIKELY(isListed(name, nameSize, scratch))) {
        writer.Key(name, nameSize);
        open(Bracket::Array, writer, scratch);
        const bool empty = translatesToNull(node);
        if (!empty)
            translateNode(node, writer, scratch);
        close(Bracket::Array, writer, scratch);
        scratch.qtOrder->listBytes += empty
            ? std::ptrdiff_t(sizeof "[]") - std::ptrdiff_t(sizeof "null")
            : std::ptrdiff_t(sizeof "[]" - 1);
        return;
    }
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
