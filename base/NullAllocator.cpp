#include "base/NullAllocator.h"

NullAllocator* NullAllocator::Instance() {
    // Never destroyed: blocks released during static destruction still use it.
    static NullAllocator* shared = new NullAllocator;
    return shared;
}

void* NullAllocator::Allocate(std::size_t) { return nullptr; }

void NullAllocator::Free(void*) {}
