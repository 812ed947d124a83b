// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Holds the shortening of long runs outside the items against Qt's reader: the text shortened,
// fed in pieces of the size that the first byte picks, is refused by Qt's reader exactly where the
// whole text is refused, and otherwise gets the very tokens. (Where both are refused, the reading
// reads the whole text again, so the messages may differ.) A byte 0x01 in the input stands for its
// previous byte repeated past what a run keeps of itself, so that short inputs make runs long
// enough to be shortened.
#include "items/outside_runs.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QStringList>
#include <QtCore/QXmlStreamReader>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr qsizetype repeated = 700;

// Qt's reader is given UTF-8 after a byte order mark, as the items' reading gives it.
struct Verdict {
    QString tokens;
    bool refused = false;
};

Verdict verdict(const QByteArray& text)
{
    QXmlStreamReader reader("\xEF\xBB\xBF" + text);
    QStringList tokens;
    while (!reader.atEnd()) {
        reader.readNext();
        tokens << reader.tokenString();
        if (reader.tokenType() == QXmlStreamReader::Characters && reader.isWhitespace())
            tokens.last() += QLatin1String(" (white space)");
    }
    return { tokens.join(QLatin1Char(' ')) + QStringLiteral(" | ") + reader.errorString(),
        reader.hasError() };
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
    OutsideRuns runs;
    QByteArray out;
    for (qsizetype at = 0; at < text.size(); at += pieceSize) {
        const QByteArray piece = text.mid(at, pieceSize);
        runs.feed(std::string_view(piece.constData(), std::size_t(piece.size())), out);
    }
    runs.finish(out);
    const Verdict whole = verdict(text);
    const Verdict shortened = verdict(out);
    if (whole.refused != shortened.refused
        || (!whole.refused && whole.tokens != shortened.tokens)) {
        std::fprintf(stderr, "pieces of %lld bytes: whole: %s\nshortened: %s\n",
            static_cast<long long>(pieceSize), qPrintable(whole.tokens),
            qPrintable(shortened.tokens));
        std::abort();
    }
    return 0;
}
