// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_JSON_WRITER_H
#define TAVREN_JSON_WRITER_H

#include "throwing_allocator.h"

#include <algorithm>
#include <cstddef>

namespace tavren {

// Thrown by JsonWriter once its text is sure to pass its size limit; translateDocument
// catches it, so it never leaves the translation.
struct JsonTextTooLong { };

// Throws JsonTextTooLong; out of line, so that the checks stay small where they are inlined.
[[noreturn]] void stopTooLong();

// The compact writer, with two changes.
//
// Its text stays within a size limit: a string or null that would take it past the limit
// throws JsonTextTooLong instead, before a string that cannot fit is copied, and so does
// finish() when the brackets after the last of them did. Sizes come in whole, as
// std::size_t, so that none is cut to rapidjson's 32-bit length (the limit lies below it).
//
// A string (a member name included) that begins with U+FEFF is written with that character
// escaped: QJsonDocument::fromJson drops a raw U+FEFF at the start of a string, taking it for a
// byte order mark, but keeps "\uFEFF".
class JsonWriter : private JsonTextWriter {
public:
    using Base = JsonTextWriter;

    // A limit past 32-bit lengths counts as the longest of them.
    JsonWriter(JsonBuffer& buffer, std::size_t sizeLimit)
        : Base(buffer)
        , sizeLimit_(std::min(sizeLimit, std::size_t(rapidjson::SizeType(-1))))
    {
    }

    void String(const char* text, std::size_t size)
    {
        // Fits even if every byte were escaped in full: the common case, checked no further.
        if (RAPIDJSON_LIKELY(size <= longString && size * maxEscapedByte + 3 <= room()))
            writeString(text, rapidjson::SizeType(size), size * maxEscapedByte + 2);
        else
            writeLongString(text, size);
    }

    void Key(const char* text, std::size_t size) { String(text, size); }

    // A run of nulls, in a list, is the only long run of tokens without a string: the others
    // open and close maps and lists, which nest no deeper than the tree. Those are checked
    // with the next string or null, and once more when the text is done (finish()).
    void Null() { checked(Base::Null()); }
    void StartObject() { Base::StartObject(); }
    void EndObject() { Base::EndObject(); }
    void StartArray() { Base::StartArray(); }
    void EndArray() { Base::EndArray(); }

    // Throws if the whole text has passed the limit.
    void finish() const { checked(true); }

    // Throws when a string of `size` bytes, still to be written, cannot fit: what is written
    // stays, so the text would pass the limit.
    void expectString(std::size_t size) const
    {
        if (RAPIDJSON_UNLIKELY(size > room() || room() - size < 2))
            stopTooLong();
    }

    std::size_t sizeLimit() const { return sizeLimit_; }

private:
    // One byte can become at most "\u00XX".
    static constexpr std::size_t maxEscapedByte = 6;
    // rapidjson reserves room for a string as 2 + 6 * length in 32-bit arithmetic, which
    // wraps for longer strings; those are reserved here instead.
    static constexpr std::size_t longString
        = (std::size_t(rapidjson::SizeType(-1)) - 2) / maxEscapedByte;
    static constexpr rapidjson::SizeType markSize = 3; // U+FEFF in UTF-8: EF BB BF

    // Zero once the limit is passed, as the bytes of maps and lists can do between checks.
    std::size_t room() const
    {
        const std::size_t size = os_->GetSize();
        return size < sizeLimit_ ? sizeLimit_ - size : 0;
    }

    void checked(bool) const
    {
        if (RAPIDJSON_UNLIKELY(os_->GetSize() > sizeLimit_))
            stopTooLong();
    }

    static bool beginsWithMark(const char* text, std::size_t size)
    {
        return size >= markSize && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF';
    }

    // Out of line. `room` is enough for the string's quotes and escaped bytes.
    void writeString(const char* text, rapidjson::SizeType size, std::size_t room);
    void writeLongString(const char* text, std::size_t size);
    void stringAfterEscapedMark(const char* rest, rapidjson::SizeType size);

    const std::size_t sizeLimit_;
};

} // namespace tavren

#endif // TAVREN_JSON_WRITER_H
