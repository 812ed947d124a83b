// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "qt_json_writer.h"

#include "throwing_allocator.h"

#include <algorithm>
#include <cstring>

namespace tavren {
namespace {

    using Value = JsonValue;
    using Member = Value::Member;

    constexpr std::size_t indentWidth = 4;

    // Where a child of the root stands as a member of the root's object: inside the
    // document's object and the root's.
    constexpr int rootMemberLevel = 2;

    // Orders two UTF-8 strings as QString orders their UTF-16 forms. UTF-8 bytes order as code
    // points do, and so do UTF-16 code units but for one case: a character from U+E000 to
    // U+FFFF (lead byte EE or EF) comes after one beyond U+FFFF (lead byte F0 to F4), whose
    // leading surrogate lies below U+E000. Both strings are valid UTF-8, so their first
    // differing bytes begin characters in both or in neither.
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

    bool lessInUtf16(const Value& a, const Value& b)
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

    // The root's children, handed out where the skeleton's nulls stand. The skeleton's root
    // object is written in QString order of its member names, so the children are sorted the
    // same way, those of one name staying in document order: then the k-th null met is the
    // k-th child here.
    class ChildValues {
    public:
        ChildValues(std::vector<WrittenChild>& children, bool indented)
            : indented_(indented)
        {
            order_.reserve(children.size());
            for (WrittenChild& child : children)
                order_.push_back(&child);
            std::stable_sort(
                order_.begin(), order_.end(), [](const WrittenChild* a, const WrittenChild* b) {
                    return lessInUtf16(
                        a->name.data(), a->name.size(), b->name.data(), b->name.size());
                });
        }

        // Appends the next child's value for a null under the member `name` that lies inside
        // `enclosing` arrays and objects.
        QtJsonWriting put(const Value* name, int enclosing, std::string& out)
        {
            if (!name || next_ == order_.size())
                return QtJsonWriting::Unsure;
            WrittenChild& child = *order_[next_++];
            if (child.name.size() != name->GetStringLength()
                || std::memcmp(child.name.data(), name->GetString(), child.name.size()) != 0)
                return QtJsonWriting::Unsure;
            if (enclosing + child.depth > maxQtJsonDepth)
                return QtJsonWriting::TooDeep;
            // The value was laid out as a member of the root's object; in a list it lies a level
            // deeper, one indent more after each of its line breaks (which stand only between
            // tokens, since strings escape them).
            const std::size_t extra = std::size_t(enclosing - rootMemberLevel) * indentWidth;
            if (!indented_ || extra == 0) {
                out += child.value;
            } else {
                std::size_t from = 0;
                for (std::size_t at; (at = child.value.find('\n', from)) != std::string::npos;
                     from = at + 1) {
                    out.append(child.value, from, at + 1 - from);
                    out.append(extra, ' ');
                }
                out.append(child.value, from, std::string::npos);
            }
            std::string().swap(child.value);
            return QtJsonWriting::Written;
        }

        bool allUsed() const { return next_ == order_.size(); }

    private:
        const bool indented_;
        std::vector<WrittenChild*> order_;
        std::size_t next_ = 0;
    };

    class QtJsonOutput {
    public:
        // With `children`, a null inside the root's object stands for the next child's value.
        QtJsonOutput(JsonLayout layout, std::string& out, ChildValues* children = nullptr)
            : indented_(layout == JsonLayout::Indented)
            , out_(out)
            , children_(children)
        {
        }

        // The deepest level of nesting written so far.
        int deepestLevel() const { return deepest_; }

        // Writes `value`, which lies inside `enclosing` arrays and objects.
        QtJsonWriting value(const Value& value, int enclosing)
        {
            switch (value.GetType()) {
            case rapidjson::kNullType:
                if (children_ && enclosing >= rootMemberLevel)
                    return children_->put(memberName_, enclosing, out_);
                out_ += "null";
                return QtJsonWriting::Written;
            case rapidjson::kStringType:
                return string(value.GetString(), value.GetStringLength()) ? QtJsonWriting::Written
                                                                          : QtJsonWriting::Unsure;
            case rapidjson::kObjectType:
                return enclosing >= maxQtJsonDepth ? QtJsonWriting::TooDeep
                                                   : object(value, enclosing + 1);
            case rapidjson::kArrayType:
                return enclosing >= maxQtJsonDepth ? QtJsonWriting::TooDeep
                                                   : array(value, enclosing + 1);
            default:
                // The translation writes no numbers and no booleans.
                return QtJsonWriting::Unsure;
            }
        }

        // Writes a string as toJson escapes it; false where it is not what toJson could
        // have read.
        bool string(const char* text, std::size_t size)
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

    private:
        void escape(unsigned char c)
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
                const char unicode[]
                    = { '\\', 'u', '0', '0', hexDigits[c >> 4], hexDigits[c & 15] };
                out_.append(unicode, sizeof unicode);
            }
        }

        void lineAndIndent(int level)
        {
            out_ += '\n';
            out_.append(std::size_t(level) * indentWidth, ' ');
        }

        // Indented, an empty container too closes on a line of its own: "[\n    ]".
        void close(char closing, int level)
        {
            if (indented_)
                lineAndIndent(level - 1);
            out_ += closing;
        }

        void separate(bool first, int level)
        {
            if (!first)
                out_ += ',';
            if (indented_)
                lineAndIndent(level);
        }

        QtJsonWriting object(const Value& object, int level)
        {
            deepest_ = std::max(deepest_, level);
            // The members in QString order, on a stack that nested objects share.
            const std::size_t base = order_.size();
            for (const Member& member : object.GetObject())
                order_.push_back(&member);
            std::sort(order_.begin() + std::ptrdiff_t(base), order_.end(),
                [](const Member* a, const Member* b) { return lessInUtf16(a->name, b->name); });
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
                result = value(member->value, level);
            }
            order_.resize(base);
            close('}', level);
            return result;
        }

        QtJsonWriting array(const Value& array, int level)
        {
            deepest_ = std::max(deepest_, level);
            out_ += '[';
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

        const bool indented_;
        std::string& out_;
        std::vector<const Member*> order_;
        ChildValues* const children_;
        const Value* memberName_ = nullptr; // of the member whose value is being written
        int deepest_ = 0;
    };

    bool read(const std::string& json, JsonDocument& document)
    {
        // Iteratively, so that deep nesting costs no stack; not in place, so that the text
        // stays for the caller's other route.
        document.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
        return !document.HasParseError();
    }

    // Writes the document as writeQtJsonDocument does, with `children` (if any) in place of
    // the nulls inside the root's object; `size` is about the size of what comes out.
    QtJsonWriting writeDocument(const std::string& json, JsonLayout layout, std::size_t size,
        ChildValues* children, std::string& out)
    {
        JsonDocument document;
        if (!read(json, document))
            return QtJsonWriting::Unsure;
        out.clear();
        out.reserve(size);
        QtJsonOutput output(layout, out, children);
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

QtJsonWriting writeQtJsonDocument(const std::string& json, JsonLayout layout, std::string& out)
{
    return writeDocument(json, layout, writtenSize(json.size(), layout), nullptr, out);
}

namespace {

    // The item on `names` written at `level`, the number of elements above it and its own.
    QtJsonWriting writeItem(
        const std::string& json, const std::vector<std::string>& names, int level, std::string& out)
    {
        JsonDocument document;
        const Value* item = read(json, document) ? itemOnPath(document, names) : nullptr;
        if (!item)
            return QtJsonWriting::Unsure;
        out.clear();
        QtJsonOutput output(JsonLayout::Compact, out);
        out += '{';
        if (!output.string(names.back().data(), names.back().size()))
            return QtJsonWriting::Unsure;
        out += ':';
        const QtJsonWriting result = output.value(*item, level);
        out += '}';
        return result;
    }

} // namespace

QtJsonWriting writeQtJsonItem(
    const std::string& json, const std::vector<std::string>& names, std::string& out)
{
    return writeItem(json, names, int(names.size()), out);
}

QtJsonWriting writeQtJsonItemUnder(
    const std::string& json, const std::string& name, int ancestors, std::string& out)
{
    return writeItem(json, { name }, ancestors + 1, out);
}

QtJsonWriting writeQtJsonValue(const std::string& json, const std::vector<std::string>& names,
    JsonLayout layout, std::string& out, int& depth)
{
    JsonDocument document;
    const Value* item = read(json, document) ? itemOnPath(document, names) : nullptr;
    if (!item)
        return QtJsonWriting::Unsure;
    out.clear();
    out.reserve(writtenSize(json.size(), layout));
    QtJsonOutput output(layout, out);
    const int enclosing = int(names.size());
    const QtJsonWriting result = output.value(*item, enclosing);
    depth = std::max(0, output.deepestLevel() - enclosing);
    return result;
}

QtJsonWriting assembleQtJsonDocument(const std::string& skeletonJson,
    std::vector<WrittenChild>& children, JsonLayout layout, std::string& out)
{
    std::size_t size = writtenSize(skeletonJson.size(), layout);
    for (const WrittenChild& child : children) {
        size += child.value.size();
        // A child in a list gains an indent a line.
        if (layout == JsonLayout::Indented)
            size += indentWidth
                * std::size_t(std::count(child.value.begin(), child.value.end(), '\n'));
    }
    ChildValues values(children, layout == JsonLayout::Indented);
    const QtJsonWriting result = writeDocument(skeletonJson, layout, size, &values, out);
    if (result == QtJsonWriting::Written && !values.allUsed())
        return QtJsonWriting::Unsure;
    return result;
}

} // namespace tavren
