// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_THROWING_ALLOCATOR_H
#define TAVREN_THROWING_ALLOCATOR_H

#include <rapidjson/allocators.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <new>

namespace tavren {

// rapidjson's own allocator gives a null pointer when memory runs out, and rapidjson writes
// through it. This one throws std::bad_alloc instead, as the rest of the translation does, so
// that the caller hears of it and every buffer and pool is freed on the way out.
class ThrowingAllocator {
public:
    static const bool kNeedFree = true;

    void* Malloc(std::size_t size)
    {
        if (size == 0)
            return nullptr; // rapidjson's convention, where malloc(0) may give either
        return checked(std::malloc(size));
    }

    void* Realloc(void* original, std::size_t, std::size_t newSize)
    {
        if (newSize == 0) {
            std::free(original);
            return nullptr;
        }
        // A failed realloc leaves the original block to its owner, who frees it.
        return checked(std::realloc(original, newSize));
    }

    static void Free(void* block) { std::free(block); }

private:
    static void* checked(void* block)
    {
        if (!block)
            throw std::bad_alloc();
        return block;
    }
};

// rapidjson's classes with this allocator wherever they allocate: the text buffer, the writer's
// and the reader's stacks, and the document's pool.
using JsonBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, ThrowingAllocator>;
using JsonTextWriter
    = rapidjson::Writer<JsonBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, ThrowingAllocator>;
using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF8<>,
    rapidjson::MemoryPoolAllocator<ThrowingAllocator>, ThrowingAllocator>;
using JsonValue = JsonDocument::ValueType;

} // namespace tavren

#endif // TAVREN_THROWING_ALLOCATOR_H
