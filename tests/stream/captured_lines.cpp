// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "captured_lines.h"

#include <QtCore/QFile>

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

// Points the standard output descriptor at an anonymous memory file while the callback runs, then
// restores the saved descriptor and reads the file back. Any failed setup, flush or read-back
// setup aborts the process.
CapturedRun withCapturedLines(const std::function<StreamOutcome(LineOutput&)>& stream)
{
    std::fflush(stdout);
    const int lines = memfd_create("stream-lines", 0);
    const int savedOutput = dup(STDOUT_FILENO);
    if (lines < 0 || savedOutput < 0 || dup2(lines, STDOUT_FILENO) < 0)
        std::abort();
    LineOutput output;
    CapturedRun run { stream(output), QByteArray() };
    if (!output.flush())
        std::abort();
    dup2(savedOutput, STDOUT_FILENO);
    close(savedOutput);
    QFile written;
    // The writes moved the offset that both descriptors share, so reading must go back to the
    // start.
    if (!written.open(lines, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) || !written.seek(0))
        std::abort();
    run.lines = written.readAll();
    return run;
}
