// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "random_key.h"

#include <random>

// std::random_device draws from the system in libc++, in Microsoft's library and in libstdc++
// when that was built with a device file or Windows' rand_s (on x86 it prefers the processor's
// RDSEED); a libstdc++ without either falls back to a fixed-seed generator, which would give
// every document the same key. Only then does the key come from the platform's own call, the
// one CMake found.
#if defined(_LIBCPP_VERSION) || defined(_MSVC_STL_VERSION)                                         \
    || (defined(__GLIBCXX__)                                                                       \
        && (defined(_GLIBCXX_USE_RANDOM_TR1) || defined(_GLIBCXX_USE_CRT_RAND_S)))
#define TAVREN_KEY_FROM_RANDOM_DEVICE 1
#elif defined(TAVREN_HAVE_GETRANDOM)
#include <cerrno>
#include <sys/random.h>
#include <system_error>
#elif defined(TAVREN_HAVE_ARC4RANDOM_BUF)
#include <stdlib.h>
#else
#error "no system random source for the hash key"
#endif

namespace tavren {

SipKey randomKey()
{
    SipKey key;
#if defined(TAVREN_KEY_FROM_RANDOM_DEVICE)
    std::random_device device;
    auto draw = [&device] { return (std::uint64_t(device()) << 32) | std::uint64_t(device()); };
    key.k0 = draw();
    key.k1 = draw();
#elif defined(TAVREN_HAVE_GETRANDOM)
    // Up to 256 bytes come whole once the pool is ready; waiting for it may be interrupted.
    while (getrandom(&key, sizeof key, 0) != static_cast<ssize_t>(sizeof key)) {
        if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "getrandom");
    }
#else
    arc4random_buf(&key, sizeof key);
#endif
    return key;
}

} // namespace tavren
