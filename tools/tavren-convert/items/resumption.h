// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_RESUMPTION_H
#define TAVREN_CONVERT_RESUMPTION_H

#include "items/text_position.h"

#include <QtCore/QByteArray>

// Where a reading that stopped short goes on from, so that no text is read twice: right after
// the last item whose line went out. The text from there is read in a frame that gives it the
// context it had in the document: the XML declaration and the DOCTYPE as written, and the start
// tags of the elements still open there with their namespace declarations (or, past the root's
// end, an empty element for it), all of which Qt's reader has passed already.
struct Resumption {
    std::size_t textOffset = 0; // of the first byte after the item, in the text
    qint64 inputOffset = 0; // of the same in the input, for a text in UTF-8
    QByteArray frame; // in UTF-8
    PositionShift shift; // from the frame's positions to the document's
    qint64 itemsBefore = 0; // that the selection chose
    // After the root, the frame ends with an empty element in its place, to be read past as no
    // item of the text's.
    bool framedRoot = false;
    // Where the input is read to, -1 for its end; a text read to elsewhere ends with `closing`,
    // the end tags of the elements still open there, innermost first.
    qint64 inputEnd = -1;
    QByteArray closing; // in UTF-8

    // Sets the frame, and the shift of positions from it to the document's text, which goes on
    // from `textStart`.
    void setFrame(QByteArray framing, TextPosition textStart);
};

#endif // TAVREN_CONVERT_RESUMPTION_H
