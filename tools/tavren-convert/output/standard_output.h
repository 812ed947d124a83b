// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_CONVERT_STANDARD_OUTPUT_H
#define TAVREN_CONVERT_STANDARD_OUTPUT_H

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

// Writes all of `bytes` to standard output, unbuffered. On failure returns false and sets
// `reason` to the system's message. With SIGPIPE at its default a closed pipe ends the process
// here, as it does any filter's.
bool writeOutput(QByteArrayView bytes, QString* reason);

// Lets SIGINT and SIGTERM end the process only between lines of its output: one that arrives
// while writeOutput is at work lets it finish the line it is in, and no more, and then ends the
// process by the same signal, as the signal would have. A signal ignored at the start stays
// ignored.
void finishLinesBeforeSignals();

// Makes a write past the file size limit (`ulimit -f`) fail as one to a full disk does, with
// the system's message, where SIGXFSZ would end the process with no word.
void failWritesPastSizeLimit();

// Ends the process with `message` on standard error and exit status `status`, between lines of
// its output as an ending signal does: for what no caller can catch, such as memory that runs
// out inside code that cannot pass the exception on. Safe on any thread; takes no memory.
[[noreturn]] void endBetweenLines(const char* message, int status);

// Takes back a line drawn on a terminal: to its start, then erased to its end.
inline constexpr char eraseTerminalLine[] = "\r\033[K";

// Writes `bytes` to standard error, after which a line redrawn in place (the progress) is shown
// on its terminal or not, as `lineShown` says. A signal that ends the process erases a line
// shown first, so that the shell's prompt does not follow it, and lets a write that is at work
// finish rather than cut it. Nothing is written once such a signal has come.
void writeTerminalLine(QByteArrayView bytes, bool lineShown);

// Whole lines gathered into large writes. A full buffer is written before more is taken, so a
// slow reader of the output holds back whoever fills it.
class LineOutput {
public:
    // One that is not `writing` takes the lines and drops them, for a reading whose lines went
    // out already.
    explicit LineOutput(bool writing = true)
        : writing(writing)
    {
    }
    // False once a write has failed; `error` then says why.
    bool append(QByteArrayView line);
    bool flush();
    QString error;

private:
    bool writing;
    QByteArray buffer;
};

#endif // TAVREN_CONVERT_STANDARD_OUTPUT_H
