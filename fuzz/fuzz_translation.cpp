// Drives the translation on raw bytes, including text that Qt's reader would refuse.
#include "translation.h"

#include <rapidjson/document.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int elementDepth(const rapidxml::xml_node<char>& node)
{
    int deepest = 0;
    for (auto* child = node.first_node(); child; child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element) {
            const int depth = 1 + elementDepth(*child);
            if (depth > deepest)
                deepest = depth;
        }
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const std::vector<char> original = text;

    // parse turns deeper documents away before the recursive parser sees them.
    const int depth = tavren::parserNestingDepth(text.data(), tavren::maxConvertibleDepth);
    if (depth > tavren::maxConvertibleDepth)
        return 0;

    std::string json;
    try {
        json = tavren::translateDocument(text.data());
    } catch (const rapidxml::parse_error&) {
        return 0;
    }

    // The depth scan must agree with the tree that the parser built.
    std::vector<char> again = original;
    rapidxml::xml_document<char> xml;
    xml.parse<0>(again.data());
    if (elementDepth(xml) != depth)
        std::abort();

    // The JSON text is one whole object with no zero byte inside.
    if (json.find('\0') != std::string::npos)
        std::abort();
    rapidjson::Document document;
    document.Parse(json.c_str(), json.size());
    if (document.HasParseError() || !document.IsObject())
        std::abort();
    return 0;
}
