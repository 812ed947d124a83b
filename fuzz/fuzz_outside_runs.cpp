// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Holds the shortening of long runs outside the items against Qt's reader: the text shortened,
// fed in pieces of the size that the first byte picks, is refused by Qt's reader exactly where the
// whole text is refused, and otherwise gets the very tokens. (Where both are refused, the reading
// reads the whole text again, so the messages may differ.) A byte 0x01 in the input stands for its
// previous byte repeated past what a run keeps of itself, so that short inputs make runs long
// enough to be shortened.
#include "reading/xml_declaration.h"
#include "shortened_runs.h"

#include <QtCore/QByteArrayView>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr qsizetype repeated = 700;

// Qt's reader is given UTF-8 after a byte order mark, as the items' reading gives it.
ReaderVerdict verdictAsRead(const QByteArray& text)
{
    return readerVerdict(utf8ByteOrderMark + text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype pieceSize = 1 + data[0] % 64;
    QByteArray text;
    for (std::size_t at = 1; at < size; ++at) {
        const char c = char(data[at]);
        if (c == '\x01' && !text.isEmpty())
            text += QByteArray(repeated, text.back());
        else
            text += c;
    }
    // The text that is shortened is decoded already.
    if (!QByteArrayView(text).isValidUtf8())
        return 0;
    const ReaderVerdict whole = verdictAsRead(text);
    const ReaderVerdict shortened = verdictAsRead(shortenedRuns(text, pieceSize));
    const bool refused = !whole.error.isEmpty();
    if (refused != !shortened.error.isEmpty() || (!refused && whole.tokens != shortened.tokens)) {
        std::fprintf(stderr, "pieces of %lld bytes: whole: %s\nshortened: %s\n",
            static_cast<long long>(pieceSize), qPrintable(whole.said()),
            qPrintable(shortened.said()));
        std::abort();
    }
    return 0;
}
