// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "command_line/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool reserveIfClosed(int descriptor, int flags)
{
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
        return false;
    const int opened = ::open("/dev/null", flags);
    if (opened >= 0 && opened != descriptor) {
        ::dup2(opened, descriptor);
        ::close(opened);
    }
    return true;
}

} // namespace

ClosedStreams reserveClosedStandardStreams()
{
    ClosedStreams closed;
    // In this order, so that each opening takes the lowest free number, the one it reserves.
    closed.input = reserveIfClosed(STDIN_FILENO, O_RDONLY);
    closed.output = reserveIfClosed(STDOUT_FILENO, O_WRONLY);
    reserveIfClosed(STDERR_FILENO, O_WRONLY);
    return closed;
}
