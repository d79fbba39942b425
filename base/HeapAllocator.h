// The general heap as an allocator (specification word "std").
#pragma once

#include "base/Allocator.h"

class HeapAllocator final : public Allocator {
public:
    void* Allocate(std::size_t size) override;
    void Free(void* pointer) override;
};
