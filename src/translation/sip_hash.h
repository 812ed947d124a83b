// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_SIP_HASH_H
#define TAVREN_SIP_HASH_H

#include <cstddef>
#include <cstdint>

namespace tavren {

// SipHash, a hash keyed with 128 secret bits: without the key nobody can choose inputs that
// collide. The name tables use SipHash-1-3 (one round per 8-byte word, three to finish).
struct SipKey {
    std::uint64_t k0;
    std::uint64_t k1;
};

namespace sip {

    inline std::uint64_t rotateLeft(std::uint64_t x, int bits)
    {
        return (x << bits) | (x >> (64 - bits));
    }

    struct State {
        std::uint64_t v0, v1, v2, v3;

        void round()
        {
            v0 += v1;
            v1 = rotateLeft(v1, 13);
            v1 ^= v0;
            v0 = rotateLeft(v0, 32);
            v2 += v3;
            v3 = rotateLeft(v3, 16);
            v3 ^= v2;
            v0 += v3;
            v3 = rotateLeft(v3, 21);
            v3 ^= v0;
            v2 += v1;
            v1 = rotateLeft(v1, 17);
            v1 ^= v2;
            v2 = rotateLeft(v2, 32);
        }
    };

    // Little-endian words, written out byte by byte so that compilers make them single loads.
    inline std::uint64_t load32(const unsigned char* p)
    {
        return std::uint64_t(p[0]) | std::uint64_t(p[1]) << 8 | std::uint64_t(p[2]) << 16
            | std::uint64_t(p[3]) << 24;
    }

    inline std::uint64_t load64(const unsigned char* p) { return load32(p) | load32(p + 4) << 32; }

    // The last `count` (under 8) bytes as one word. Overlapping reads place every byte where
    // a byte-by-byte read would, without a loop.
    inline std::uint64_t loadTail(const unsigned char* p, std::size_t count)
    {
        if (count >= 4)
            return load32(p) | load32(p + count - 4) << (8 * (count - 4));
        if (count == 0)
            return 0;
        return std::uint64_t(p[0]) | std::uint64_t(p[count / 2]) << (8 * (count / 2))
            | std::uint64_t(p[count - 1]) << (8 * (count - 1));
    }

} // namespace sip

template <int compressionRounds, int finalizationRounds>
std::uint64_t sipHash(const SipKey& key, const char* data, std::size_t size)
{
    sip::State s { key.k0 ^ 0x736f6d6570736575ull, key.k1 ^ 0x646f72616e646f6dull,
        key.k0 ^ 0x6c7967656e657261ull, key.k1 ^ 0x7465646279746573ull };
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    auto absorb = [&s](std::uint64_t word) {
        s.v3 ^= word;
        for (int i = 0; i < compressionRounds; ++i)
            s.round();
        s.v0 ^= word;
    };
    const std::size_t whole = size & ~std::size_t(7);
    for (std::size_t at = 0; at < whole; at += 8)
        absorb(sip::load64(bytes + at));
    absorb((std::uint64_t(size) << 56) | sip::loadTail(bytes + whole, size - whole));
    s.v2 ^= 0xff;
    for (int i = 0; i < finalizationRounds; ++i)
        s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

} // namespace tavren

#endif // TAVREN_SIP_HASH_H
