// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/address_space.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr std::size_t mebibyte = 1024 * 1024;
// glibc's stack for a thread when the stack has no limit (x86-64's and most others').
constexpr std::size_t unlimitedStackBytes = 32 * mebibyte;
// What a run on one thread may take on top of what the command holds at its start, left to it
// whatever the number of threads.
constexpr std::size_t oneThreadBytes = 64 * mebibyte;
// Going on several threads adds the writing and reading threads' stacks and the items in
// flight (32 MiB of text and lines, and their copies into batches).
constexpr std::size_t severalThreadsBytes = 64 * mebibyte;
// Each converting thread's heap beside its stack: a batch of small items and its lines.
constexpr std::size_t threadHeapBytes = 16 * mebibyte;
// A heap of glibc's own reserves 64 MiB, and twice that while it is made; it is given a share
// of the space left this small.
constexpr std::size_t spacePerHeap = 1024 * mebibyte;

std::size_t threadStackBytes()
{
    rlimit stack {};
    if (getrlimit(RLIMIT_STACK, &stack) != 0 || stack.rlim_cur == RLIM_INFINITY)
        return unlimitedStackBytes;
    return std::max<std::size_t>(std::size_t(stack.rlim_cur), mebibyte);
}

// The process's address space as the limit counts it: the first field of /proc/self/statm,
// in pages.
std::optional<std::size_t> addressSpaceUsed()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return std::nullopt;
    unsigned long long pages = 0;
    const bool read = std::fscanf(statm, "%llu", &pages) == 1;
    std::fclose(statm);
    if (!read)
        return std::nullopt;
    return std::size_t(pages) * std::size_t(sysconf(_SC_PAGESIZE));
}

} // namespace

std::optional<std::size_t> addressSpaceLeft()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    const auto allowed = std::size_t(limit.rlim_cur);
    // Unknown use leaves nothing to spare: the least that the limit allows is taken.
    const std::size_t used = addressSpaceUsed().value_or(allowed);
    return used < allowed ? allowed - used : 0;
}

void setUpHeaps()
{
#ifdef __GLIBC__
    if (const std::optional<std::size_t> left = addressSpaceLeft()) {
        mallopt(M_ARENA_MAX, int(std::clamp<std::size_t>(*left / spacePerHeap, 1, 64)));
        return;
    }
    // Free memory stays in the heaps up to this much, and a heap grows by this much more than
    // it needs at a time; blocks up to this size come from the heaps, not each from a mapping
    // of its own.
    constexpr int keptFree = 1024 * 1024 * 1024;
    constexpr int grownBeyondNeed = 64 * 1024 * 1024;
    constexpr int largestFromHeaps = 32 * 1024 * 1024;
    mallopt(M_TRIM_THRESHOLD, keptFree);
    mallopt(M_TOP_PAD, grownBeyondNeed);
    mallopt(M_MMAP_THRESHOLD, largestFromHeaps);
#endif
}

int itemThreadsThatFit(int threads)
{
    const std::optional<std::size_t> left = addressSpaceLeft();
    if (threads <= 1 || !left)
        return threads;
    const std::size_t perThread = threadStackBytes() + threadHeapBytes;
    const std::size_t fixed = oneThreadBytes + severalThreadsBytes + 2 * threadStackBytes();
    if (*left < fixed + 2 * perThread)
        return 1;
    return int(std::min<std::size_t>(std::size_t(threads), (*left - fixed) / perThread));
}
