// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "progress.h"

#include <cstdio>
#include <unistd.h>

namespace {

// Keeps a count of finished files on one line of standard error, rewritten in place; `shown` tells
// whether that line is there to be erased.
constexpr qint64 quietMilliseconds = 1000;
constexpr qint64 redrawMilliseconds = 100;

} // namespace

Progress::Progress(qsizetype total)
    : total(total)
    , enabled(total > 1 && ::isatty(STDERR_FILENO))
{
    clock.start();
}

void Progress::show(qsizetype done)
{
    const qint64 now = clock.elapsed();
    // After clear() the redraw interval no longer holds, so the next call may draw the count again
    // at once.
    if (!enabled || now < quietMilliseconds || (shown && now - lastDrawn < redrawMilliseconds))
        return;
    std::fprintf(
        stderr, "\r\033[Ktavren-convert: %lld/%lld files", qlonglong(done), qlonglong(total));
    std::fflush(stderr);
    shown = true;
    lastDrawn = now;
}

void Progress::printLine(const QString& line)
{
    // Otherwise the text would be appended to the count.
    clear();
    std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
}

void Progress::clear()
{
    if (!shown)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown = false;
}
