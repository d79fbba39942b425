// The transformed-vertex cache shared by every 3D rasteriser of the process:
// the camera-space record of each mesh position a draw call has set up,
// keyed by position index, so that faces sharing a vertex transform it once.
//
// Entries are valid only while the same mesh and transform are in use; the
// rasteriser clears them at the end of each call unless the caller keeps
// them for the next pass over the same mesh. The cache exists from the first
// Acquire to the last Release (a count of users, not an owner). UI thread
// only: no locks, every rasteriser draws on that thread.
//
// The records live on pages of their own fresh from the system: a page holds
// memory only once a record on it is stored, so that the cache of a
// rasteriser that draws little (the car's) does not hold its whole capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/VmRegion.h"
#include "graphics/ClipVertex.h"

class VertexCache {
public:
    static constexpr int32_t kCapacity = 10000;

    // The shared cache with one more user; created empty on first use.
    static VertexCache* Acquire();
    // One user fewer; the cache is freed with its last user. Nothing when no
    // cache exists.
    static void Release();
    // The shared cache, or null when no user holds it.
    static VertexCache* Shared();

    int32_t Users() const { return users_; }

    // Whether index (0 .. kCapacity - 1) holds a record since the last Clear.
    bool Has(int32_t index) const { return cached_[index] != 0; }
    const ClipVertex& Get(int32_t index) const { return records_[index]; }
    // Stores the record of index (0 .. kCapacity - 1).
    void Put(int32_t index, const ClipVertex& record);
    // The highest index stored since the last Clear, 0 when none.
    int32_t HighestIndex() const { return highest_; }
    // Forgets the records 0 .. HighestIndex.
    void Clear();
    // The records' storage and its size in bytes.
    const void* RecordStorage() const { return records_; }
    static constexpr std::size_t kRecordBytes = sizeof(ClipVertex) * kCapacity;

private:
    VertexCache();

    VmRegion pages_;
    // Where the system gave no pages of their own.
    std::unique_ptr<ClipVertex[]> heapRecords_;
    // Only records whose cached_ entry is set are ever read.
    ClipVertex* records_ = nullptr;
    std::unique_ptr<uint8_t[]> cached_;
    int32_t highest_ = 0;
    int32_t users_ = 0;
};
