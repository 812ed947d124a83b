// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_BENCH_HEAP_PEAK_H
#define TAVREN_BENCH_HEAP_PEAK_H

#include <cstddef>

// Heap bytes in use, counted by the allocation functions that heap_peak.cpp puts in front of
// glibc's. Counts every thread's allocations.
namespace heap {

std::size_t inUse();

// Starts a new high-water mark at the bytes in use now.
void resetPeak();

std::size_t peak();

} // namespace heap

#endif // TAVREN_BENCH_HEAP_PEAK_H
