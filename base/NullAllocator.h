// The allocator of empty and borrowed memory blocks.
#pragma once

#include "base/Allocator.h"

// Allocate answers null and Free does nothing, so a block that holds this
// allocator can be released without effect.
class NullAllocator final : public Allocator {
public:
    // The one shared instance.
    static NullAllocator* Instance();

    void* Allocate(std::size_t size) override;
    void Free(void* pointer) override;
};
