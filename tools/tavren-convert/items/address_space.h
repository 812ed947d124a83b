// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>

// Under a limit on the process's address space (`ulimit -v`, RLIMIT_AS) every reservation
// counts, pages written or not: thread stacks, glibc's heap for each thread and the text's
// window. These fit the command's threads and reservations to what the limit leaves.

// Bytes of address space the limit leaves now; none without a limit.
std::optional<std::size_t> addressSpaceLeft();

// At the start of main, before any thread: under a limit, glibc makes few heaps of its own
// (each reserves 64 MiB or more of address space), so that the threads share them. Without
// one, glibc hands memory back to the system in bulk rather than at nearly every free, which
// the threads' many short-lived buffers would otherwise pay for in system time; the command
// hands it back itself after each large item.
void setUpHeaps();

// How many of `threads` the items' conversion may take, so that their stacks, heaps and the
// items in flight fit in what the limit leaves; all of them without a limit, and one where
// only one fits.
int itemThreadsThatFit(int threads);
