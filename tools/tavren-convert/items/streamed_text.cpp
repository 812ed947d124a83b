// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/streamed_text.h"

#include "reading/xml_declaration.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {

// Address space only: pages are backed once written. The largest that the system grants is
// taken; a text that outgrows it is complete there, and the reading of the rest is left to Qt's
// reader alone.
constexpr std::size_t roomsToTry[]
    = { std::size_t(1) << 44, std::size_t(1) << 40, std::size_t(1) << 36, std::size_t(1) << 32 };
// Pages are handed back this many bytes at a time, so the calls cost nothing beside the reading.
constexpr std::size_t forgetBytesAtLeast = 4 * 1024 * 1024;
// How far the input is read past what the reading waits for.
constexpr std::size_t readAheadBytes = 16 * 1024 * 1024;
// While the input keeps it waiting, the thread that reads ahead looks this often whether it is
// still wanted.
constexpr int stopCheckMilliseconds = 50;

std::size_t pageSize() { return std::size_t(sysconf(_SC_PAGESIZE)); }

bool overlaps(const KeptSpan& page, const std::vector<KeptSpan>& kept)
{
    return std::any_of(kept.begin(), kept.end(),
        [&](const KeptSpan& span) { return span.begin < page.end && page.begin < span.end; });
}

} // namespace

StreamedText::StreamedText(qint64 chunkSize)
    : input(chunkSize, IncrementalDecoder::Utf8Only)
{
}

StreamedText::~StreamedText()
{
    if (reader.joinable()) {
        {
            std::lock_guard guard(lock);
            stopping = true;
        }
        wantedMore.notify_all();
        reader.join();
    }
    if (base)
        munmap(base, room);
}

bool StreamedText::open(const QString& path) { return reserve() && input.open(path); }

bool StreamedText::openRange(
    const QString& path, QByteArray framing, qint64 begin, qint64 end, QByteArray closingTags)
{
    frame = std::move(framing);
    closing = std::move(closingTags);
    return reserve() && input.openAt(path, begin, "UTF-8", end);
}

bool StreamedText::reserve()
{
    if (sizeof(void*) < 8)
        return false;
    for (const std::size_t tried : roomsToTry) {
        void* reserved = mmap(nullptr, tried, PROT_READ | PROT_WRITE,
            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (reserved != MAP_FAILED) {
            base = static_cast<char*>(reserved);
            room = tried;
            break;
        }
    }
    return base;
}

bool StreamedText::start()
{
    if (!frame.isEmpty()) {
        if (!append(frame)) {
            ended = inputEnded = true;
            return true;
        }
    }
    std::optional<DecodedPiece> piece = input.next();
    bytesRead = input.bytesRead();
    if (!piece && !appendClosing()) {
        size = arrived = written;
        ended = inputEnded = true;
        return !cutShort;
    }
    if (piece) {
        mark = input.markSize();
        if (!append(piece->utf8)) {
            ended = inputEnded = true;
            return true;
        }
    }
    // The reading takes the XML declaration from the text it is first given, so all of it goes
    // first, however the input's reads cut it. It is looked for again each time the text has
    // doubled, so that a long one costs no more than reading it.
    for (std::size_t looked = 0; piece && frame.isEmpty();) {
        if (written >= 2 * looked) {
            if (!mayEndInDeclaration(QByteArrayView(base, qsizetype(written))))
                break;
            looked = written;
        }
        if (!readPiece()) {
            size = arrived = written;
            ended = inputEnded = true;
            return true;
        }
    }
    size = arrived = written;
    try {
        reader = std::thread([this] { readAhead(); });
    } catch (const std::system_error&) {
        // Read on this thread instead, as grow() asks.
    }
    return true;
}

bool StreamedText::readPiece()
{
    std::optional<DecodedPiece> piece = input.next();
    bytesRead = input.bytesRead();
    if (!piece)
        return appendClosing();
    return append(piece->utf8);
}

bool StreamedText::append(const QByteArray& bytes)
{
    const auto count = std::size_t(bytes.size());
    if (count > room - written) {
        cutShort = true;
        return false;
    }
    std::memcpy(base + written, bytes.constData(), count);
    written += count;
    return true;
}

bool StreamedText::appendClosing()
{
    cutShort = input.failureStatus() != Converted;
    if (cutShort || closing.isEmpty())
        return false;
    const bool appended = append(closing);
    closing.clear();
    return appended;
}

void StreamedText::publish(bool ended)
{
    {
        std::lock_guard guard(lock);
        arrived = written;
        inputEnded = ended;
    }
    arrivedMore.notify_all();
}

// The thread's entry catches all that its work throws: an exception that left the thread would
// end the process.
void StreamedText::readAhead()
{
    try {
        for (;;) {
            {
                std::unique_lock guard(lock);
                wantedMore.wait(
                    guard, [&] { return stopping || arrived < wanted + readAheadBytes; });
                if (stopping)
                    return;
            }
            while (!input.waitForInput(stopCheckMilliseconds)) {
                std::lock_guard guard(lock);
                if (stopping)
                    return;
            }
            const bool more = readPiece();
            publish(!more);
            if (!more)
                return;
        }
    } catch (...) {
        std::lock_guard guard(lock);
        readFailure = std::current_exception();
        inputEnded = true;
        cutShort = true;
        arrivedMore.notify_all();
    }
}

bool StreamedText::grow(std::size_t bytes)
{
    const std::size_t before = size;
    if (ended)
        return false;
    if (!reader.joinable()) {
        bool more = true;
        while (more && written - before < bytes)
            more = readPiece();
        arrived = size = written;
        ended = inputEnded = !more;
        return size > before;
    }
    std::unique_lock guard(lock);
    wanted = std::max(wanted, before + bytes);
    wantedMore.notify_one();
    arrivedMore.wait(guard, [&] { return inputEnded || arrived >= before + bytes; });
    if (readFailure)
        std::rethrow_exception(readFailure);
    size = arrived;
    ended = inputEnded;
    return size > before;
}

bool StreamedText::wouldWait() const
{
    if (ended)
        return false;
    if (!reader.joinable())
        return !input.inputAtHand();
    std::lock_guard guard(lock);
    return !inputEnded && arrived == size;
}

void StreamedText::forgetBefore(
    std::size_t needed, std::size_t resumable, const std::vector<KeptSpan>& kept)
{
#ifdef MADV_DONTNEED
    const std::size_t page = pageSize();
    const auto forget = [&](std::size_t begin, std::size_t end) {
        if (end > begin)
            madvise(base + begin, end - begin, MADV_DONTNEED);
    };
    // Pages held for a span that is no more kept go now.
    keptPages.erase(std::remove_if(keptPages.begin(), keptPages.end(),
                        [&](const KeptSpan& held) {
                            if (overlaps(held, kept))
                                return false;
                            forget(held.begin, held.end);
                            return true;
                        }),
        keptPages.end());
    const std::size_t end = std::min({ needed, resumable, size }) / page * page;
    if (end < forgotten + forgetBytesAtLeast)
        return;
    std::size_t from = forgotten;
    for (std::size_t at = forgotten; at < end; at += page) {
        const KeptSpan current { at, at + page };
        if (!overlaps(current, kept))
            continue;
        forget(from, at);
        if (!keptPages.empty() && keptPages.back().end == at)
            keptPages.back().end = at + page;
        else
            keptPages.push_back(current);
        from = at + page;
    }
    forget(from, end);
    forgotten = end;
#else
    (void)needed;
    (void)resumable;
    (void)kept;
#endif
}
