// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "qt_json_writer.h"

#include "qt_json_assembly.h"
#include "qt_json_output.h"

#include <algorithm>
#include <cstring>

namespace tavren {
namespace {

    using Value = JsonValue;
    using Member = Value::Member;

    bool read(const std::string& json, JsonDocument& document)
    {
        // Iteratively, so that deep nesting costs no stack; not in place, so that the text
        // stays for the caller's other route.
        document.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
        return !document.HasParseError();
    }

    // Writes the document as writeQtJsonDocument does; `size` is about the size of what comes
    // out.
    QtJsonWriting writeDocument(const std::string& json, JsonLayout layout, std::size_t size,
        std::string& out, const ListedNames* listed)
    {
        JsonDocument document;
        if (!read(json, document))
            return QtJsonWriting::Unsure;
        out.clear();
        out.reserve(size);
        QtJsonOutput output(layout, out, nullptr, listed);
        const QtJsonWriting result = output.value(document, 0);
        if (result == QtJsonWriting::Written && layout == JsonLayout::Indented)
            out += '\n';
        return result;
    }

    // The JSON text comes out at about the size of the translation's, more with indentation.
    std::size_t writtenSize(std::size_t jsonSize, JsonLayout layout)
    {
        return layout == JsonLayout::Indented ? 2 * jsonSize : jsonSize + 1;
    }

    // The item at the end of the element path `names` in the translated document, or null
    // where the path does not lead through ancestors that hold only attributes besides it.
    const Value* itemOnPath(const Value& document, const std::vector<std::string>& names)
    {
        if (names.empty())
            return nullptr;
        const Value* item = &document;
        for (const std::string& name : names) {
            if (!item->IsObject())
                return nullptr;
            const Value* next = nullptr;
            for (const Member& member : item->GetObject()) {
                const bool onPath = member.name.GetStringLength() == name.size()
                    && std::memcmp(member.name.GetString(), name.data(), name.size()) == 0;
                // Anything but the path and attributes could reach deeper than the item.
                if ((onPath && next) || (!onPath && !member.value.IsString()))
                    return nullptr;
                if (onPath)
                    next = &member.value;
            }
            if (!next)
                return nullptr;
            item = next;
        }
        return item;
    }

} // namespace

QtJsonWriting writeQtJsonDocument(
    const std::string& json, JsonLayout layout, std::string& out, const ListedNames* listed)
{
    return writeDocument(json, layout, writtenSize(json.size(), layout), out, listed);
}

namespace {

    // The item on `names` written at `level`, the number of elements above it and its own.
    QtJsonWriting writeItem(const std::string& json, const std::vector<std::string>& names,
        int level, std::string& out, const ListedNames* listed)
    {
        JsonDocument document;
        const Value* item = read(json, document) ? itemOnPath(document, names) : nullptr;
        if (!item)
            return QtJsonWriting::Unsure;
        out.clear();
        QtJsonOutput output(JsonLayout::Compact, out, nullptr, listed);
        out += '{';
        if (!output.string(names.back().data(), names.back().size()))
            return QtJsonWriting::Unsure;
        out += ':';
        const QtJsonWriting result = output.value(*item, level);
        out += '}';
        return result;
    }

} // namespace

QtJsonWriting writeQtJsonItem(const std::string& json, const std::vector<std::string>& names,
    std::string& out, const ListedNames* listed)
{
    return writeItem(json, names, int(names.size()), out, listed);
}

QtJsonWriting writeQtJsonItemUnder(const std::string& json, const std::string& name, int ancestors,
    std::string& out, const ListedNames* listed)
{
    return writeItem(json, { name }, ancestors + 1, out, listed);
}

QtJsonWriting writeQtJsonValue(const std::string& json, const std::vector<std::string>& names,
    JsonLayout layout, std::string& out, int& depth, const ListedNames* listed)
{
    JsonDocument document;
    const Value* item = read(json, document) ? itemOnPath(document, names) : nullptr;
    if (!item)
        return QtJsonWriting::Unsure;
    out.clear();
    out.reserve(writtenSize(json.size(), layout));
    QtJsonOutput output(layout, out, nullptr, listed);
    const int enclosing = int(names.size());
    const QtJsonWriting result = output.value(*item, enclosing);
    depth = std::max(0, output.deepestLevel() - enclosing);
    return result;
}

QtJsonWriting assembleQtJsonDocument(const std::string& skeletonJson,
    std::vector<WrittenChild>& children, JsonLayout layout, std::string& out,
    const ListedNames* listed)
{
    QtJsonAssembly assembly(layout, listed);
    WrittenChildren values;
    for (WrittenChild& child : children) {
        values.add(child.name, child.value, child.depth, 0);
        std::string().swap(child.value);
    }
    assembly.add(std::move(values));
    const QtJsonWriting result = assembly.plan(skeletonJson);
    if (result != QtJsonWriting::Written)
        return result;
    out.assign(assembly.size(), '\0');
    for (std::size_t piece = 0; piece < assembly.pieces(); ++piece)
        assembly.write(piece, out.data());
    return QtJsonWriting::Written;
}

} // namespace tavren
