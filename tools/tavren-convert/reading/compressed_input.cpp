// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "reading/compressed_input.h"

#include <string_view>

namespace {

// Recognises compressed input by comparing its first bytes with a table of magic numbers. The
// first format that they match, wholly or as far as the bytes go, decides the answer: an error
// with the command to run, or a result left undecided until more bytes are there.
struct Format {
    std::string_view magic;
    bool blockSize; // the magic number ends with a digit from 1 to 9 (bzip2's block size)
    const char* name;
    const char* decompressor; // reads the format and writes the bytes to standard output
};

// The lengths are given because xz's magic number ends in a zero byte, which a length counted from
// the literal would leave out. No two entries begin with the same byte, so their order does not
// matter.
constexpr Format formats[] = {
    { std::string_view("\x28\xB5\x2F\xFD", 4), false, "zstd", "zstd -dc" },
    { std::string_view("\x1F\x8B", 2), false, "gzip", "gzip -dc" },
    { std::string_view("\xFD\x37\x7A\x58\x5A\x00", 6), false, "xz", "xz -dc" },
    { std::string_view("BZh", 3), true, "bzip2", "bzip2 -dc" },
};

enum class Match { None, Begun, Whole };

Match match(const Format& format, std::string_view start)
{
    const std::size_t size = format.magic.size() + (format.blockSize ? 1 : 0);
    for (std::size_t at = 0; at < size; ++at) {
        // "BZh" alone ends here too, as its digit is still to come.
        if (at == start.size())
            return Match::Begun;
        const bool fits = at < format.magic.size() ? start[at] == format.magic[at]
                                                   : start[at] >= '1' && start[at] <= '9';
        if (!fits)
            return Match::None;
    }
    return Match::Whole;
}

} // namespace

std::optional<XmlEncoding> compressedInput(QByteArrayView head)
{
    const std::string_view start(head.data(), std::size_t(head.size()));
    // Without this, empty input would count as the beginning of the first format.
    if (start.empty())
        return std::nullopt;
    for (const Format& format : formats) {
        switch (match(format, start)) {
        case Match::None:
            break;
        case Match::Begun:
            return XmlEncoding { "UTF-8", 0, QString(), true };
        case Match::Whole:
            return XmlEncoding { "UTF-8", 0,
                QStringLiteral("%1-compressed, not XML; decompress it first: %2 FILE | "
                               "tavren-convert ... -")
                    .arg(QLatin1String(format.name), QLatin1String(format.decompressor)) };
        }
    }
    return std::nullopt;
}
