// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "output/standard_output.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr qsizetype lineOutputFlushSize = 64 * 1024;

// Set by the handler, read by the writers; and the number of writers at work, of the output and
// of the terminal's line. Each side sets its own before it reads the other's, so at least one of
// them sees both and ends the process. endWithMessage stands for endBetweenLines, whose message
// and status wait beside it.
constexpr int endWithMessage = -1;
std::atomic<int> pendingSignal { 0 };
std::atomic<const char*> pendingMessage { nullptr };
std::atomic<int> pendingStatus { 0 };
std::atomic<int> writersAtWork { 0 };
// Whether standard error's terminal shows a line that the end must erase.
std::atomic<bool> terminalLineShown { false };
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
    "a signal handler may only touch lock-free atomics");

// What standard error cannot take is lost: there is nowhere to say so.
void writeToStandardError(const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t count = ::write(STDERR_FILENO, data, std::size_t(size));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return;
        data += count;
        size -= count;
    }
}

void endBySignal(int signal)
{
    if (terminalLineShown.load())
        writeToStandardError(eraseTerminalLine, qsizetype(sizeof eraseTerminalLine) - 1);
    if (signal == endWithMessage) {
        const char* message = pendingMessage.load();
        writeToStandardError(message, qsizetype(std::strlen(message)));
        ::_exit(pendingStatus.load());
    }
    struct sigaction action { };
    action.sa_handler = SIG_DFL;
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

extern "C" void onEndingSignal(int signal)
{
    pendingSignal.store(signal);
    if (writersAtWork.load() == 0)
        endBySignal(signal);
}

// The last writer at work ends the process for a signal that came meanwhile.
void stopWriting()
{
    if (writersAtWork.fetch_sub(1) != 1)
        return;
    if (const int signal = pendingSignal.load(); signal != 0)
        endBySignal(signal);
}

bool fail(QString* reason)
{
    *reason = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

void finishLinesBeforeSignals()
{
    for (const int signal : { SIGINT, SIGTERM }) {
        struct sigaction current { };
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action { };
        action.sa_handler = onEndingSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

void failWritesPastSizeLimit()
{
    struct sigaction action { };
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

// Each call begins at the start of a line, and is one writer's at a time.
bool writeOutput(QByteArrayView bytes, QString* reason)
{
    writersAtWork.fetch_add(1);
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    bool stopping = false;
    bool written = true;
    while (left > 0) {
        if (!stopping && pendingSignal.load() != 0) {
            // Only the rest of the line that is half written.
            stopping = true;
            const bool atLineStart = data == bytes.data() || data[-1] == '\n';
            const void* lineEnd = std::memchr(data, '\n', std::size_t(left));
            left = atLineStart       ? 0
                : lineEnd != nullptr ? static_cast<const char*>(lineEnd) - data + 1
                                     : left;
            continue;
        }
        const ssize_t count = ::write(STDOUT_FILENO, data, std::size_t(left));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            written = fail(reason);
            break;
        }
        data += count;
        left -= count;
    }
    stopWriting();
    return written;
}

void endBetweenLines(const char* message, int status)
{
    pendingMessage.store(message);
    pendingStatus.store(status);
    int none = 0;
    // A signal that came first ends the process its own way.
    if (pendingSignal.compare_exchange_strong(none, endWithMessage) && writersAtWork.load() == 0)
        endBySignal(endWithMessage);
    // The writer at work ends the process once its line is whole.
    for (;;)
        ::pause();
}

void writeTerminalLine(QByteArrayView bytes, bool lineShown)
{
    writersAtWork.fetch_add(1);
    // No signal ends the process while this writer is at work, so the line's state is set after.
    if (pendingSignal.load() == 0) {
        writeToStandardError(bytes.data(), bytes.size());
        terminalLineShown.store(lineShown);
    }
    stopWriting();
}

bool LineOutput::append(QByteArrayView line)
{
    if (!error.isEmpty())
        return false;
    if (!writing)
        return true;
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
