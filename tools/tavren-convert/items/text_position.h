// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_TEXT_POSITION_H
#define TAVREN_CONVERT_TEXT_POSITION_H

#include <QtCore/QtGlobal>

#include <cstddef>
#include <string_view>

// A place in a text as Qt's reader numbers it: lines from 1, each line break ending one (a
// carriage return and a line feed together are one), and the UTF-16 units since the last.
struct TextPosition {
    qint64 line = 1;
    qint64 column = 0;
};

// The UTF-16 units of UTF-8 text: one for each character, two beyond U+FFFF.
qint64 utf16Units(std::string_view utf8);

// Counts the positions of a UTF-8 text as it goes by, so that a place is known without the
// text before it.
class PositionCounter {
public:
    // Counts on over `text` up to `to`; `text` is the whole text, of which the bytes between
    // the last place counted and `to` must still be at hand.
    void countTo(std::string_view text, std::size_t to);
    TextPosition position() const { return current; }

private:
    std::size_t at = 0;
    TextPosition current;
    bool afterCarriageReturn = false; // a line feed next is no line break of its own
};

// The position in a text that a place `inFrame` has in a frame of it: the frame's text begins
// with a context of its own, `frameUnits` UTF-16 units long, that ends at `frameStart`, and goes
// on with the text from `textStart`.
struct PositionShift {
    TextPosition frameStart;
    TextPosition textStart;
    qint64 frameUnits = 0;
    // Where the frame ends inside a comment, the line breaks in the comment before the text
    // goes on, else -1. Qt's reader names a fault that it finds in a comment before its "--" on
    // the line that the comment begins on, which the frame does not show.
    qint64 openCommentLines = -1;

    // `lineStart` is where the line of `inFrame` begins in the frame's text, in units, as the
    // reader has it: it may begin a column after a line break that its line number does not
    // count (one inside a processing instruction that the text ends in), and a column counts
    // from the context's line only where the line begins in the context, or, after an empty
    // one, on its line.
    TextPosition map(TextPosition inFrame, qint64 lineStart) const;
};

#endif // TAVREN_CONVERT_TEXT_POSITION_H
