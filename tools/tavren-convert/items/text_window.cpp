// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/text_window.h"

// Keeps a moving stretch of a long text as adjoining pieces, each with its absolute start, so
// positions stay valid while append adds at the back and dropBefore removes whole pieces from the
// front. The lookups find a piece by walking back from the newest. What is copied or visited must
// still be kept; of dropped text only the last line start remains.
void TextWindow::append(const QString& piece)
{
    pieces.push_back({ windowEnd, piece });
    windowEnd += piece.size();
}

std::size_t TextWindow::pieceAt(qint64 at) const
{
    // Positions asked for lie near the end.
    std::size_t index = pieces.size();
    // Stops at the first piece even when `at` lies before it. There must be a piece: with none,
    // the index below would wrap.
    while (index > 1 && pieces[index - 1].start > at)
        --index;
    return index - 1;
}

void TextWindow::forEachPart(
    qint64 from, qint64 to, const std::function<void(QStringView)>& part) const
{
    // With pieces of five units at 0 and 5, the range 3 to 7 gives units 3 and 4 of the first,
    // then 0 and 1 of the second.
    for (std::size_t index = pieceAt(from); from < to; ++index) {
        const Piece& piece = pieces[index];
        const qint64 partEnd = qMin(to, piece.end());
        part(QStringView(piece.text)
                 .sliced(qsizetype(from - piece.start), qsizetype(partEnd - from)));
        from = partEnd;
    }
}

QString TextWindow::copy(qint64 from, qint64 to) const
{
    QString text;
    text.reserve(qsizetype(to - from));
    forEachPart(from, to, [&](QStringView part) { text += part; });
    return text;
}

qint64 TextWindow::lastIndexOf(QChar c, qint64 from, qint64 to) const
{
    if (pieces.empty())
        return -1;
    from = qMax(from, pieces.front().start);
    if (to <= from)
        return -1;
    for (std::size_t index = pieceAt(to - 1);; --index) {
        const Piece& piece = pieces[index];
        const qsizetype at = piece.text.lastIndexOf(c, qsizetype(to - 1 - piece.start));
        // A match before `from` ends the search too, since those in earlier pieces lie further
        // back.
        if (at >= 0)
            return piece.start + at >= from ? piece.start + at : -1;
        if (index == 0 || piece.start <= from)
            return -1;
        to = piece.start;
    }
}

namespace {

// The index of the last line break (a line feed or a carriage return) in `text`, or -1.
qsizetype lastLineBreak(QStringView text)
{
    for (qsizetype at = text.size() - 1; at >= 0; --at) {
        if (text[at] == u'\n' || text[at] == u'\r')
            return at;
    }
    return -1;
}

} // namespace

void TextWindow::dropBefore(qint64 from)
{
    while (!pieces.empty() && pieces.front().end() <= from) {
        const qsizetype lineBreak = lastLineBreak(pieces.front().text);
        // Only a piece with a break moves the line start, so one without keeps the earlier value.
        // "ab\ncd" at 10 has its break at index 2 and gives 13.
        if (lineBreak >= 0)
            droppedLineStart = pieces.front().start + lineBreak + 1;
        pieces.pop_front();
    }
}

qint64 TextWindow::lineStartBefore(qint64 at, qint64 known) const
{
    if (!pieces.empty() && at > pieces.front().start) {
        for (std::size_t index = pieceAt(at - 1);; --index) {
            const Piece& piece = pieces[index];
            // A break in a piece that ends by `known` could not give a later line start.
            if (piece.end() <= known)
                break;
            // The unit at `at` is left out: a break there ends the line that holds it.
            const qsizetype lineBreak = lastLineBreak(
                QStringView(piece.text).first(qsizetype(qMin(at, piece.end()) - piece.start)));
            if (lineBreak >= 0)
                return qMax(known, piece.start + lineBreak + 1);
            if (index == 0)
                break;
        }
    }
    return qMax(known, droppedLineStart);
}
