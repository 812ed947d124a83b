// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "conversion/standard_output.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Sends bytes to standard output straight through write, and gathers lines in a buffer that goes
// out once it holds 64 KiB. A failed flush leaves its reason in error, which makes later calls to
// append and flush return false.
constexpr qsizetype lineOutputFlushSize = 64 * 1024;

bool fail(QString* reason)
{
    *reason = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

bool writeOutput(QByteArrayView bytes, QString* reason)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, std::size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return fail(reason);
        // write may take fewer bytes than offered: of 100 with 60 taken, the next turn offers the
        // last 40.
        data += written;
        left -= written;
    }
    return true;
}

bool LineOutput::append(QByteArrayView line)
{
    if (!error.isEmpty())
        return false;
    buffer += line;
    return buffer.size() < lineOutputFlushSize || flush();
}

bool LineOutput::flush()
{
    if (!error.isEmpty())
        return false;
    const bool written = buffer.isEmpty() || writeOutput(buffer, &error);
    buffer.resize(0); // keeps its room
    return written;
}
