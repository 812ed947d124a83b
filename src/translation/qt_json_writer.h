// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_QT_JSON_WRITER_H
#define TAVREN_QT_JSON_WRITER_H

#include <string>
#include <vector>

namespace tavren {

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

// Writes the translation's JSON text (translateDocument's) the way the command wrote
// QJsonDocument::fromVariant(parse(text)).toJson(layout), with no Qt: the members of each object in
// QString order (UTF-16 code units, so U+E000 to U+FFFF come after the characters beyond U+FFFF),
// strings escaped as toJson escapes them ('"', '\' and the characters below U+0020, all else as
// UTF-8), and one mend: a U+FEFF that begins a string is written "\uFEFF", which Qt's reader keeps
// where it drops the raw character. Compact text ends without a line break, indented text with one,
// as toJson's do.
QtJsonWriting writeQtJsonDocument(const std::string& json, JsonLayout layout, std::string& out);

// The same for one item of a streamed document: `json` translates a document whose element
// path `names` (UTF-8, the root first) leads to the item through ancestors that hold nothing
// but their attributes and the next element down. Writes {"ITEM":VALUE} compactly, without
// a line break. The depth counted is that of the whole document, as parse counts it.
QtJsonWriting writeQtJsonItem(
    const std::string& json, const std::vector<std::string>& names, std::string& out);

} // namespace tavren

#endif // TAVREN_QT_JSON_WRITER_H
