// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "command_line/progress.h"
#include "output/standard_output.h"

#include <cstdio>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr qint64 quietMilliseconds = 1000;
constexpr qint64 redrawMilliseconds = 100;

// Standard error is a terminal that standard output is not written to: on the same one, the
// progress line would stand in front of the next line of output, glued to it. The same
// terminal is the same device, however each stream was opened; /dev/tty is whichever terminal
// controls the process, so it may be the other stream's.
bool terminalOfItsOwn()
{
    struct stat errors { };
    struct stat output { };
    if (!::isatty(STDERR_FILENO) || ::fstat(STDERR_FILENO, &errors) != 0)
        return false;
    if (!::isatty(STDOUT_FILENO))
        return true;
    if (::fstat(STDOUT_FILENO, &output) != 0)
        return false;
    const dev_t controllingTerminal = makedev(5, 0);
    return output.st_rdev != errors.st_rdev && output.st_rdev != controllingTerminal
        && errors.st_rdev != controllingTerminal;
}

} // namespace

Progress::Progress(qsizetype total)
    : total(total)
    , enabled(terminalOfItsOwn())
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
