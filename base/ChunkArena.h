#pragma once

#include <cstdint>
#include <vector>

class Allocator;

// The chunk list and cursor behind every frame pool of the renderer: requests
// are served by advancing a cursor through equal chunks, nothing is freed one
// by one, and Reset rewinds to the first chunk. Chunks are kept and reused;
// they are freed with the arena.
//
// The arena counts in one unit of unitBytes bytes (a byte, a word, a 32-byte
// element). Alignment rounds the size of a request, not its position.
class ChunkArena {
public:
    // Chunks of chunkUnits units, from the allocator or, when it is null, the
    // heap. The first chunk is taken at once.
    ChunkArena(uint32_t chunkUnits, uint32_t unitBytes, Allocator* allocator);
    ~ChunkArena();
    ChunkArena(const ChunkArena&) = delete;
    ChunkArena& operator=(const ChunkArena&) = delete;

    // n units (n rounded up to a multiple of alignment when that is at least
    // 2), or null when n exceeds a chunk or no chunk can be had.
    void* Allocate(uint32_t n, uint32_t alignment);
    // Moves to the next chunk, taking a new one when the current chunk is the
    // last held. A chunk that could not be had stays in the list as null, so
    // that requests keep failing until the next Reset rather than retrying
    // the system every time.
    void AddChunk();
    // The most recent allocation p of the current chunk becomes n units long.
    void ResizeLast(const void* p, uint32_t n);
    // Every pointer handed out becomes invalid; the next request starts at
    // the beginning of the first chunk.
    void Reset();

    // n rounded up to a multiple of alignment (when that is at least 2);
    // UINT32_MAX, larger than any chunk, when that does not fit 32 bits.
    static uint32_t RoundUp(uint32_t n, uint32_t alignment);

    uint32_t ChunkUnits() const { return chunkUnits_; }
    uint32_t UnitBytes() const { return unitBytes_; }
    int32_t CurrentChunk() const { return currentChunk_; }
    uint32_t Used() const { return used_; }
    // Chunks taken so far, failed ones (null entries) included.
    const std::vector<unsigned char*>& Chunks() const { return chunks_; }

private:
    uint32_t chunkUnits_;
    uint32_t unitBytes_;
    int32_t currentChunk_ = -1;
    uint32_t used_ = 0;
    std::vector<unsigned char*> chunks_;
    Allocator* allocator_;
};
