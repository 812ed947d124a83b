// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "json_writer.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavren {
namespace {

    // What follows the backslash in the escape of each byte: rapidjson's escapes ('u' for
    // "\u00XX"), so that the text is the one its writer gives; 0 for a byte written as it is.
    constexpr char escapeLetter[256] = {
        'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'b', 't', 'n', 'u', 'f', 'r', 'u', 'u', //
        'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', 'u', //
        0, 0, '"', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '\\', 0, 0, 0, //
    };

    char* writeEscape(char* out, unsigned char byte, const char* hexDigits)
    {
        *out++ = '\\';
        *out++ = escapeLetter[byte];
        if (escapeLetter[byte] == 'u') {
            *out++ = '0';
            *out++ = '0';
            *out++ = hexDigits[byte >> 4];
            *out++ = hexDigits[byte & 0xF];
        }
        return out;
    }

#if defined(__SSE2__)
    // One bit for each of the 16 bytes that needs an escape: a quotation mark, a backslash or
    // a control character.
    int escapeMask(__m128i chunk)
    {
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i lastControl = _mm_set1_epi8(0x1F);
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
            _mm_cmpeq_epi8(_mm_min_epu8(chunk, lastControl), chunk));
        return _mm_movemask_epi8(special);
    }
#endif

#if defined(__SSE2__)
    __m128i loadLow(const char* text, std::size_t size)
    {
        if (size == 8)
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text));
        std::uint32_t word;
        std::memcpy(&word, text, sizeof word);
        return _mm_cvtsi32_si128(int(word));
    }

    // Copies the last 4 to 15 bytes of a string, as two pieces of 4 or 8 that may overlap, if
    // none of them needs an escape; tells whether it did.
    bool copyCleanTail(char*& out, const char*& text, const char* end)
    {
        const std::size_t size = std::size_t(end - text);
        if (size < 4)
            return false;
        const std::size_t piece = size >= 8 ? 8 : 4;
        const __m128i head = loadLow(text, piece);
        const __m128i tail = loadLow(end - piece, piece);
        if ((escapeMask(head) | escapeMask(tail)) & ((1 << piece) - 1))
            return false;
        if (piece == 8) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), head);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + size - piece), tail);
        } else {
            const auto headWord = std::uint32_t(_mm_cvtsi128_si32(head));
            const auto tailWord = std::uint32_t(_mm_cvtsi128_si32(tail));
            std::memcpy(out, &headWord, piece);
            std::memcpy(out + size - piece, &tailWord, piece);
        }
        out += size;
        text = end;
        return true;
    }
#endif

    // Writes the bytes of [text, end) escaped, from `out` on, which has room for them; returns
    // the end of what it wrote. Runs without escapes, nearly all of the text, are copied 16
    // bytes at a time, and a short rest in two pieces, where the processor allows it; no byte
    // past `end` is read.
    char* writeEscapedText(char* out, const char* text, const char* end, const char* hexDigits)
    {
        for (;;) {
#if defined(__SSE2__)
            while (end - text >= 16) {
                const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chunk);
                const int mask = escapeMask(chunk);
                if (mask != 0) {
                    const int clean = __builtin_ctz(unsigned(mask));
                    text += clean;
                    out += clean;
                    break;
                }
                text += 16;
                out += 16;
            }
            if (copyCleanTail(out, text, end))
                return out;
#endif
            while (text != end && !escapeLetter[static_cast<unsigned char>(*text)])
                *out++ = *text++;
            if (text == end)
                return out;
            out = writeEscape(out, static_cast<unsigned char>(*text++), hexDigits);
        }
    }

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

    constexpr std::size_t markSize = 3; // U+FEFF in UTF-8: EF BB BF

    bool beginsWithMark(const char* text, std::size_t size)
    {
        return size >= markSize && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF';
    }

} // namespace

void stopTooLong() { throw JsonTextTooLong(); }

char* JsonWriter::writeQuoted(char* out, char prefix, const char* text, std::size_t size) const
{
    static constexpr char escapedMark[] = "\\uFEFF";
    *out++ = '"';
    if (prefix != noPrefix) {
        *out++ = prefix;
    } else if (RAPIDJSON_UNLIKELY(beginsWithMark(text, size))) {
        std::memcpy(out, escapedMark, sizeof escapedMark - 1);
        out += sizeof escapedMark - 1;
        text += markSize;
        size -= markSize;
    }
    out = writeEscapedText(out, text, text + size, hexDigits_);
    *out++ = '"';
    return out;
}

void JsonWriter::writeEscaped(char prefix, const char* text, std::size_t size, std::size_t room)
{
    char* const start = buffer_.Push(room);
    char* const out = writeQuoted(writeSeparator(start), prefix, text, size);
    buffer_.Pop(room - std::size_t(out - start));
    separator_ = ',';
}

void JsonWriter::writeEscapedMember(char prefix, const char* key, std::size_t keySize,
    const char* value, std::size_t valueSize, std::size_t room)
{
    char* const start = buffer_.Push(room);
    char* out = writeQuoted(writeSeparator(start), prefix, key, keySize);
    *out++ = ':';
    out = writeQuoted(out, noPrefix, value, valueSize);
    buffer_.Pop(room - std::size_t(out - start));
    separator_ = ',';
}

void JsonWriter::writeLongString(char prefix, const char* text, std::size_t size)
{
    const std::size_t total = size + (prefix != noPrefix);
    expectString(total); // before a byte of it is read
    std::size_t written = total + 2 + escapeBytes(text, size);
    if (prefix == noPrefix && beginsWithMark(text, size))
        written += sizeof "\\uFEFF" - 1 - markSize;
    if (written > room())
        stopTooLong();
    writeEscaped(prefix, text, size, written + 1); // and the separator before it
    checked();
}

} // namespace tavren
