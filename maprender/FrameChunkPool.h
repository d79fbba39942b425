#pragma once

#include <cstddef>
#include <cstdint>

#include "mapdata/PointBuffer.h"
#include "base/ChunkArena.h"

class Allocator;

// Memory for things that live for one map frame, over a ChunkArena: requests
// are served by advancing a cursor through large chunks, nothing is freed one
// by one, and Reset rewinds the cursor to the first chunk for the next frame.
// Chunks are kept and reused, so once the largest frame has been drawn no
// further memory is requested from the system.
//
// The pool counts in one unit, bytes or 4-byte words. Alignment rounds the
// size of a request, not its position: a pool whose requests all share one
// alignment hands out aligned memory.
//
// As a PointStorage it serves point buffers of the clipping code; when it has
// no room the buffer's allocation fails (std::bad_alloc) like an exhausted heap.
class FrameChunkPool : public PointStorage {
public:
    enum Unit { kBytes = 1, kWords = 4 };

    // Chunks of size bytes rounded up to a multiple of alignment (in words for
    // a word pool: the rounded byte size divided by 4). Chunks come from the
    // allocator, or from the heap when it is null. The first chunk is taken
    // at once.
    FrameChunkPool(uint32_t size, uint32_t alignment, Allocator* allocator, Unit unit = kBytes);
    // A byte pool of 2^log2Size-byte chunks, after giving program memory what
    // the object store does not need.
    FrameChunkPool(int log2Size, Allocator* allocator);
    FrameChunkPool(const FrameChunkPool&) = delete;
    FrameChunkPool& operator=(const FrameChunkPool&) = delete;
    // Virtual: pools are owned through this type and word arenas derive from it.
    virtual ~FrameChunkPool() = default;

    // n units (n rounded up to a multiple of alignment when that is at least
    // 2), or null when n exceeds a chunk or no chunk can be had. AllocateBytes
    // suits a byte pool, AllocateWords a word pool; both count n in the
    // pool's unit.
    void* AllocateBytes(uint32_t n, uint32_t alignment);
    int32_t* AllocateWords(uint32_t n, uint32_t alignment);
    // The most recent allocation p of the current chunk becomes n units long.
    void ResizeLast(const void* p, uint32_t n);
    // Every pointer handed out becomes invalid; the next request starts at the
    // beginning of the first chunk.
    void Reset();

    int32_t* AllocateElements(int32_t elements) override;

    uint32_t ChunkSize() const { return chunks_.ChunkUnits(); }
    Unit GetUnit() const { return Unit(chunks_.UnitBytes()); }
    int32_t CurrentChunk() const { return chunks_.CurrentChunk(); }
    uint32_t Used() const { return chunks_.Used(); }
    // Chunks taken so far, failed ones (kept as null entries) included.
    std::size_t ChunkCount() const { return chunks_.Chunks().size(); }

protected:
    // Chunks of exactly chunkUnits units, for pools sized in their own unit
    // whose chunks may exceed 4 GiB.
    FrameChunkPool(Unit unit, uint32_t chunkUnits, Allocator* allocator);

private:
    ChunkArena chunks_;
};
