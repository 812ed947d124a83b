// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_SIBLING_NAMES_H
#define TAVREN_SIBLING_NAMES_H

#include "sip_hash.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tavren {

// What a children walk knows of one member name.
struct SiblingName {
    const char* name;
    std::uint32_t size;
    std::uint32_t hash;
    std::uint32_t count; // children of this name seen so far, the current one included
    std::uint32_t member; // index of the member that holds this name's value
};

// Storage for the name tables of the open children walks of one document. Walks nest like
// elements, so their tables stack: a walk's entries lie above its parent's and go when it
// ends, and a table only grows while no walk below it is open. One allocation thus serves the
// whole document.
class SiblingNames {
public:
    SiblingName& operator[](std::size_t index) { return entries_[index]; }

private:
    friend class NameCounts;
    std::vector<SiblingName> entries_;
    // Hash slots of wide walks. A slot keeps its entry's hash beside the entry index, so that
    // a probe reads the entry only when the hashes agree.
    struct Slot {
        std::uint32_t entry; // entry index + 1, or 0 for an empty slot
        std::uint32_t hash;
    };
    std::vector<Slot> slots_;
    // The document's hash key, drawn when a walk first needs it.
    SipKey key_ = {};
    bool keyDrawn_ = false;
};

// The name table of one children walk. Small walks scan their few entries; once a walk has
// more names than that, it hashes them, so that a lookup takes constant time.
//
// The names come from the document, so whoever writes it chooses them, and with an unkeyed
// hash they can choose names that all share one hash, so that each lookup probes past all the
// names before it. The table therefore hashes with FNV-1a, cheap for the short names of
// ordinary documents, only while its probes stay within a budget that grows with its lookups;
// a walk that exceeds it hashes its names again with SipHash-1-3 under a random key drawn for
// the document, which nobody outside knows. Either way a walk's probes stay proportional to
// its lookups. (SipHash from the start would cost the common short names a tenth more.)
// No standard container serves: std::unordered_map hashes with the unkeyed std::hash and
// allocates a node per name, and the walks nest, so the tables of all open walks share one
// stack of storage (see SiblingNames).
class NameCounts {
public:
    explicit NameCounts(SiblingNames& names);
    ~NameCounts();
    NameCounts(const NameCounts&) = delete;
    NameCounts& operator=(const NameCounts&) = delete;

    // Counts one more child of this name; returns the index of its entry in SiblingNames.
    // Indexes stay valid while the walk is open, references do not. The scan of a small walk,
    // which most children meet, is inlined: a name already seen costs no call.
    std::size_t count(const char* name, std::uint32_t size)
    {
        if (slotCount_ != 0)
            return countHashed(name, size);
        auto& entries = names_.entries_;
        for (std::size_t i = entryBase_, end = entries.size(); i < end; ++i) {
            if (sameName(entries[i], name, size)) {
                ++entries[i].count;
                return i;
            }
        }
        return addScanned(name, size);
    }

private:
    static constexpr std::size_t scanLimit = 8;
    static constexpr std::size_t notFound = static_cast<std::size_t>(-1);
    // Slots an unkeyed walk may probe for each lookup, and beyond them. Distinct names take
    // about three a lookup in a table at most half full, inserts and regrowth included.
    static constexpr std::ptrdiff_t probesPerLookup = 16;
    static constexpr std::ptrdiff_t probeAllowance = 256;

    static bool sameName(const SiblingName& entry, const char* name, std::uint32_t size)
    {
        return entry.size == size && std::memcmp(entry.name, name, size) == 0;
    }
    std::size_t countHashed(const char* name, std::uint32_t size);
    std::size_t addScanned(const char* name, std::uint32_t size); // a name the scan did not find
    std::uint32_t hashName(const char* name, std::uint32_t size) const;
    std::size_t locate(const char* name, std::uint32_t size, std::uint32_t hash);
    void insertSlot(std::size_t entry);
    void rehash(std::size_t slotCount);
    void spend(std::size_t home, std::size_t last); // probes from slot `home` to `last`
    bool overBudget() const;
    void switchToKeyedHash();

    SiblingNames& names_;
    const std::size_t entryBase_;
    const std::size_t slotBase_;
    std::size_t slotCount_ = 0;
    bool keyed_ = false;
    // Probes the walk may still make: the allowance, and more for each lookup.
    std::ptrdiff_t probeBudget_ = probeAllowance;
};

} // namespace tavren

#endif // TAVREN_SIBLING_NAMES_H
