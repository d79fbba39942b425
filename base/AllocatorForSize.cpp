#include "base/AllocatorForSize.h"

#include "base/AllocatorRegistry.h"

Allocator* AllocatorForSize(std::size_t size) {
    return AllocatorRegistry::Instance().GetAllocator(size < kLargeBufferBytes ? "std"
                                                                               : "mmap-grow,2");
}
