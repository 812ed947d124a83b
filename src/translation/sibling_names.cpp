// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "sibling_names.h"

#include "random_key.h"

namespace tavren {
namespace {

    std::uint32_t fnv1a(const char* name, std::uint32_t size)
    {
        std::uint32_t hash = 2166136261u;
        for (std::uint32_t i = 0; i < size; ++i) {
            // The cast keeps a byte above 0x7F from sign-extending into the hash's upper bits
            // where char is signed.
            hash ^= static_cast<unsigned char>(name[i]);
            hash *= 16777619u;
        }
        return hash;
    }

} // namespace

NameCounts::NameCounts(SiblingNames& names)
    : names_(names)
    , entryBase_(names.entries_.size())
    , slotBase_(names.slots_.size())
{
}

// Cuts both stacks back to their heights at construction, so walks must close in the reverse order
// of opening.
NameCounts::~NameCounts()
{
    names_.entries_.resize(entryBase_);
    names_.slots_.resize(slotBase_);
}

std::uint32_t NameCounts::hashName(const char* name, std::uint32_t size) const
{
    if (keyed_)
        return static_cast<std::uint32_t>(sipHash<1, 3>(names_.key_, name, size));
    return fnv1a(name, size);
}

// Probes linearly from the hash's home slot to a match or an empty slot; one is there because
// countHashed keeps the table at most half full.
std::size_t NameCounts::locate(const char* name, std::uint32_t size, std::uint32_t hash)
{
    const auto& entries = names_.entries_;
    const std::size_t mask = slotCount_ - 1;
    const std::size_t home = hash & mask;
    std::size_t found = notFound;
    std::size_t slot = home;
    for (;; slot = (slot + 1) & mask) {
        const SiblingNames::Slot held = names_.slots_[slotBase_ + slot];
        if (held.entry == 0)
            break;
        if (held.hash == hash && sameName(entries[held.entry - 1], name, size)) {
            found = held.entry - 1;
            break;
        }
    }
    spend(home, slot);
    return found;
}

void NameCounts::insertSlot(std::size_t entry)
{
    const std::size_t mask = slotCount_ - 1;
    const std::size_t home = names_.entries_[entry].hash & mask;
    std::size_t slot = home;
    while (names_.slots_[slotBase_ + slot].entry != 0)
        slot = (slot + 1) & mask;
    names_.slots_[slotBase_ + slot]
        = { static_cast<std::uint32_t>(entry + 1), names_.entries_[entry].hash };
    spend(home, slot);
}

void NameCounts::spend(std::size_t home, std::size_t last)
{
    // The mask counts across the wrap: in 32 slots, from home 30 to slot 1, (1 - 30) & 31 is 3, so
    // 4 probes are charged.
    probeBudget_ -= std::ptrdiff_t(((last - home) & (slotCount_ - 1)) + 1);
}

bool NameCounts::overBudget() const { return probeBudget_ < 0 && !keyed_; }

void NameCounts::rehash(std::size_t slotCount)
{
    slotCount_ = slotCount;
    // Cutting to the base first makes the next resize zero every slot, not just the added ones.
    names_.slots_.resize(slotBase_);
    names_.slots_.resize(slotBase_ + slotCount, { 0, 0 });
    for (std::size_t i = entryBase_; i < names_.entries_.size(); ++i) {
        insertSlot(i);
        if (overBudget()) {
            switchToKeyedHash();
            // The switch has already rebuilt the whole table; going on would insert the remaining
            // entries twice.
            return;
        }
    }
}

void NameCounts::switchToKeyedHash()
{
    // Set first, so that hashName picks SipHash and overBudget stays false: the rehash below
    // cannot come back here.
    keyed_ = true;
    if (!names_.keyDrawn_) {
        names_.key_ = randomKey();
        names_.keyDrawn_ = true;
    }
    for (std::size_t i = entryBase_; i < names_.entries_.size(); ++i)
        names_.entries_[i].hash = hashName(names_.entries_[i].name, names_.entries_[i].size);
    rehash(slotCount_);
}

std::size_t NameCounts::addScanned(const char* name, std::uint32_t size)
{
    auto& entries = names_.entries_;
    const std::size_t index = entries.size();
    entries.push_back({ name, size, 0, 1, 0 });
    // Entries carry hash 0 while scanned; the ninth name hashes all nine and builds a table of 32
    // slots.
    if (entries.size() - entryBase_ > scanLimit) {
        for (std::size_t i = entryBase_; i < entries.size(); ++i)
            entries[i].hash = hashName(entries[i].name, entries[i].size);
        rehash(4 * scanLimit);
    }
    return index;
}

std::size_t NameCounts::countHashed(const char* name, std::uint32_t size)
{
    const std::uint32_t hash = hashName(name, size);
    probeBudget_ += probesPerLookup;
    std::size_t index = locate(name, size, hash);
    if (index == notFound) {
        auto& entries = names_.entries_;
        index = entries.size();
        entries.push_back({ name, size, hash, 0, 0 });
        const std::size_t distinct = entries.size() - entryBase_;
        // The new entry is already on the stack, so rehash inserts it too. With 32 slots, the 17th
        // name doubles the table to 64.
        if (2 * distinct > slotCount_)
            rehash(2 * slotCount_);
        else
            insertSlot(index);
    }
    if (overBudget())
        switchToKeyedHash();
    // A new entry was pushed with count 0, so this serves found and new names alike; rehashing
    // leaves the index valid.
    ++names_.entries_[index].count;
    return index;
}

} // namespace tavren
