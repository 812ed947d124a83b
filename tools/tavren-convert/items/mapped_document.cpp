// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/mapped_document.h"

#include "items/shrinking_file_guard.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Pages are handed back this many bytes at a time, so the calls cost nothing beside the reading.
constexpr std::size_t forgetBytesAtLeast = 16 * 1024 * 1024;

} // namespace

bool MappedDocument::open(const QString& path)
{
    struct stat status;
    if (path == QLatin1String("-")) {
        // Standard input that is a regular file (`< file`) maps like the file, from its start:
        // one read from elsewhere than the start is left to the serial reading, which reads on
        // from there. Mapping moves no offset, so that reading still starts where it stands.
        if (fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)
            || lseek(STDIN_FILENO, 0, SEEK_CUR) != 0
            || !file.open(STDIN_FILENO, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            return false;
    } else {
        // Opening a named pipe would wait for its writer, and take what the serial reading is
        // to read; so what is no regular file by its name is not opened.
        if (stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            return false;
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
    }
    if (fstat(file.handle(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
        return false;
    const uchar* mapped = file.map(0, status.st_size);
    if (!mapped)
        return false;
    guard = guardMapping(mapped, std::size_t(status.st_size));
    if (guard < 0) {
        file.unmap(const_cast<uchar*>(mapped));
        return false;
    }
    text = std::string_view(reinterpret_cast<const char*>(mapped), std::size_t(status.st_size));
    return true;
}

MappedDocument::~MappedDocument()
{
    // The guard goes first: the file's destructor unmaps the pages.
    releaseGuard(guard);
}

bool MappedDocument::intact() const
{
    struct stat status;
    return !guardedPagesPastEnd(guard) && fstat(file.handle(), &status) == 0
        && status.st_size >= qint64(text.size());
}

void MappedDocument::forgetAgain(std::size_t begin, std::size_t end)
{
#ifdef MADV_DONTNEED
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t from = (begin + page - 1) / page * page;
    const std::size_t to = std::min(end, forgotten) / page * page;
    if (to > from)
        madvise(const_cast<char*>(text.data()) + from, to - from, MADV_DONTNEED);
#else
    (void)begin;
    (void)end;
#endif
}

void MappedDocument::readScattered()
{
#ifdef MADV_RANDOM
    if (!text.empty())
        madvise(const_cast<char*>(text.data()), text.size(), MADV_RANDOM);
#endif
}

void MappedDocument::forgetBefore(std::size_t offset)
{
#ifdef MADV_DONTNEED
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t end = offset / page * page;
    if (end < forgotten + forgetBytesAtLeast)
        return;
    // The mapping is read only, so its pages are the file's, never changed copies.
    if (madvise(const_cast<char*>(text.data()) + forgotten, end - forgotten, MADV_DONTNEED) == 0)
        forgotten = end;
#else
    (void)offset;
#endif
}
