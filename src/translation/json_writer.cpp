// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "json_writer.h"

namespace tavren {
namespace {

    // The bytes that the writer's escapes add to `size` bytes of `text`: one for a quotation
    // mark, a backslash and the controls with a short escape, five for the other controls.
    std::size_t escapeBytes(const char* text, std::size_t size)
    {
        std::size_t added = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const unsigned char byte = static_cast<unsigned char>(text[i]);
            if (byte >= 0x20)
                added += byte == '"' || byte == '\\';
            else
                added
                    += byte == '\b' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r'
                    ? 1
                    : 5;
        }
        return added;
    }

} // namespace

void stopTooLong() { throw JsonTextTooLong(); }

void JsonWriter::writeString(const char* text, rapidjson::SizeType size)
{
    if (RAPIDJSON_LIKELY(!beginsWithMark(text, size)))
        Base::String(text, size);
    else
        stringAfterEscapedMark(text + markSize, size - markSize);
}

// A string that is long, or that comes near the limit: its exact size decides, counted before
// anything is written, and the room for it is reserved here.
void JsonWriter::writeLongString(const char* text, std::size_t size)
{
    expectString(size); // before a byte of it is read
    std::size_t written = size + 2 + escapeBytes(text, size);
    if (beginsWithMark(text, size))
        written += sizeof "\\uFEFF" - 1 - markSize;
    if (written > room())
        stopTooLong();
    os_->Reserve(written + 1); // and the separator before it
    writeString(text, rapidjson::SizeType(size));
    checked(true);
}

// The rare case: the rest is escaped by a writer of its own, and its opening quote replaced
// by a quote and the escaped mark.
void JsonWriter::stringAfterEscapedMark(const char* rest, rapidjson::SizeType size)
{
    JsonBuffer escaped;
    if (size > longString)
        escaped.Reserve(2 + std::size_t(size) + escapeBytes(rest, size));
    Base restWriter(escaped);
    restWriter.String(rest, size);

    static constexpr char openingWithMark[] = "\"\\uFEFF";
    Prefix(rapidjson::kStringType);
    WriteRawValue(openingWithMark, sizeof openingWithMark - 1);
    EndValue(WriteRawValue(escaped.GetString() + 1, escaped.GetSize() - 1));
}

} // namespace tavren
