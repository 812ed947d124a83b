// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "command_line/progress.h"
#include "output/standard_output.h"

#include <cstdio>
#include <unistd.h>

namespace {

constexpr qint64 quietMilliseconds = 1000;
constexpr qint64 redrawMilliseconds = 100;

} // namespace

Progress::Progress(qsizetype total)
    : total(total)
    , enabled(::isatty(STDERR_FILENO))
{
    clock.start();
}

bool Progress::due()
{
    const qint64 now = clock.elapsed();
    if (!enabled || now < quietMilliseconds || (shown && now - lastDrawn < redrawMilliseconds))
        return false;
    lastDrawn = now;
    return true;
}

void Progress::draw(const QByteArray& text)
{
    // One write, which a signal that ends the command lets finish and then erases.
    writeTerminalLine(eraseTerminalLine + QByteArray("tavren-convert: ") + text, true);
    shown = true;
}

void Progress::show(qsizetype done)
{
    if (total > 1 && due())
        draw(QByteArray::number(done) + '/' + QByteArray::number(total) + " files");
}

void Progress::showBytes(const QString& name, qint64 read, qint64 size)
{
    if (name != file || read < lastRead) {
        file = name;
        fileStarted = clock.elapsed();
    }
    lastRead = read;
    if (size == 0 || !due())
        return;
    constexpr double megabyte = 1e6;
    const QByteArray readMegabytes = QByteArray::number(double(read) / megabyte, 'f', 1);
    if (size > 0) {
        draw(name.toLocal8Bit() + ": " + readMegabytes + '/'
            + QByteArray::number(double(size) / megabyte, 'f', 1) + " MB ("
            + QByteArray::number(100 * read / size) + "%)");
        return;
    }
    const double seconds = double(qMax<qint64>(1, clock.elapsed() - fileStarted)) / 1000;
    draw(name.toLocal8Bit() + ": " + readMegabytes + " MB read, "
        + QByteArray::number(double(read) / megabyte / seconds, 'f', 1) + " MB/s");
}

void Progress::printLine(const QString& line)
{
    clear();
    std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
}

void Progress::clear()
{
    if (!shown)
        return;
    writeTerminalLine(eraseTerminalLine, false);
    shown = false;
}
