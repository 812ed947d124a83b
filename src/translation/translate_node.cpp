#include "node_translation.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace tavren {
namespace {

    // The two member names that the translation makes up itself.
    constexpr char textMemberName[] = "#text";
    constexpr char attributePrefix[] = "@";

    bool isCharacterData(const XmlNode& node)
    {
        return node.type() == rapidxml::node_data || node.type() == rapidxml::node_cdata;
    }

    JsonValue referTo(const char* bytes, std::size_t size)
    {
        return JsonValue(rapidjson::StringRef(bytes, size));
    }

    // Appends "@name": value for each attribute, in document order. The composed name is
    // copied into the pool; the value is referenced where the parser left it.
    void appendAttributes(const XmlNode& element, JsonValue& target, JsonAllocator& allocator)
    {
        constexpr std::size_t prefixSize = sizeof(attributePrefix) - 1;
        for (auto* attribute = element.first_attribute(); attribute;
             attribute = attribute->next_attribute()) {
            const std::size_t size = prefixSize + attribute->name_size();
            auto* name = static_cast<char*>(allocator.Malloc(size + 1));
            std::memcpy(name, attributePrefix, prefixSize);
            std::memcpy(name + prefixSize, attribute->name(), attribute->name_size());
            name[size] = '\0';
            target.AddMember(referTo(name, size),
                referTo(attribute->value(), attribute->value_size()), allocator);
        }
    }

    // The second and every later child of one name: gathers the values of that name into an
    // array. The old member is removed the way RemoveMember does it, the object's last member
    // taking its place, and the name is appended again at the end, so the member order is the
    // one a search-and-remove by name gives; the entries only make finding the member cheap.
    void foldRepeatedChild(JsonValue& object, std::size_t entryIndex, JsonValue& child,
        JsonAllocator& allocator, SiblingNames& names, NameCounts& counts)
    {
        SiblingName& entry = names[entryIndex];
        const JsonValue name = referTo(entry.name, entry.size);
        auto member = object.MemberBegin() + entry.member;
        if (entry.name[0] == attributePrefix[0]) {
            // Only raw text, never a well-formed document, has an element named like an
            // attribute member; the first member of that name may then be the attribute.
            member = object.FindMember(name);
        }

        JsonValue values(std::move(member->value));
        if (!values.IsArray()) {
            JsonValue array(rapidjson::kArrayType);
            array.PushBack(values, allocator);
            values = array;
        }
        values.PushBack(child, allocator);

        const auto last = object.MemberEnd() - 1;
        if (member != last) {
            SiblingName* moved
                = counts.find(last->name.GetString(), last->name.GetStringLength());
            if (moved && moved->member == static_cast<std::uint32_t>(last - object.MemberBegin()))
                moved->member = static_cast<std::uint32_t>(member - object.MemberBegin());
        }
        object.RemoveMember(member);
        entry.member = object.MemberCount();
        object.AddMember(referTo(entry.name, entry.size), values, allocator);
    }

    void walkChildren(const XmlNode& element, JsonValue& target, JsonAllocator& allocator,
        SiblingNames& names)
    {
        NameCounts counts(names);
        for (const XmlNode* child = element.first_node(); child; child = child->next_sibling()) {
            const char* key = textMemberName;
            std::size_t keySize = sizeof(textMemberName) - 1;
            if (!isCharacterData(*child)) {
                key = child->name();
                keySize = child->name_size();
            }
            const std::size_t entryIndex
                = counts.count(key, static_cast<std::uint32_t>(keySize));

            JsonValue value;
            translateNode(*child, value, allocator, names);

            SiblingName& entry = names[entryIndex];
            if (entry.count < 2) {
                entry.member = target.MemberCount();
                target.AddMember(referTo(key, keySize), value, allocator);
            } else {
                foldRepeatedChild(target, entryIndex, value, allocator, names, counts);
            }
        }
    }

    void translateElement(const XmlNode& element, JsonValue& target, JsonAllocator& allocator,
        SiblingNames& names)
    {
        const XmlNode* first = element.first_node();
        const bool hasAttributes = element.first_attribute() != nullptr;
        const bool loneText
            = first && first->type() == rapidxml::node_data && !first->next_sibling();

        if (loneText) {
            JsonValue text = referTo(first->value(), first->value_size());
            if (!hasAttributes) {
                target = text;
                return;
            }
            target.AddMember(rapidjson::StringRef(textMemberName), text, allocator);
            appendAttributes(element, target, allocator);
            return;
        }
        if (!hasAttributes && !first) {
            target.SetNull();
            return;
        }
        if (hasAttributes)
            appendAttributes(element, target, allocator);
        if (first)
            walkChildren(element, target, allocator, names);
    }

} // namespace

void translateNode(const XmlNode& node, JsonValue& target, JsonAllocator& allocator,
    SiblingNames& names)
{
    target.SetObject();
    switch (node.type()) {
    case rapidxml::node_data:
    case rapidxml::node_cdata:
        target.SetString(rapidjson::StringRef(node.value(), node.value_size()));
        return;
    case rapidxml::node_element:
        translateElement(node, target, allocator, names);
        return;
    default:
        // The parse flags in use produce no other kind of node.
        std::fputs("err data!!\n", stderr);
        std::fflush(stderr);
        return;
    }
}

} // namespace tavren
