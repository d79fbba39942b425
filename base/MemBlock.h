// A block of memory owned together with the allocator that frees it.
#pragma once

#include <cstdint>

#include "base/Allocator.h"

// {size, allocator, data}. The block owns its data and frees it through the
// allocator. An empty block, or one over borrowed memory, holds the shared
// NullAllocator, so releasing it does nothing.
struct MemBlock {
    std::int32_t size = 0;
    Allocator* allocator;
    void* data = nullptr;

    MemBlock();
    ~MemBlock();
    MemBlock(const MemBlock&) = delete;
    MemBlock& operator=(const MemBlock&) = delete;
    MemBlock(MemBlock&& other) noexcept;
    MemBlock& operator=(MemBlock&& other) noexcept;

    // Frees the data, then size 0, data null, NullAllocator.
    void Release();
    // Releases this block, takes over the other's size, allocator and data,
    // and leaves the other empty. Taking from itself changes nothing.
    void TakeFrom(MemBlock& other);

    // Releases, then allocates size bytes from the allocator; false (and an
    // empty block) when it gives nothing.
    bool Allocate(Allocator* from, std::int32_t size);
    // Releases, then refers to memory owned elsewhere, which is never freed
    // through this block.
    void Borrow(void* memory, std::int32_t size);

    bool IsEmpty() const { return data == nullptr; }
};
