/*
 * Looks up 32-bit keys in a multi-level index stored inside a larger file. A level starts with its
 * entry count; inner levels hold bare keys, and the last holds key and value pairs, either plain
 * or in zlib chunks. Open must succeed first: it reads the descriptor, the level offsets and as
 * many upper levels as fit in memory. Find then narrows the search by one node per level and reads
 * the final node through ReadLastNode. Lookups reuse member buffers and a one-interval cache, so
 * even a lookup changes the object.
 */
#include "mapdata/KeyIndex.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"
#include "base/File.h"

namespace {

uint64_t ReadLe64(const uint8_t* p) {
    return ReadLe32(p) | static_cast<uint64_t>(ReadLe32(p + 4)) << 32;
}

// Inflates one zlib stream of n bytes into out (room for limit bytes) in a
// single call that must reach the stream's end, its check word included;
// got is the number of bytes it gave. Asked to finish at once, zlib writes
// straight into out and keeps no window of what it gave, which uncompress()
// allocates and copies every inflated byte into.
bool InflateWhole(const uint8_t* in, size_t n, uint8_t* out, size_t limit, size_t& got) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    // The cast is needed because zlib by default declares its input pointer without const; inflate
    // does not modify the input.
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(n);
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(limit);
    const int result = inflate(&stream, Z_FINISH);
    got = stream.total_out;
    inflateEnd(&stream);
    // Other results, Z_OK and Z_BUF_ERROR included, mean that the input ended early, was damaged
    // or needed more room than limit.
    return result == Z_STREAM_END;
}

}  // namespace

// Returns 1, or 0 with the index reset, so a failed call does not leave the previous index usable.
// The file and both buffers are borrowed and must stay valid while lookups are made. The buffers
// matter just for compressed indexes: without them Open still succeeds, but lookups in such an
// index give 0.
int KeyIndex::Open(File* file, uint32_t start, uint8_t* inflate, size_t inflateSize, uint8_t* chunk,
                   size_t chunkSize) {
    Reset();
    if (file == nullptr || !file->IsOpen() || file->GetStatus() != File::kOk) return 0;
    file_ = file;
    mapped_ = file->MappedBytes();
    mappedSize_ = file->MappedSize();
    uint8_t d[kDescriptorBytes];
    if (!ReadAt(start, d, sizeof d) || d[0] == 0) {
        Reset();
        return 0;
    }
    levels_ = d[0];
    fanout_ = d[1];
    compressed_ = d[2];
    minKey_ = ReadLe32(d + 3);
    maxKey_ = ReadLe32(d + 7);
    std::vector<uint8_t> offsets(4 * size_t{levels_});
    if (!ReadAt(uint64_t{start} + kDescriptorBytes, offsets.data(), offsets.size())) {
        Reset();
        return 0;
    }
    levelOffsets_.resize(levels_);
    for (uint32_t i = 0; i < levels_; ++i) levelOffsets_[i] = ReadLe32(&offsets[4 * size_t{i}]);
    // Level offsets count from here, directly behind the offset table, not from the start of the
    // file.
    base_ = start + static_cast<uint32_t>(kDescriptorBytes + offsets.size());
    ReadLevels();
    inflate_ = inflate;
    inflateSize_ = inflate != nullptr ? inflateSize : 0;
    chunk_ = chunk;
    chunkSize_ = chunk != nullptr ? chunkSize : 0;
    return 1;
}

void KeyIndex::Reset() {
    file_ = nullptr;
    mapped_ = nullptr;
    mappedSize_ = 0;
    inflate_ = nullptr;
    inflateSize_ = 0;
    chunk_ = nullptr;
    chunkSize_ = 0;
    levels_ = fanout_ = compressed_ = 0;
    minKey_ = maxKey_ = 0;
    levelOffsets_.clear();
    base_ = 0;
    levelCounts_.clear();
    countRead_.clear();
    cachedKeys_.clear();
    cacheValue_ = 0;
    // Equal bounds make an empty interval that no key falls into, so a value cached from an
    // earlier file cannot answer.
    cacheLow_ = cacheHigh_ = 0;
}

// Returns 0 for a key that is not found as well as for a stored value of 0; the two cannot be told
// apart.
uint32_t KeyIndex::Lookup(uint32_t key, bool range) {
    return static_cast<uint32_t>(Find(key, range, kEntryBytes));
}

uint64_t KeyIndex::LookupWide(uint32_t key, bool range) {
    return Find(key, range, kWideEntryBytes);
}

bool KeyIndex::ReadAt(uint64_t offset, void* buffer, size_t n) {
    if (n == 0) return true;
    if (offset > INT64_MAX || n > INT32_MAX) return false;
    // Comparing the offset first keeps the subtraction from wrapping below zero. Ranges not wholly
    // inside the mapping go through the file instead.
    if (mapped_ != nullptr && offset <= mappedSize_ && n <= mappedSize_ - offset) {
        std::memcpy(buffer, mapped_ + offset, n);
        return true;
    }
    return file_->ReadAt(static_cast<int64_t>(offset), buffer, static_cast<int>(n)) ==
           static_cast<int>(n);
}

void KeyIndex::ReadLevels() {
    levelCounts_.assign(levels_, 0);
    countRead_.assign(levels_, 0);
    for (uint32_t i = 0; i < levels_; ++i) {
        // An unreadable count does not make Open fail; it is noted, and Find gives 0 when it
        // reaches that level.
        countRead_[i] = ReadU32At(uint64_t{base_} + levelOffsets_[i], levelCounts_[i]) ? 1 : 0;
    }
    // Whole inner levels from the top while they fit; a level that runs past
    // the end of the file is left to the node reads, which fail where it is
    // cut as they always did.
    const uint64_t size = file_->GetSize();
    size_t bytes = 0;
    // Stops at the first level that is not kept, so the position in cachedKeys_ equals the level
    // number, which Find relies on. The last level is excluded because it holds entries rather
    // than bare keys.
    for (uint32_t i = 0; i + 1 < levels_ && countRead_[i] == 1; ++i) {
        const uint64_t keys = uint64_t{base_} + levelOffsets_[i] + 4;
        const size_t n = levelCounts_[i];
        if (bytes + 4 * n > kCachedLevelBytes || keys + 4 * uint64_t{n} > size) break;
        std::vector<uint8_t> raw(4 * n);
        if (!ReadAt(keys, raw.data(), raw.size())) break;
        std::vector<uint32_t> level(n);
        for (size_t k = 0; k < n; ++k) level[k] = ReadLe32(&raw[4 * k]);
        cachedKeys_.push_back(std::move(level));
        bytes += 4 * n;
    }
}

bool KeyIndex::ReadU32At(uint64_t offset, uint32_t& value) {
    uint8_t b[4];
    if (!ReadAt(offset, b, 4)) return false;
    value = ReadLe32(b);
    return true;
}

// Fills node_ with the n entries from position pos of the last level, where count is that level's
// total. False means that the node could not be read whole.
bool KeyIndex::ReadLastNode(uint32_t count, uint32_t pos, uint32_t n, size_t entryBytes) {
    const uint64_t level = uint64_t{base_} + levelOffsets_.back();
    const uint8_t* bytes = nullptr;
    if (compressed_ != 1) {
        nodeBytes_.resize(n * entryBytes);
        if (!ReadAt(level + 4 + entryBytes * pos, nodeBytes_.data(), nodeBytes_.size())) {
            return false;
        }
        bytes = nodeBytes_.data();
    } else {
        const size_t limit = kChunkEntries * entryBytes;
        // The buffer must hold a full chunk even if a short one is wanted, because limit is also
        // the room promised to zlib.
        if (inflate_ == nullptr || chunk_ == nullptr || inflateSize_ < limit) return false;
        const uint32_t c = pos / kChunkEntries;
        const uint32_t chunks = (count + kChunkEntries - 1) / kChunkEntries;
        if (c >= chunks) return false;
        uint8_t table[8];
        // Two neighbouring table words give a chunk's start and end, so the table has one word
        // more than there are chunks. These offsets count from the start of the file, unlike the
        // level offsets.
        if (!ReadAt(level + 4 + 4 * uint64_t{c}, table, 8)) return false;
        const uint32_t from = ReadLe32(table);
        const uint32_t to = ReadLe32(table + 4);
        const uint64_t size = file_->GetSize();
        if (from < base_ || to < from || to > size) return false;
        if (to - from > chunkSize_) return false;
        if (!ReadAt(from, chunk_, to - from)) return false;
        size_t got = 0;
        if (!InflateWhole(chunk_, to - from, inflate_, limit, got)) return false;
        // The chunk must hold every entry the level count gives it; a short
        // one is damaged, not a chunk of fewer keys.
        const uint32_t inChunk = std::min(kChunkEntries, count - c * kChunkEntries);
        if (got < inChunk * entryBytes) return false;
        const uint32_t first = pos % kChunkEntries;
        // A single chunk is inflated per call, so a node running over into the next one cannot be
        // served.
        if (first + n > inChunk) return false;
        bytes = inflate_ + first * entryBytes;
    }
    node_.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = bytes + i * entryBytes;
        node_[i].key = ReadLe32(e);
        node_[i].value = entryBytes == kWideEntryBytes ? ReadLe64(e + 4) : ReadLe32(e + 4);
    }
    return true;
}

uint64_t KeyIndex::Find(uint32_t key, bool range, size_t entryBytes) {
    if (file_ == nullptr || !file_->IsOpen() || levels_ == 0 || fanout_ == 0) return 0;
    if (key < minKey_ || key > maxKey_) return 0;
    // The cached interval lies between two neighbouring keys, so every key in it has the same
    // floor entry and needs no descent.
    if (range && cacheLow_ <= key && key < cacheHigh_) return cacheValue_;

    const uint32_t n0 = fanout_;
    // The index of the current node's first key within its level, not a byte offset.
    uint64_t pos = 0;
    for (uint32_t i = 0; i + 1 < levels_; ++i) {
        if (countRead_[i] == 0) return 0;
        const uint32_t count = levelCounts_[i];
        if (pos >= count) return 0;
        // The last node of a level may hold fewer keys than the fanout.
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(n0, count - pos));
        const uint32_t* keys;
        if (i < cachedKeys_.size()) {
            keys = cachedKeys_[i].data() + pos;
        } else {
            const uint64_t level = uint64_t{base_} + levelOffsets_[i];
            innerKeys_.resize(n);
            if (!ReadAt(level + 4 + 4 * pos, innerKeys_.data(), 4 * size_t{n})) return 0;
            // Decoded in place from the stored little-endian bytes.
            for (uint32_t& k : innerKeys_) k = ReadLe32(reinterpret_cast<const uint8_t*>(&k));
            keys = innerKeys_.data();
        }
        // Floor position: the last key not above the searched one (0 below
        // the node's first key).
        const uint32_t lo = static_cast<uint32_t>(std::upper_bound(keys, keys + n, key) - keys);
        const uint32_t g = lo == 0 ? 0 : lo - 1;
        // Key number k of a level leads to the node starting at k * fanout in the next. With a
        // fanout of 4, choosing key 2 of the root gives 8; choosing key 1 of that node gives (8 +
        // 1) * 4 = 36.
        pos = (pos + g) * n0;
        if (pos > UINT32_MAX) return 0;
    }

    if (countRead_.back() == 0) return 0;
    const uint32_t count = levelCounts_.back();
    if (pos >= count) return 0;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(n0, count - pos));
    if (!ReadLastNode(count, static_cast<uint32_t>(pos), n, entryBytes)) return 0;
    const std::vector<Entry>& node = node_;

    cacheValue_ = 0;
    cacheLow_ = cacheHigh_ = 0;
    // upper: the first entry whose key is above the searched one.
    const auto upper = std::upper_bound(node.begin(), node.end(), key,
                                        [](uint32_t k, const Entry& e) { return k < e.key; });
    if (!range) {
        // An exact lookup needs the entry just before upper to carry the key itself; among equal
        // keys the last one wins.
        if (upper == node.begin() || (upper - 1)->key != key) return 0;
        return (upper - 1)->value;
    }
    if (upper == node.begin()) return 0;
    const Entry& floor = *(upper - 1);
    // The floor holds up to the next key, which is known just when it lies in this node. With keys
    // 10, 20 and 30, searching 25 returns the value of 20 and caches 20 to 29; searching 35
    // returns the value of 30 and caches nothing, as the next node's first key was not read.
    if (upper != node.end()) {
        cacheValue_ = floor.value;
        cacheLow_ = floor.key;
        cacheHigh_ = upper->key;
    }
    return floor.value;
}
