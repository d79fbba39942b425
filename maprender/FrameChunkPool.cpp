#include "maprender/FrameChunkPool.h"

#include <cstdlib>

#include "base/Allocator.h"
#include "base/TuneMemoryDivision.h"

namespace {

uint32_t RoundUp(uint32_t n, uint32_t alignment) {
    if (alignment < 2) return n;
    const uint64_t rounded = (uint64_t{n} + alignment - 1) / alignment * alignment;
    // Larger than any chunk can be; the caller refuses it.
    return rounded > UINT32_MAX ? UINT32_MAX : uint32_t(rounded);
}

}  // namespace

FrameChunkPool::FrameChunkPool(uint32_t size, uint32_t alignment, Allocator* allocator, Unit unit)
    : allocator_(allocator), unit_(unit) {
    chunkSize_ = RoundUp(size, alignment) / uint32_t(unit);
    AddChunk();
}

FrameChunkPool::FrameChunkPool(int log2Size, Allocator* allocator) : allocator_(allocator) {
    TuneMemoryDivision();
    chunkSize_ = uint32_t{1} << log2Size;
    AddChunk();
}

FrameChunkPool::~FrameChunkPool() {
    for (unsigned char* chunk : chunks_) {
        if (chunk == nullptr) continue;
        if (allocator_ != nullptr) {
            allocator_->Free(chunk);
        } else {
            std::free(chunk);
        }
    }
}

void FrameChunkPool::AddChunk() {
    if (currentChunk_ + 1 == int32_t(chunks_.size())) {
        const std::size_t bytes = std::size_t{chunkSize_} * std::size_t(unit_);
        void* chunk = allocator_ != nullptr ? allocator_->Allocate(bytes) : std::malloc(bytes);
        // A failed chunk stays in the list, so that requests keep failing
        // until the next frame rather than retrying the system every time.
        chunks_.push_back(static_cast<unsigned char*>(chunk));
    }
    ++currentChunk_;
    used_ = 0;
}

void* FrameChunkPool::Allocate(uint32_t n, uint32_t alignment) {
    n = RoundUp(n, alignment);
    if (n > chunkSize_) return nullptr;
    if (chunks_[std::size_t(currentChunk_)] == nullptr) return nullptr;
    if (used_ + n > chunkSize_) {
        AddChunk();
        if (chunks_[std::size_t(currentChunk_)] == nullptr) return nullptr;
    }
    void* result = chunks_[std::size_t(currentChunk_)] + std::size_t{used_} * std::size_t(unit_);
    used_ += n;
    return result;
}

void* FrameChunkPool::AllocateBytes(uint32_t n, uint32_t alignment) {
    return Allocate(n, alignment);
}

int32_t* FrameChunkPool::AllocateWords(uint32_t n, uint32_t alignment) {
    return static_cast<int32_t*>(Allocate(n, alignment));
}

void FrameChunkPool::ResizeLast(const void* p, uint32_t n) {
    const auto* start = chunks_[std::size_t(currentChunk_)];
    used_ = uint32_t((static_cast<const unsigned char*>(p) - start) / std::ptrdiff_t(unit_)) + n;
}

void FrameChunkPool::Reset() {
    currentChunk_ = 0;
    used_ = 0;
}

int32_t* FrameChunkPool::AllocateElements(int32_t elements) {
    if (elements < 0) return nullptr;
    if (unit_ == kWords) return AllocateWords(uint32_t(elements), 1);
    const uint64_t bytes = uint64_t(elements) * 4;
    if (bytes > UINT32_MAX) return nullptr;
    return static_cast<int32_t*>(AllocateBytes(uint32_t(bytes), 4));
}
