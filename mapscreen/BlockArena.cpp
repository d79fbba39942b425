/*
 * Hands out elements from equal blocks by moving a fill mark forward. Reset only rewinds to the
 * first block; later blocks are used again as AddBlock reaches them, and memory is released in the
 * destructor.
 */
#include "mapscreen/BlockArena.h"

#include <cstdlib>

#include "base/Allocator.h"
#include "base/TuneMemoryDivision.h"

BlockArena::BlockArena(int n, Allocator* allocator)
    : elementsPerBlock_(uint32_t{1} << (n & 31)), allocator_(allocator) {
    TuneMemoryDivision();
    AddBlock();
}

BlockArena::~BlockArena() {
    for (unsigned char* block : blocks_) {
        if (block == nullptr) continue;
        if (allocator_ != nullptr) {
            allocator_->Free(block);
        } else {
            std::free(block);
        }
    }
}

void BlockArena::AddBlock() {
    // Only past the last block is a new one taken. A failed allocation is stored as null, and
    // Allocate returns null while that block is current.
    if (current_ + 1 == static_cast<int32_t>(blocks_.size())) {
        const size_t bytes = size_t{elementsPerBlock_} * kElementBytes;
        void* block = allocator_ != nullptr ? allocator_->Allocate(bytes) : std::malloc(bytes);
        blocks_.push_back(static_cast<unsigned char*>(block));
    }
    ++current_;
    used_ = 0;
}

void* BlockArena::Allocate(uint32_t count, uint32_t alignment) {
    uint64_t n = count;
    // Rounds the count, not the address: 5 elements at alignment 4 take 8.
    if (alignment >= 2) n = (n + alignment - 1) / alignment * alignment;
    if (n > elementsPerBlock_) return nullptr;
    if (blocks_[static_cast<size_t>(current_)] == nullptr) return nullptr;
    if (used_ + n > elementsPerBlock_) {
        AddBlock();
        if (blocks_[static_cast<size_t>(current_)] == nullptr) return nullptr;
    }
    void* result = blocks_[static_cast<size_t>(current_)] + size_t{used_} * kElementBytes;
    used_ += static_cast<uint32_t>(n);
    return result;
}

void BlockArena::Reset() {
    current_ = 0;
    used_ = 0;
}
