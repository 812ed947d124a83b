// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "random_key.h"

// The key comes from the system's own call where CMake found one: getrandom (Linux, FreeBSD)
// or arc4random_buf (macOS, the BSDs), each well under a microsecond a key. Elsewhere, as on
// Windows, it comes from std::random_device in the standard libraries that draw it from the
// system: libc++, Microsoft's, and libstdc++ built with a device file or Windows' rand_s
// (libstdc++ without either falls back to a fixed-seed generator, which would give every
// document the same key). std::random_device is not the first choice because libstdc++'s
// reads the processor's RDSEED on x86, which took 90 microseconds a key on a virtual machine,
// two hundred times as long as getrandom.
#if defined(TAVREN_HAVE_ARC4RANDOM_BUF) && !defined(TAVREN_HAVE_GETRANDOM)
#include <stdlib.h>
#else
#if defined(TAVREN_HAVE_GETRANDOM)
#include <cerrno>
#include <sys/random.h>
#endif
#include <random>
#if !(defined(_LIBCPP_VERSION) || defined(_MSVC_STL_VERSION)                                       \
    || (defined(__GLIBCXX__)                                                                       \
        && (defined(_GLIBCXX_USE_RANDOM_TR1) || defined(_GLIBCXX_USE_CRT_RAND_S))))
#error "no system random source for the hash key"
#endif
#endif

namespace tavren {

SipKey randomKey()
{
    SipKey key;
#if defined(TAVREN_HAVE_ARC4RANDOM_BUF) && !defined(TAVREN_HAVE_GETRANDOM)
    arc4random_buf(&key, sizeof key);
#else
#if defined(TAVREN_HAVE_GETRANDOM)
    // Up to 256 bytes come whole once the pool is ready; waiting for it may be interrupted.
    // Should the call be refused (a kernel or sandbox without it), std::random_device serves.
    for (;;) {
        if (getrandom(&key, sizeof key, 0) == static_cast<ssize_t>(sizeof key))
            return key;
        if (errno != EINTR)
            break;
    }
#endif
    std::random_device device;
    auto draw = [&device] { return (std::uint64_t(device()) << 32) | std::uint64_t(device()); };
    key.k0 = draw();
    key.k1 = draw();
#endif
    return key;
}

} // namespace tavren
