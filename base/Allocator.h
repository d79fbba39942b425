// The interface through which buffers are allocated and freed.
#pragma once

#include <cstddef>

// An allocation strategy. A buffer must be freed through the allocator that
// gave it. Allocators take no locks: an owner that shares one between threads
// serialises its use.
class Allocator {
public:
    virtual ~Allocator() = default;
    // size bytes, or null when the strategy has no room (or size is not
    // acceptable to it). Never throws.
    virtual void* Allocate(std::size_t size) = 0;
    // Gives back a pointer from Allocate. Null, and pointers this allocator
    // does not hold, are ignored.
    virtual void Free(void* pointer) = 0;
};
