/*
 * Moves ownership of memory between blocks so that an allocation is freed once, by the allocator
 * it came from. The methods keep the allocator pointer non-null: a block without memory of its own
 * points at NullAllocator, and Release restores that state before Allocate, Borrow or TakeFrom
 * fills the block again.
 */
#include "base/MemBlock.h"

#include "base/NullAllocator.h"

MemBlock::MemBlock() : allocator(NullAllocator::Instance()) {}

MemBlock::~MemBlock() {
    if (data != nullptr) allocator->Free(data);
}

// Starts as an empty block because TakeFrom releases its target first and needs valid fields for
// that.
MemBlock::MemBlock(MemBlock&& other) noexcept : MemBlock() { TakeFrom(other); }

MemBlock& MemBlock::operator=(MemBlock&& other) noexcept {
    TakeFrom(other);
    return *this;
}

void MemBlock::Release() {
    if (data != nullptr) allocator->Free(data);
    size = 0;
    data = nullptr;
    allocator = NullAllocator::Instance();
}

void MemBlock::TakeFrom(MemBlock& other) {
    // Releasing first would free the very data about to be taken over.
    if (&other == this) return;
    Release();
    size = other.size;
    allocator = other.allocator;
    data = other.data;
    // The source must forget the data, or both blocks would free it.
    other.size = 0;
    other.data = nullptr;
    other.allocator = NullAllocator::Instance();
}

bool MemBlock::Allocate(Allocator* from, std::int32_t bytes) {
    Release();
    if (from == nullptr || bytes < 0) return false;
    data = from->Allocate(static_cast<std::size_t>(bytes));
    if (data == nullptr) return false;
    size = bytes;
    allocator = from;
    return true;
}

void MemBlock::Borrow(void* memory, std::int32_t bytes) {
    Release();
    data = memory;
    size = memory != nullptr ? bytes : 0;
}
