// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/shrinking_file_guard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

// The command maps one document at a time; the rest is room for tests that map several.
constexpr int guardSlots = 16;

// What the handler reads. Nothing here has a constructor or destructor that runs: the arrays
// and atomics are zero before main, and the handler may meet them at any moment.
struct GuardSlot {
    std::atomic<bool> taken;
    std::atomic<std::uintptr_t> begin; // 0 while the slot guards nothing
    std::atomic<std::uintptr_t> end; // the end of the mapping's last page
    std::atomic<bool> pagesPastEnd;
};
static_assert(
    std::atomic<bool>::is_always_lock_free && std::atomic<std::uintptr_t>::is_always_lock_free,
    "a signal handler may only touch lock-free atomics");

GuardSlot guards[guardSlots];
std::atomic<std::uintptr_t> pageSize;
struct sigaction previousAction;
enum HandlerState { NotInstalled, Installing, Installed, NotInstallable };
std::atomic<int> handlerState;

extern "C" void onBusError(int signal, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    // BUS_ADRERR is the code of a touch past the end of a mapped file.
    if (info->si_code == BUS_ADRERR) {
        const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
        for (GuardSlot& guard : guards) {
            const std::uintptr_t begin = guard.begin.load();
            const std::uintptr_t end = guard.end.load();
            if (begin == 0 || address < begin || address >= end)
                continue;
            // Every page after one past the end is past it too, so one mapping of zeros serves
            // them all. POSIX does not name mmap among the calls a handler may make, but on
            // Linux it is a system call that takes no lock in the process, and MAP_FIXED
            // replaces the file's pages in place.
            const std::uintptr_t page = address - (address - begin) % pageSize.load();
            void* zeros = mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (zeros == MAP_FAILED)
                break;
            guard.pagesPastEnd.store(true);
            errno = savedErrno;
            return;
        }
    }
    // Not ours: the action there was before, raised again for the moment this handler returns,
    // when SIGBUS is no longer blocked.
    sigaction(signal, &previousAction, nullptr);
    raise(signal);
    errno = savedErrno;
}

bool installHandler()
{
    int state = NotInstalled;
    if (handlerState.compare_exchange_strong(state, Installing)) {
        pageSize.store(std::uintptr_t(sysconf(_SC_PAGESIZE)));
        struct sigaction action { };
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        handlerState.store(
            sigaction(SIGBUS, &action, &previousAction) == 0 ? Installed : NotInstallable);
    }
    while ((state = handlerState.load()) == Installing)
        std::this_thread::yield();
    return state == Installed;
}

} // namespace

int guardMapping(const void* begin, std::size_t size)
{
    if (!installHandler())
        return -1;
    for (int slot = 0; slot < guardSlots; ++slot) {
        GuardSlot& guard = guards[slot];
        bool taken = false;
        if (!guard.taken.compare_exchange_strong(taken, true))
            continue;
        const auto first = reinterpret_cast<std::uintptr_t>(begin);
        const std::uintptr_t page = pageSize.load();
        guard.pagesPastEnd.store(false);
        guard.end.store(first + (size + page - 1) / page * page);
        guard.begin.store(first);
        return slot;
    }
    return -1;
}

bool guardedPagesPastEnd(int guard) { return guard >= 0 && guards[guard].pagesPastEnd.load(); }

void releaseGuard(int guard)
{
    if (guard < 0)
        return;
    guards[guard].begin.store(0);
    guards[guard].taken.store(false);
}
