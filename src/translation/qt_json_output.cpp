// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "qt_json_output.h"

#include <algorithm>
#include <cstring>

namespace tavren {
namespace {

    using Value = JsonValue;
    using Member = Value::Member;

    bool lessNameInUtf16(const Value& a, const Value& b)
    {
        return lessInUtf16(a.GetString(), a.GetStringLength(), b.GetString(), b.GetStringLength());
    }

    bool sameString(const Value& a, const Value& b)
    {
        return a.GetStringLength() == b.GetStringLength()
            && std::memcmp(a.GetString(), b.GetString(), a.GetStringLength()) == 0;
    }

    bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

    // The length of the UTF-8 sequence that begins at `s`, or 0 where it is not strict UTF-8
    // (overlong, a surrogate, beyond U+10FFFF, cut short). Qt's reader takes noncharacters.
    std::size_t sequenceSize(const unsigned char* s, std::size_t available)
    {
        const unsigned char lead = s[0];
        if (lead >= 0xC2 && lead <= 0xDF)
            return available >= 2 && isContinuation(s[1]) ? 2 : 0;
        if (lead >= 0xE0 && lead <= 0xEF) {
            if (available < 3 || !isContinuation(s[1]) || !isContinuation(s[2]))
                return 0;
            const bool overlongOrSurrogate
                = (lead == 0xE0 && s[1] < 0xA0) || (lead == 0xED && s[1] >= 0xA0);
            return overlongOrSurrogate ? 0 : 3;
        }
        if (lead >= 0xF0 && lead <= 0xF4) {
            if (available < 4 || !isContinuation(s[1]) || !isContinuation(s[2])
                || !isContinuation(s[3]))
                return 0;
            const bool overlongOrBeyond
                = (lead == 0xF0 && s[1] < 0x90) || (lead == 0xF4 && s[1] >= 0x90);
            return overlongOrBeyond ? 0 : 4;
        }
        return 0;
    }

    bool allNull(const Value& array)
    {
        for (const Value& element : array.GetArray()) {
            if (!element.IsNull())
                return false;
        }
        return true;
    }

} // namespace

// UTF-8 bytes order as code points do, and so do UTF-16 code units but for one case: a
// character from U+E000 to U+FFFF (lead byte EE or EF) comes after one beyond U+FFFF (lead byte
// F0 to F4), whose leading surrogate lies below U+E000. Both strings are valid UTF-8, so their
// first differing bytes begin characters in both or in neither.
bool lessInUtf16(const char* a, std::size_t aSize, const char* b, std::size_t bSize)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    const std::size_t common = std::min(aSize, bSize);
    for (std::size_t i = 0; i < common; ++i) {
        if (x[i] == y[i])
            continue;
        const bool flipped = (x[i] >= 0xEE && x[i] <= 0xEF && y[i] >= 0xF0)
            || (y[i] >= 0xEE && y[i] <= 0xEF && x[i] >= 0xF0);
        return flipped ? x[i] > y[i] : x[i] < y[i];
    }
    return aSize < bSize;
}

QtJsonOutput::QtJsonOutput(
    JsonLayout layout, std::string& out, ChildSlots* children, const ListedNames* listed)
    : indented_(layout == JsonLayout::Indented)
    , out_(out)
    , children_(children)
    , listed_(listed && !listed->empty() ? listed : nullptr)
{
}

QtJsonWriting QtJsonOutput::value(const Value& value, int enclosing)
{
    switch (value.GetType()) {
    case rapidjson::kNullType:
        if (children_ && enclosing >= rootMemberLevel)
            return children_->one(memberName_, enclosing, out_);
        out_ += "null";
        return QtJsonWriting::Written;
    case rapidjson::kStringType:
        return string(value.GetString(), value.GetStringLength()) ? QtJsonWriting::Written
                                                                  : QtJsonWriting::Unsure;
    case rapidjson::kObjectType:
        return enclosing >= maxQtJsonDepth ? QtJsonWriting::TooDeep : object(value, enclosing + 1);
    case rapidjson::kArrayType:
        return enclosing >= maxQtJsonDepth ? QtJsonWriting::TooDeep : array(value, enclosing + 1);
    default:
        // The translation writes no numbers and no booleans.
        return QtJsonWriting::Unsure;
    }
}

bool QtJsonOutput::string(const char* text, std::size_t size)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    out_ += '"';
    std::size_t at = 0;
    if (size >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
        out_ += "\\uFEFF";
        at = 3;
    }
    std::size_t plainFrom = at;
    while (at < size) {
        const unsigned char c = s[at];
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++at;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t sequence = sequenceSize(s + at, size - at);
            if (sequence == 0)
                return false;
            at += sequence;
            continue;
        }
        out_.append(text + plainFrom, at - plainFrom);
        escape(c);
        plainFrom = ++at;
    }
    out_.append(text + plainFrom, size - plainFrom);
    out_ += '"';
    return true;
}

void QtJsonOutput::escape(unsigned char c)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    switch (c) {
    case '"':
        out_ += "\\\"";
        return;
    case '\\':
        out_ += "\\\\";
        return;
    case '\b':
        out_ += "\\b";
        return;
    case '\f':
        out_ += "\\f";
        return;
    case '\n':
        out_ += "\\n";
        return;
    case '\r':
        out_ += "\\r";
        return;
    case '\t':
        out_ += "\\t";
        return;
    default:
        const char unicode[] = { '\\', 'u', '0', '0', hexDigits[c >> 4], hexDigits[c & 15] };
        out_.append(unicode, sizeof unicode);
    }
}

void QtJsonOutput::lineAndIndent(int level)
{
    out_ += '\n';
    out_.append(std::size_t(level) * qtJsonIndentWidth, ' ');
}

// Indented, an empty container too closes on a line of its own: "[\n    ]".
void QtJsonOutput::close(char closing, int level)
{
    if (indented_)
        lineAndIndent(level - 1);
    out_ += closing;
}

void QtJsonOutput::separate(bool first, int level)
{
    if (!first)
        out_ += ',';
    if (indented_)
        lineAndIndent(level);
}

QtJsonWriting QtJsonOutput::object(const Value& object, int level)
{
    deepest_ = std::max(deepest_, level);
    // The members in QString order, on a stack that nested objects share.
    const std::size_t base = order_.size();
    for (const Member& member : object.GetObject())
        order_.push_back(&member);
    std::sort(order_.begin() + std::ptrdiff_t(base), order_.end(),
        [](const Member* a, const Member* b) { return lessNameInUtf16(a->name, b->name); });
    const std::size_t end = order_.size();
    QtJsonWriting result = QtJsonWriting::Written;
    out_ += '{';
    for (std::size_t i = base; i < end && result == QtJsonWriting::Written; ++i) {
        const Member* member = order_[i];
        // A QVariantMap holds a name once.
        if (i > base && sameString(order_[i - 1]->name, member->name)) {
            result = QtJsonWriting::Unsure;
            break;
        }
        separate(i == base, level);
        if (!string(member->name.GetString(), member->name.GetStringLength())) {
            result = QtJsonWriting::Unsure;
            break;
        }
        out_ += indented_ ? ": " : ":";
        memberName_ = &member->name;
        // The outermost object's member is the item's own, or the root's.
        const bool listed = listed_ && level > 1
            && listed_->lists(member->name.GetString(), member->name.GetStringLength());
        result = listed ? listedValue(member->value, level) : value(member->value, level);
    }
    order_.resize(base);
    close('}', level);
    return result;
}

QtJsonWriting QtJsonOutput::array(const Value& array, int level)
{
    deepest_ = std::max(deepest_, level);
    out_ += '[';
    // The list of a name that several children share: their values are left whole to the
    // slots, one list of them, rather than one slot each.
    if (children_ && level >= rootMemberLevel && !array.Empty() && allNull(array)) {
        const QtJsonWriting result = children_->list(memberName_, array.Size(), level, out_);
        if (result != QtJsonWriting::Written)
            return result;
        close(']', level);
        return QtJsonWriting::Written;
    }
    bool first = true;
    for (const Value& element : array.GetArray()) {
        separate(first, level);
        first = false;
        const QtJsonWriting result = value(element, level);
        if (result != QtJsonWriting::Written)
            return result;
    }
    close(']', level);
    return QtJsonWriting::Written;
}

// A member's value as Tavren::transContentAsList reads it: a list stays, null is an empty list,
// and anything else is the one element of a list.
QtJsonWriting QtJsonOutput::listedValue(const Value& value, int enclosing)
{
    if (value.IsArray())
        return this->value(value, enclosing);
    if (enclosing >= maxQtJsonDepth)
        return QtJsonWriting::TooDeep;
    const int level = enclosing + 1;
    deepest_ = std::max(deepest_, level);
    out_ += '[';
    QtJsonWriting result = QtJsonWriting::Written;
    if (value.IsNull() && children_ && enclosing >= rootMemberLevel) {
        result = children_->alone(memberName_, level, out_);
    } else if (!value.IsNull()) {
        separate(true, level);
        result = this->value(value, level);
    }
    if (result != QtJsonWriting::Written)
        return result;
    close(']', level);
    return QtJsonWriting::Written;
}

} // namespace tavren
