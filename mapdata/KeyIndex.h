// A static sorted map from 32-bit keys to 32-bit (or 64-bit) values, stored
// inside a larger file as an implicit multi-level search tree, level by level.
//
// At the index's start offset (little-endian, packed):
//   u8  levels      at least 1; the last level holds the (key, value) entries
//   u8  fanout      N, keys per node on every level
//   u8  compressed  1: the last level is stored in zlib chunks
//   u32 minKey, u32 maxKey
//   u32 levelOffsets[levels], relative to base = start + 11 + 4 * levels
// Each level: u32 count, then count u32 keys (inner levels), count entries of
// {u32 key, u32 value} (or {u32 key, u64 value} in the wide form), or for a
// compressed last level a table of chunk file offsets (one per chunk plus a
// closing one), each chunk inflating to at most 1024 entries.
//
// Node p of a level is the run [p*N, p*N + N) of it; the key at position q of
// an inner level is the first key of the node at position q*N of the next.
//
// Opening maps the file read-only (File::MappedBytes: the file must not be
// cut while an index on it is open), reads every level's count and keeps the
// upper inner levels in memory (as many whole levels, from the top, as fit in
// kCachedLevelBytes). A lookup reads the lower nodes from the mapping, so it
// makes no system call; without a mapping it makes one positioned read per
// lower node (two for a compressed last level: chunk table and chunk). The
// file position is left alone either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class File;

class KeyIndex {
public:
    static constexpr size_t kDescriptorBytes = 11;
    static constexpr uint32_t kChunkEntries = 1024;
    static constexpr size_t kEntryBytes = 8;
    static constexpr size_t kWideEntryBytes = 12;
    // What one chunk inflates to at most.
    static constexpr size_t kInflateBytes = kChunkEntries * kEntryBytes;
    static constexpr size_t kWideInflateBytes = kChunkEntries * kWideEntryBytes;
    // Inner-level keys kept in memory per index at most.
    static constexpr size_t kCachedLevelBytes = 64 * 1024;

    KeyIndex() = default;
    KeyIndex(const KeyIndex&) = delete;
    KeyIndex& operator=(const KeyIndex&) = delete;

    // Reads the descriptor at start, the level counts and the upper levels.
    // The file is not owned. The two buffers
    // belong to the caller and are needed only for a compressed last level
    // (without either such an index answers 0 for every key): inflate holds
    // what one chunk inflates to (kInflateBytes, or kWideInflateBytes for
    // wide lookups), chunk the largest compressed chunk. 1 on success, 0 when
    // the file is not open or the descriptor cannot be read.
    int Open(File* file, uint32_t start, uint8_t* inflate = nullptr, size_t inflateSize = 0,
             uint8_t* chunk = nullptr, size_t chunkSize = 0);
    // Forgets the descriptor, the file, the buffers and the range cache.
    void Reset();

    // The value stored under key, 0 when absent or on any read failure. In
    // range mode: the value of the greatest key not above key (0 below the
    // first key); the interval up to the next stored key is remembered, so
    // that walking increasing keys rarely touches the file.
    uint32_t Lookup(uint32_t key, bool range);
    // The same over 12-byte entries with 8-byte values.
    uint64_t LookupWide(uint32_t key, bool range);

    bool IsOpen() const { return file_ != nullptr; }
    uint32_t Levels() const { return levels_; }
    uint32_t Fanout() const { return fanout_; }
    bool Compressed() const { return compressed_ == 1; }
    uint32_t MinKey() const { return minKey_; }
    uint32_t MaxKey() const { return maxKey_; }
    uint32_t Base() const { return base_; }
    // Inner levels kept in memory since Open (from level 0 down).
    uint32_t CachedLevels() const { return static_cast<uint32_t>(cachedKeys_.size()); }

private:
    struct Entry {
        uint32_t key;
        uint64_t value;
    };
    uint64_t Find(uint32_t key, bool range, size_t entryBytes);
    bool ReadAt(uint64_t offset, void* buffer, size_t n);
    bool ReadU32At(uint64_t offset, uint32_t& value);
    // Reads the level counts and keeps the upper levels (see the file comment).
    void ReadLevels();
    // Reads entries [pos, pos + n) of the last level into node_.
    bool ReadLastNode(uint32_t count, uint32_t pos, uint32_t n, size_t entryBytes);

    File* file_ = nullptr;
    const uint8_t* mapped_ = nullptr;  // the file's bytes, or null
    size_t mappedSize_ = 0;
    uint8_t* inflate_ = nullptr;
    size_t inflateSize_ = 0;
    uint8_t* chunk_ = nullptr;
    size_t chunkSize_ = 0;

    uint32_t levels_ = 0;
    uint32_t fanout_ = 0;
    uint32_t compressed_ = 0;
    uint32_t minKey_ = 0;
    uint32_t maxKey_ = 0;
    std::vector<uint32_t> levelOffsets_;
    uint32_t base_ = 0;
    // Per level: its count, and whether it could be read at open (a lookup
    // that reaches an unreadable count answers 0, as a failed read does).
    std::vector<uint32_t> levelCounts_;
    std::vector<uint8_t> countRead_;
    // The keys of inner levels 0 .. cachedKeys_.size() - 1.
    std::vector<std::vector<uint32_t>> cachedKeys_;

    // Scratch of one lookup, kept to spare allocations.
    std::vector<uint8_t> nodeBytes_;
    std::vector<uint32_t> innerKeys_;
    std::vector<Entry> node_;

    // Range cache: keys in [low, high) answer value.
    uint64_t cacheValue_ = 0;
    uint32_t cacheLow_ = 0;
    uint32_t cacheHigh_ = 0;
};

// The lookups by their system-wide names.
inline uint32_t KeyIndexLookup(KeyIndex& index, uint32_t key, bool range) {
    return index.Lookup(key, range);
}
inline uint64_t KeyIndexLookupWide(KeyIndex& index, uint32_t key, bool range) {
    return index.LookupWide(key, range);
}
