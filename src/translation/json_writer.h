// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_JSON_WRITER_H
#define TAVREN_JSON_WRITER_H

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace tavren {

// The compact writer, except that a string (a member name included) that begins with U+FEFF
// is written with that character escaped: QJsonDocument::fromJson drops a raw U+FEFF at the
// start of a string, taking it for a byte order mark, but keeps "\uFEFF".
class JsonWriter : public rapidjson::Writer<rapidjson::StringBuffer> {
public:
    using Base = rapidjson::Writer<rapidjson::StringBuffer>;
    using Base::Base;

    bool String(const char* text, rapidjson::SizeType size)
    {
        if (RAPIDJSON_LIKELY(!beginsWithMark(text, size)))
            return Base::String(text, size);
        return stringAfterEscapedMark(text + markSize, size - markSize);
    }

    bool Key(const char* text, rapidjson::SizeType size) { return String(text, size); }

private:
    static constexpr rapidjson::SizeType markSize = 3; // U+FEFF in UTF-8: EF BB BF

    static bool beginsWithMark(const char* text, rapidjson::SizeType size)
    {
        return size >= markSize && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF';
    }

    bool stringAfterEscapedMark(const char* rest, rapidjson::SizeType size);
};

} // namespace tavren

#endif // TAVREN_JSON_WRITER_H
