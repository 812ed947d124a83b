// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_QT_JSON_WRITER_H
#define TAVREN_QT_JSON_WRITER_H

#include <string>
#include <vector>

namespace tavren {

class ListedNames;

// The deepest nesting of arrays and objects that QJsonDocument::fromJson reads, the outermost
// container counted; parse refuses a translation nested deeper.
constexpr int maxQtJsonDepth = 1024;

enum class JsonLayout {
    Compact, // as QJsonDocument::Compact
    Indented, // as QJsonDocument::Indented: 4 spaces a level, ": " after a member name
};

enum class QtJsonWriting {
    Written,
    // Nested deeper than maxQtJsonDepth: parse would give no tree.
    TooDeep,
    // Bytes whose fate in Qt's JSON reader this writer does not promise: a string that is not
    // strict UTF-8, a member name twice in one object, the item's ancestors not as expected
    // (none of which a checked text's translation holds). The caller takes parse's route.
    Unsure,
};

// Writes the translation's JSON text (translateDocument's) as the bytes of
// QJsonDocument::fromVariant(parse(text)).toJson(layout), with no Qt: the members of each object in
// QString order (UTF-16 code units, so U+E000 to U+FFFF come after the characters beyond U+FFFF),
// strings escaped as toJson escapes them ('"', '\' and the characters below U+0020, all else as
// UTF-8), with one difference: a U+FEFF that begins a string is written "\uFEFF", which Qt's
// reader keeps where it drops the raw character. Compact text ends without a line break, indented
// text with one, as toJson's do. Each writer here writes the members that `listed` names as
// lists (listed_names.h), the levels that their lists add counted in the depth.
QtJsonWriting writeQtJsonDocument(const std::string& json, JsonLayout layout, std::string& out,
    const ListedNames* listed = nullptr);

// The same for one item of a streamed document: `json` translates a document whose element
// path `names` (UTF-8, the root first) leads to the item through ancestors that hold nothing
// but their attributes and the next element down. Writes {"ITEM":VALUE} compactly, without
// a line break. The depth counted is that of the whole document, as parse counts it.
QtJsonWriting writeQtJsonItem(const std::string& json, const std::vector<std::string>& names,
    std::string& out, const ListedNames* listed = nullptr);

// The same for the translation of the item alone, `name` its root, under `ancestors` elements
// that hold nothing but the next element down: what writeQtJsonItem writes of the translation
// of the item in those ancestors, whose depth counts them, without their being translated and
// read again for each item.
QtJsonWriting writeQtJsonItemUnder(const std::string& json, const std::string& name, int ancestors,
    std::string& out, const ListedNames* listed = nullptr);

// A whole document can be written from parts made apart: the values of the root's child
// elements, each written on its own, and a skeleton, the document with each child of the root
// replaced by an empty element of its name, whose translation holds a null where each child's
// value goes (the k-th null under a name stands for the k-th child of that name).

// Writes only the value of the item that writeQtJsonItem finds by the same path and rules,
// in `layout`, as it stands as a member of its parent's object: the first line unindented,
// the lines after it indented for the item's level. `depth` is the nesting of the value
// itself (0 for a string or null), so that a list level that only the skeleton shows can be
// counted. A child of the root that `listed` names is written as it is: its list is the
// assembly's to write, since only the skeleton shows whether its name is repeated.
QtJsonWriting writeQtJsonValue(const std::string& json, const std::vector<std::string>& names,
    JsonLayout layout, std::string& out, int& depth, const ListedNames* listed = nullptr);

// One child of the root as writeQtJsonValue wrote it, with names {ROOT, name}.
struct WrittenChild {
    std::string name; // the element's qualified name, UTF-8
    std::string value;
    int depth;
};

// Writes what writeQtJsonDocument writes of the whole document's translation, from the
// translation of its skeleton and its root's children in document order, written in the same
// layout, on one thread: QtJsonAssembly (qt_json_assembly.h) does the same on several, from
// the values in buffers. Each child's value is freed once it is copied. Gives TooDeep where a
// child's value nests too deep in the list that holds it; a child that writeQtJsonValue found
// TooDeep makes the whole document so, which the caller answers without assembling. Gives Unsure
// where the children do not match the skeleton's nulls.
QtJsonWriting assembleQtJsonDocument(const std::string& skeletonJson,
    std::vector<WrittenChild>& children, JsonLayout layout, std::string& out,
    const ListedNames* listed = nullptr);

} // namespace tavren

#endif // TAVREN_QT_JSON_WRITER_H
