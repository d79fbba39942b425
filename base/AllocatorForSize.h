// The allocator for a buffer of a given size.
#pragma once

#include <cstddef>

#include "base/Allocator.h"

// Below 8192 bytes the heap ("std"), from 8192 bytes the growing
// virtual-memory arena ("mmap-grow,2"), both from the process-wide registry.
// Never null. Free the buffer through the allocator that gave it.
Allocator* AllocatorForSize(std::size_t size);

// The size from which buffers leave the heap.
inline constexpr std::size_t kLargeBufferBytes = 8192;
