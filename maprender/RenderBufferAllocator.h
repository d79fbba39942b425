// The allocator that map layers decode their objects and geometries into
// while a frame is drawn: three frame pools (A words, B bytes, C object
// bytes), nothing freed one by one, all restarted by Reset at the end of
// the frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mapdata/BufferAllocator.h"
#include "maprender/FrameChunkPool.h"

class RenderBufferAllocator : public BufferAllocator {
public:
    // Pool A: chunks of sizeA bytes (rounded to alignA) in words, from the
    // allocator "mmap-multi-chunk,<sizeA>,2"; pool B: sizeB bytes from the
    // heap; pool C: sizeC bytes from "mmap-multi-chunk,<sizeC>,2". Program
    // memory gets what the object store does not need first.
    RenderBufferAllocator(uint32_t sizeA, uint32_t alignA, uint32_t sizeB, uint32_t alignB,
                          uint32_t sizeC, uint32_t alignC);

    int32_t* AllocateWords(size_t n) override;
    void* AllocateBytes(size_t n) override;
    // Nothing: memory comes back with Reset.
    void FreeWords(int32_t*) override {}
    void FreeBytes(void*) override {}
    // The most recent allocation of pool A (B) becomes n units long.
    int32_t* ResizeWords(int32_t* words, size_t n) override;
    void* ResizeBytes(void* bytes, size_t n) override;
    // n bytes rounded up to a multiple of 4, from pool C.
    void* Allocate(size_t n) override;
    void Free(void*, size_t) override {}
    void Reset() override;

    const FrameChunkPool& PoolA() const { return a_; }
    const FrameChunkPool& PoolB() const { return b_; }
    const FrameChunkPool& PoolC() const { return c_; }

private:
    FrameChunkPool a_;
    FrameChunkPool b_;
    FrameChunkPool c_;
};
