// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/resumption.h"

#include <string_view>

// Counts through the whole frame to find its end, the point that the shift ties to `textStart`.
void Resumption::setFrame(QByteArray framing, TextPosition textStart)
{
    frame = std::move(framing);
    // Views the member, since `framing` has been moved from.
    const std::string_view text(frame.constData(), std::size_t(frame.size()));
    PositionCounter frameEnd;
    frameEnd.countTo(text, text.size());
    shift.frameStart = frameEnd.position();
    shift.frameUnits = utf16Units(text);
    shift.textStart = textStart;
}
