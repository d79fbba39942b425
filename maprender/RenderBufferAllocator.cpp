/*
 * Serves frame memory from three pools, each request going to the pool for its unit: words, bytes
 * or object bytes. Requests that do not fit 32 bits get null. Single blocks are not given back;
 * Reset restarts the three pools together, after which earlier pointers must not be used.
 */
#include "maprender/RenderBufferAllocator.h"

#include <string>

#include "base/AllocatorRegistry.h"
#include "base/TuneMemoryDivision.h"

namespace {

Allocator* ChunkAllocator(uint32_t size) {
    return AllocatorRegistry::Instance().GetAllocator("mmap-multi-chunk," + std::to_string(size) +
                                                      ",2");
}

// The memory division is tuned before the first pool takes its chunk.
Allocator* TunedChunkAllocator(uint32_t size) {
    TuneMemoryDivision();
    return ChunkAllocator(size);
}

// Requests beyond 32 bits are larger than any chunk.
bool Fits(size_t n) { return n <= UINT32_MAX; }

}  // namespace

// Members are built in the order the class declares them, so a_ comes first and its tuning call
// runs before c_ asks for a chunk. Declaring c_ ahead of a_ would break that.
RenderBufferAllocator::RenderBufferAllocator(uint32_t sizeA, uint32_t alignA, uint32_t sizeB,
                                             uint32_t alignB, uint32_t sizeC, uint32_t alignC)
    : a_(sizeA, alignA, TunedChunkAllocator(sizeA), FrameChunkPool::kWords),
      b_(sizeB, alignB, nullptr, FrameChunkPool::kBytes),
      c_(sizeC, alignC, ChunkAllocator(sizeC), FrameChunkPool::kBytes) {}

int32_t* RenderBufferAllocator::AllocateWords(size_t n) {
    return Fits(n) ? a_.AllocateWords(static_cast<uint32_t>(n), 1) : nullptr;
}

void* RenderBufferAllocator::AllocateBytes(size_t n) {
    return Fits(n) ? b_.AllocateBytes(static_cast<uint32_t>(n), 1) : nullptr;
}

// The block is resized in place, so the same pointer comes back; it must be the pool's latest
// allocation.
int32_t* RenderBufferAllocator::ResizeWords(int32_t* words, size_t n) {
    a_.ResizeLast(words, static_cast<uint32_t>(n));
    return words;
}

void* RenderBufferAllocator::ResizeBytes(void* bytes, size_t n) {
    b_.ResizeLast(bytes, static_cast<uint32_t>(n));
    return bytes;
}

void* RenderBufferAllocator::Allocate(size_t n) {
    return Fits(n) ? c_.AllocateBytes(static_cast<uint32_t>(n), 4) : nullptr;
}

void RenderBufferAllocator::Reset() {
    a_.Reset();
    b_.Reset();
    c_.Reset();
}
