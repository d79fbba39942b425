/*
 * Serves allocations by moving a cursor through equal chunks held in a list. Allocate rounds the
 * request and calls AddChunk when the rest of the current chunk is too small. Reset only moves the
 * index and cursor back, so AddChunk afterwards walks over the chunks already held before it takes
 * new ones.
 */
#include "base/ChunkArena.h"

#include <cstddef>
#include <cstdlib>

#include "base/Allocator.h"
#include "base/OutOfMemoryHandler.h"

ChunkArena::ChunkArena(uint32_t chunkUnits, uint32_t unitBytes, Allocator* allocator)
    : chunkUnits_(chunkUnits), unitBytes_(unitBytes), allocator_(allocator) {
    // The index starts at -1, so this call makes it 0 and the other methods can index the list.
    AddChunk();
}

ChunkArena::~ChunkArena() {
    for (unsigned char* chunk : chunks_) {
        if (chunk == nullptr) continue;
        if (allocator_ != nullptr) {
            allocator_->Free(chunk);
        } else {
            std::free(chunk);
        }
    }
}

uint32_t ChunkArena::RoundUp(uint32_t n, uint32_t alignment) {
    if (alignment < 2) return n;
    // Computed in 64 bits so that the sum cannot wrap; 10 aligned to 8 gives 17 / 8 * 8 = 16.
    const uint64_t rounded = (uint64_t{n} + alignment - 1) / alignment * alignment;
    return rounded > UINT32_MAX ? UINT32_MAX : uint32_t(rounded);
}

void ChunkArena::AddChunk() {
    if (currentChunk_ + 1 == int32_t(chunks_.size())) {
        const std::size_t bytes = std::size_t{chunkUnits_} * unitBytes_;
        void* chunk =
            allocator_ != nullptr ? allocator_->Allocate(bytes) : AllocateHeapBlock(bytes);
        chunks_.push_back(static_cast<unsigned char*>(chunk));
    }
    ++currentChunk_;
    used_ = 0;
}

void* ChunkArena::Allocate(uint32_t n, uint32_t alignment) {
    n = RoundUp(n, alignment);
    if (n > chunkUnits_) return nullptr;
    if (chunks_[std::size_t(currentChunk_)] == nullptr) return nullptr;
    // Units left over in the current chunk stay unused until Reset.
    if (uint64_t{used_} + n > chunkUnits_) {
        AddChunk();
        if (chunks_[std::size_t(currentChunk_)] == nullptr) return nullptr;
    }
    void* result = chunks_[std::size_t(currentChunk_)] + std::size_t{used_} * unitBytes_;
    used_ += n;
    return result;
}

void ChunkArena::ResizeLast(const void* p, uint32_t n) {
    const unsigned char* start = chunks_[std::size_t(currentChunk_)];
    used_ =
        uint32_t((static_cast<const unsigned char*>(p) - start) / std::ptrdiff_t(unitBytes_)) + n;
}

void ChunkArena::Reset() {
    currentChunk_ = 0;
    used_ = 0;
}
