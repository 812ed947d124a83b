// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_QT_JSON_OUTPUT_H
#define TAVREN_QT_JSON_OUTPUT_H

#include "listed_names.h"
#include "qt_json_writer.h"
#include "throwing_allocator.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tavren {

constexpr std::size_t qtJsonIndentWidth = 4;

// Where a child of the root stands as a member of the root's object: inside the document's
// object and the root's.
constexpr int rootMemberLevel = 2;

// Orders two UTF-8 strings as QString orders their UTF-16 forms.
bool lessInUtf16(const char* a, std::size_t aSize, const char* b, std::size_t bSize);

// Where the nulls inside the root's object of a skeleton's translation stand for the root's
// children: the writer leaves their values to it.
class ChildSlots {
public:
    virtual ~ChildSlots() = default;

    // The next child named `name` goes where `out` ends, inside `enclosing` arrays and objects.
    virtual QtJsonWriting one(const JsonValue* name, int enclosing, std::string& out) = 0;

    // The next `count` children named `name` go where `out` ends as the elements of a list at
    // `level`, each after the separator that the writer would have put before it.
    virtual QtJsonWriting list(
        const JsonValue* name, std::size_t count, int level, std::string& out)
        = 0;

    // The next child named `name` goes where `out` ends as the one element of a list at
    // `level`, after the separator that the writer would have put before it; a child whose
    // value is null goes without either, leaving the list empty.
    virtual QtJsonWriting alone(const JsonValue* name, int level, std::string& out) = 0;
};

// Writes a translation's JSON values as QJsonDocument::toJson writes them (qt_json_writer.h
// says how).
class QtJsonOutput {
public:
    // With `children`, a null inside the root's object stands for a child's value. The members
    // that `listed` names below the outermost object are written as lists.
    QtJsonOutput(JsonLayout layout, std::string& out, ChildSlots* children = nullptr,
        const ListedNames* listed = nullptr);

    // The deepest level of nesting written so far.
    int deepestLevel() const { return deepest_; }

    // Writes `value`, which lies inside `enclosing` arrays and objects.
    QtJsonWriting value(const JsonValue& value, int enclosing);

    // Writes a string as toJson escapes it; false where it is not what toJson could have read.
    bool string(const char* text, std::size_t size);

private:
    void escape(unsigned char c);
    void lineAndIndent(int level);
    void close(char closing, int level);
    void separate(bool first, int level);
    QtJsonWriting object(const JsonValue& object, int level);
    QtJsonWriting array(const JsonValue& array, int level);
    QtJsonWriting listedValue(const JsonValue& value, int enclosing);

    const bool indented_;
    std::string& out_;
    std::vector<const JsonValue::Member*> order_;
    ChildSlots* const children_;
    const ListedNames* const listed_; // null when none are
    const JsonValue* memberName_ = nullptr; // of the member whose value is being written
    int deepest_ = 0;
};

} // namespace tavren

#endif // TAVREN_QT_JSON_OUTPUT_H
