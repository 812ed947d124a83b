// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "heap_peak.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <malloc.h>

// glibc's own entry points, which these replacements forward to.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

// Sums usable block sizes rather than requested ones, since free gets only a pointer and must
// subtract the same figure that was added. Constant initialisation makes both counters ready for
// allocations made before main.
std::atomic<std::size_t> bytesInUse { 0 };
std::atomic<std::size_t> highWater { 0 };

// Adds a new block to the total and raises the mark if needed; null, a failed allocation, passes
// through uncounted.
void* counted(void* block)
{
    if (block) {
        const std::size_t now = bytesInUse += malloc_usable_size(block);
        std::size_t seen = highWater.load(std::memory_order_relaxed);
        // A failed exchange reloads `seen`, so the loop ends once this total is stored or another
        // thread has stored one at least as high.
        while (now > seen && !highWater.compare_exchange_weak(seen, now)) { }
    }
    return block;
}

void uncount(void* block)
{
    if (block)
        bytesInUse -= malloc_usable_size(block);
}

} // namespace

namespace heap {

std::size_t inUse() { return bytesInUse.load(); }

void resetPeak() { highWater = bytesInUse.load(); }

std::size_t peak() { return highWater.load(); }

} // namespace heap

// operator new and delete end up here, so do Qt's and the libraries' allocations.
extern "C" {

void* malloc(std::size_t size) { return counted(__libc_malloc(size)); }

void* calloc(std::size_t count, std::size_t size) { return counted(__libc_calloc(count, size)); }

void* realloc(void* block, std::size_t size)
{
    // Read before the call, which may free the old block.
    const std::size_t before = block ? malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, size);
    // A failed resize leaves the old block allocated and so still counted; with size 0, glibc
    // frees it and returns null.
    if (moved || size == 0)
        bytesInUse -= before;
    return moved ? counted(moved) : nullptr;
}

void free(void* block)
{
    // The size has to be read while the block is still allocated.
    uncount(block);
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
    void* aligned = counted(__libc_memalign(alignment, size));
    if (!aligned)
        return ENOMEM;
    *block = aligned;
    return 0;
}

void* valloc(std::size_t size) { return counted(__libc_memalign(4096, size)); }

void* pvalloc(std::size_t size)
{
    // Rounds up to whole 4096-byte pages: 5000 becomes 8192, and 4096 stays 4096.
    return counted(__libc_memalign(4096, (size + 4095) & ~std::size_t(4095)));
}

} // extern "C"
