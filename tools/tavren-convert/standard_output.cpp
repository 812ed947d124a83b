// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "standard_output.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Writes a whole buffer to standard output, turning a failed write's errno into text for the
// caller.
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
        // A signal arrived before any byte was written, so the same bytes are tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return fail(reason);
        // A write may be short: if 4 of 10 bytes go out, the next call sends the other 6.
        data += written;
        left -= written;
    }
    return true;
}
