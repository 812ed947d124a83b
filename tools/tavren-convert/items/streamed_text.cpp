// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/streamed_text.h"

#include "reading/xml_declaration.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Address space only: pages are backed once written. The largest that the system grants is
// taken; a text that outgrows it is complete there, and the reading of the rest is left to Qt's
// reader alone.
constexpr std::size_t roomsToTry[]
    = { std::size_t(1) << 44, std::size_t(1) << 40, std::size_t(1) << 36, std::size_t(1) << 32 };
// Pages are handed back this many bytes at a time, so the calls cost nothing beside the reading.
constexpr std::size_t forgetBytesAtLeast = 4 * 1024 * 1024;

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
    if (base)
        munmap(base, room);
}

bool StreamedText::open(const QString& path)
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
    return base && input.open(path);
}

bool StreamedText::start()
{
    std::optional<DecodedPiece> piece = input.next();
    if (!piece) {
        ended = true;
        cutShort = input.failureStatus() != Converted;
        return !cutShort;
    }
    mark = input.markSize();
    // Qt's reader and the batches' checks read the text as UTF-8, in the room of the
    // declaration as written.
    declareUtf8(piece->utf8);
    append(piece->utf8);
    return true;
}

bool StreamedText::append(const QByteArray& bytes)
{
    if (std::size_t(bytes.size()) > room - size) {
        ended = true;
        cutShort = true;
        return false;
    }
    std::memcpy(base + size, bytes.constData(), std::size_t(bytes.size()));
    size += std::size_t(bytes.size());
    return true;
}

bool StreamedText::grow(std::size_t bytes)
{
    const std::size_t before = size;
    while (!ended && size - before < bytes) {
        std::optional<DecodedPiece> piece = input.next();
        if (!piece) {
            ended = true;
            cutShort = input.failureStatus() != Converted;
        } else if (!append(piece->utf8)) {
            ended = true;
        }
    }
    return size > before;
}

void StreamedText::forgetBefore(
    std::size_t needed, std::size_t resumable, const std::vector<KeptSpan>& kept)
{
    const std::size_t offset = std::min(needed, resumable);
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
    const std::size_t end = std::min(offset, size) / page * page;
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
