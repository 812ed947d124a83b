#include "translation.h"

#include <rapidxml/rapidxml.hpp>

#include <cstring>

// Walks the text the way rapidxml::xml_document::parse<0> does, but only to learn how deep its
// recursion would go. Where the parser would raise an error the walk simply stops: the parser
// never gets deeper than that point either.

namespace tavren {
namespace {

    using Tables = rapidxml::internal::lookup_tables<0>;

    bool isWhitespace(char c) { return Tables::lookup_whitespace[static_cast<unsigned char>(c)]; }
    bool isNodeNameChar(char c) { return Tables::lookup_node_name[static_cast<unsigned char>(c)]; }
    bool isAttributeNameChar(char c)
    {
        return Tables::lookup_attribute_name[static_cast<unsigned char>(c)];
    }

    void skipWhitespace(const char*& p)
    {
        while (isWhitespace(*p))
            ++p;
    }

    void skipNodeName(const char*& p)
    {
        while (isNodeNameChar(*p))
            ++p;
    }

    // Moves past the first `terminator`; false when the text ends first.
    bool skipPast(const char*& p, const char* terminator)
    {
        const char* found = std::strstr(p, terminator);
        if (!found)
            return false;
        p = found + std::strlen(terminator);
        return true;
    }

    bool skipPastChar(const char*& p, char terminator)
    {
        const char* found = std::strchr(p, terminator);
        if (!found)
            return false;
        p = found + 1;
        return true;
    }

    // A document type declaration: ends at the first ">" outside brackets, counting every
    // "[" and "]" wherever it stands.
    bool skipDoctype(const char*& p)
    {
        while (*p != '>') {
            if (*p == '\0')
                return false;
            if (*p == '[') {
                ++p;
                for (int depth = 1; depth > 0; ++p) {
                    if (*p == '[')
                        ++depth;
                    else if (*p == ']')
                        --depth;
                    else if (*p == '\0')
                        return false;
                }
            } else {
                ++p;
            }
        }
        ++p;
        return true;
    }

    bool startsWith(const char* p, const char* prefix)
    {
        return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
    }

    enum class Tag { Opened, Closed, Skipped, Failed };

    // Reads an element's start tag up to and including ">" or "/>".
    Tag readStartTag(const char*& p)
    {
        const char* name = p;
        skipNodeName(p);
        if (p == name)
            return Tag::Failed;
        skipWhitespace(p);
        while (isAttributeNameChar(*p)) {
            ++p;
            while (isAttributeNameChar(*p))
                ++p;
            skipWhitespace(p);
            if (*p != '=')
                return Tag::Failed;
            ++p;
            skipWhitespace(p);
            const char quote = *p;
            if (quote != '\'' && quote != '"')
                return Tag::Failed;
            ++p;
            if (!skipPastChar(p, quote))
                return Tag::Failed;
            skipWhitespace(p);
        }
        if (*p == '>') {
            ++p;
            return Tag::Opened;
        }
        if (p[0] == '/' && p[1] == '>') {
            p += 2;
            return Tag::Closed;
        }
        return Tag::Failed;
    }

    // Reads one markup item; `p` stands just after its "<".
    Tag readMarkup(const char*& p)
    {
        if (*p == '?')
            return skipPast(++p, "?>") ? Tag::Skipped : Tag::Failed;
        if (*p != '!')
            return readStartTag(p);
        if (startsWith(p, "!--")) {
            p += 3;
            return skipPast(p, "-->") ? Tag::Skipped : Tag::Failed;
        }
        if (startsWith(p, "![CDATA[")) {
            p += 8;
            return skipPast(p, "]]>") ? Tag::Skipped : Tag::Failed;
        }
        if (startsWith(p, "!DOCTYPE") && isWhitespace(p[8])) {
            p += 9;
            return skipDoctype(p) ? Tag::Skipped : Tag::Failed;
        }
        return skipPastChar(++p, '>') ? Tag::Skipped : Tag::Failed;
    }

    // Reads an end tag; `p` stands just after its "</". The name is not checked.
    bool readEndTag(const char*& p)
    {
        skipNodeName(p);
        skipWhitespace(p);
        if (*p != '>')
            return false;
        ++p;
        return true;
    }

} // namespace

int parserNestingDepth(const char* text, int limit)
{
    const char* p = text;
    if (startsWith(p, "\xEF\xBB\xBF"))
        p += 3;

    int depth = 0;
    int deepest = 0;
    while (deepest <= limit) {
        if (depth == 0) {
            skipWhitespace(p);
            if (*p != '<')
                break; // the end of the text, or "expected <"
        } else {
            // Element content: text runs up to the next "<"; the end of the text is an error.
            p = std::strchr(p, '<');
            if (!p)
                break;
            if (p[1] == '/') {
                p += 2;
                if (!readEndTag(p))
                    break;
                --depth;
                continue;
            }
        }
        ++p;
        const Tag tag = readMarkup(p);
        if (tag == Tag::Failed)
            break;
        if (tag == Tag::Opened || tag == Tag::Closed) {
            if (depth + 1 > deepest)
                deepest = depth + 1;
            if (tag == Tag::Opened)
                ++depth;
        }
    }
    return deepest;
}

} // namespace tavren
