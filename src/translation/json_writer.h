// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_JSON_WRITER_H
#define TAVREN_JSON_WRITER_H

#include "throwing_allocator.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tavren {

// How a control character without a short escape is written: "\u001F" as rapidjson writes it, or
// "\u001f" as QJsonDocument::toJson does.
enum class HexDigits { Upper, Lower };

// Where the writer lays its text out as QJsonDocument::Indented does: each member and element
// on a line of its own, indented 4 spaces a level, ": " after a member name, a closing bracket
// on a line of its own one level out, an empty container's too. `level` is the level that the
// first token stands at, 0 for a document's outermost value.
struct JsonIndentation {
    int level = 0;
};

// Thrown by JsonWriter once its text is sure to pass its size limit; translateDocument
// catches it, so it never leaves the translation.
struct JsonTextTooLong { };

// Throws JsonTextTooLong; out of line, so that the checks stay small where they are inlined.
[[noreturn]] void stopTooLong();

// The compact writer: the text that rapidjson's Writer gives for the same calls (Key being a
// String, as there), written without its stack of levels, which the translation does not need:
// each token writes the separator that the token before it calls for. Two changes:
//
// Its text stays within a size limit: a string or null that would take it past the limit
// throws JsonTextTooLong instead, before a string that cannot fit is copied, and so does
// finish() when the brackets after the last of them did. Sizes come in whole, as
// std::size_t, so that none is cut to 32 bits (the limit lies below them).
//
// A string (a member name included) that begins with U+FEFF is written with that character
// escaped: QJsonDocument::fromJson drops a raw U+FEFF at the start of a string, taking it for a
// byte order mark, but keeps "\uFEFF".
class JsonWriter {
public:
    // A limit past 32-bit lengths counts as the longest of them.
    // Indented, the size limit counts the text as it would be compact: the layout's white space
    // is left out of the count.
    JsonWriter(JsonBuffer& buffer, std::size_t sizeLimit, HexDigits digits = HexDigits::Upper,
        const JsonIndentation* indentation = nullptr)
        : buffer_(buffer)
        , sizeLimit_(std::min(sizeLimit, std::size_t(rapidjson::SizeType(-1))))
        , hexDigits_(digits == HexDigits::Upper ? "0123456789ABCDEF" : "0123456789abcdef")
        , indented_(indentation != nullptr)
        , outerLevel_(indentation ? indentation->level : 0)
        , level_(outerLevel_)
    {
    }

    void String(const char* text, std::size_t size)
    {
        layOut();
        writeString(noPrefix, text, size);
    }

    // A member name: a string, after which the member's value comes.
    void Key(const char* text, std::size_t size)
    {
        layOut();
        writeString(noPrefix, text, size);
        separator_ = ':';
    }

    // The member name `prefix` followed by the `size` bytes of `text`, as Key gives it for the
    // two put together.
    void Key(char prefix, const char* text, std::size_t size)
    {
        layOut();
        writeString(prefix, text, size);
        separator_ = ':';
    }

    // A member whose value is a string: Key and String at once.
    void Member(const char* key, std::size_t keySize, const char* value, std::size_t valueSize)
    {
        writeMember(noPrefix, key, keySize, value, valueSize);
    }

    // The same for the member name `prefix` followed by `key`, as Key gives it.
    void Member(
        char prefix, const char* key, std::size_t keySize, const char* value, std::size_t valueSize)
    {
        writeMember(prefix, key, keySize, value, valueSize);
    }

    // A run of nulls, in a list, is the only long run of tokens without a string: the others
    // open and close maps and lists, which nest no deeper than the tree. Those are checked
    // with the next string or null, and once more when the text is done (finish()).
    void Null()
    {
        layOut();
        static constexpr char null[] = "null";
        constexpr std::size_t size = sizeof null - 1;
        char* const start = buffer_.Push(size + 1);
        char* const out = writeSeparator(start);
        std::memcpy(out, null, size);
        buffer_.Pop(std::size_t(start + 1 - out)); // the separator's byte, where none was due
        separator_ = ',';
        checked();
    }
    void StartObject() { open('{'); }
    void EndObject() { close('}'); }
    void StartArray() { open('['); }
    void EndArray() { close(']'); }

    // Throws if the whole text has passed the limit.
    void finish() const { checked(); }

    // Throws when a string of `size` bytes, still to be written, cannot fit: what is written
    // stays, so the text would pass the limit.
    void expectString(std::size_t size) const
    {
        if (RAPIDJSON_UNLIKELY(size > room() || room() - size < 2))
            stopTooLong();
    }

    std::size_t sizeLimit() const { return sizeLimit_; }

    // The white space of the indented layout written so far.
    std::size_t layoutBytes() const { return layoutBytes_; }

private:
    // One byte can become at most "\u00XX".
    static constexpr std::size_t maxEscapedByte = 6;
    // Strings up to this size take the short way, room for every byte escaped; the bound keeps
    // that room from overflowing.
    static constexpr std::size_t longString
        = (std::size_t(rapidjson::SizeType(-1)) - 2) / maxEscapedByte;
    // A string's quotes and the separator before it.
    static constexpr std::size_t stringFrame = 3;
    // A member's four quotes, the colon between them and the separator before.
    static constexpr std::size_t memberFrame = 6;
    static constexpr char noPrefix = 0;

    // The text's size as the limit counts it.
    std::size_t countedSize() const { return buffer_.GetSize() - layoutBytes_; }

    // Zero once the limit is passed, as the bytes of maps and lists can do between checks.
    std::size_t room() const
    {
        const std::size_t size = countedSize();
        return size < sizeLimit_ ? sizeLimit_ - size : 0;
    }

    void checked() const
    {
        if (RAPIDJSON_UNLIKELY(countedSize() > sizeLimit_))
            stopTooLong();
    }

    // Indented, writes what comes before the next token: ": " after a member name, else the
    // separating comma, if due, and a line break indented for the level; then nothing is due.
    void layOut()
    {
        if (!indented_)
            return;
        if (separator_ == ':') {
            buffer_.Put(':');
            buffer_.Put(' ');
            ++layoutBytes_;
        } else if (separator_ == ',' || level_ > outerLevel_) {
            if (separator_ == ',')
                buffer_.Put(',');
            lineAndIndent(level_);
        }
        separator_ = noSeparator;
    }

    void lineAndIndent(int level)
    {
        const std::size_t indent = std::size_t(level) * indentWidth;
        char* out = buffer_.Push(1 + indent);
        *out++ = '\n';
        std::memset(out, ' ', indent);
        layoutBytes_ += 1 + indent;
    }

    char* writeSeparator(char* out) const
    {
        if (separator_ != noSeparator)
            *out++ = separator_;
        return out;
    }

    void open(char bracket)
    {
        layOut();
        char* const start = buffer_.Push(2);
        char* const out = writeSeparator(start);
        *out = bracket;
        buffer_.Pop(std::size_t(start + 1 - out)); // as in Null()
        separator_ = noSeparator;
        ++level_;
    }

    void close(char bracket)
    {
        --level_;
        if (indented_)
            lineAndIndent(level_);
        buffer_.Put(bracket);
        separator_ = ',';
    }

    // `prefix` (unless noPrefix) and the `size` bytes of `text`, as one string.
    void writeString(char prefix, const char* text, std::size_t size)
    {
        const std::size_t total = size + (prefix != noPrefix);
        // Fits even if every byte were escaped in full: the common case, checked no further.
        if (RAPIDJSON_LIKELY(total <= longString && total * maxEscapedByte + stringFrame <= room()))
            writeEscaped(prefix, text, size, total * maxEscapedByte + stringFrame);
        else
            writeLongString(prefix, text, size);
    }

    // Both strings of a member, the room for each taken at once where both fit even if every
    // byte were escaped in full; otherwise each takes its own way.
    void writeMember(
        char prefix, const char* key, std::size_t keySize, const char* value, std::size_t valueSize)
    {
        const std::size_t keyTotal = keySize + (prefix != noPrefix);
        // Each below longString, and their sum too, so that the room cannot overflow.
        if (RAPIDJSON_LIKELY(!indented_ && keyTotal < longString
                && valueSize < longString - keyTotal
                && (keyTotal + valueSize) * maxEscapedByte + memberFrame <= room())) {
            writeEscapedMember(prefix, key, keySize, value, valueSize,
                (keyTotal + valueSize) * maxEscapedByte + memberFrame);
        } else {
            Key(prefix, key, keySize);
            String(value, valueSize);
        }
    }

    // Writes the string into `room` bytes pushed at once, giving back what stays unused.
    void writeEscaped(char prefix, const char* text, std::size_t size, std::size_t room);
    void writeEscapedMember(char prefix, const char* key, std::size_t keySize, const char* value,
        std::size_t valueSize, std::size_t room);
    // Writes the string quoted from `out` on, which has room for it; returns the end.
    char* writeQuoted(char* out, char prefix, const char* text, std::size_t size) const;
    // A string that is long, or that comes near the limit: its exact size decides, counted
    // before anything is written.
    void writeLongString(char prefix, const char* text, std::size_t size);

    static constexpr char noSeparator = 0;

    JsonBuffer& buffer_;
    const std::size_t sizeLimit_;
    static constexpr std::size_t indentWidth = 4;

    const char* const hexDigits_;
    const bool indented_;
    const int outerLevel_;
    int level_; // of the arrays and objects open
    std::size_t layoutBytes_ = 0; // the indented layout's white space written
    char separator_ = noSeparator; // what the next string, null or opening bracket follows
};

} // namespace tavren

#endif // TAVREN_JSON_WRITER_H
