/*
 * Builds a static search tree over sorted keys and writes it top level first. WriteKeyIndex
 * derives the inner levels from the entries, writes a descriptor with one offset per level, then
 * the levels themselves, the last one plain or in zlib chunks. Offsets and tables are reserved
 * first and filled in once positions are known. LargestKeyIndexChunk walks the same layout again,
 * so a change to one function must be matched in the other.
 */
#include "tools/KeyIndexWriter.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "base/ByteOrder.h"
#include "mapdata/KeyIndex.h"

namespace {

// Entries take 8 bytes, or 12 when wide: the key, the low half of the value, then the high half.
void PutEntry(std::vector<uint8_t>& out, const KeyIndexEntry& e, bool wide) {
    AppendLe32(out, e.first);
    AppendLe32(out, static_cast<uint32_t>(e.second));
    if (wide) AppendLe32(out, static_cast<uint32_t>(e.second >> 32));
}

}  // namespace

std::vector<uint8_t> WriteKeyIndex(const std::vector<KeyIndexEntry>& entries,
                                   const KeyIndexOptions& options) {
    const uint32_t n = options.fanout;
    if (n == 0) throw std::invalid_argument("fanout 0");
    // A reader takes a node's entries from one inflated chunk.
    if (options.compressed && KeyIndex::kChunkEntries % n != 0) {
        throw std::invalid_argument("fanout must divide the chunk size");
    }
    // The comparison is strict, so equal neighbours are refused as well as descending ones.
    for (size_t i = 1; i < entries.size(); ++i) {
        if (entries[i - 1].first >= entries[i].first) {
            throw std::invalid_argument("keys not sorted and unique");
        }
    }

    // Levels bottom-up: the keys of each inner level are the first keys of
    // the nodes of the level below, until one node holds them all.
    std::vector<std::vector<uint32_t>> inner;  // top level first once reversed
    std::vector<uint32_t> below;
    for (const KeyIndexEntry& e : entries) below.push_back(e.first);
    // With fanout 16, 1000 entries give levels of 63 and then 4 keys. Four fit one node, so the
    // loop stops and the index has three levels, counting the entries.
    while (below.size() > n) {
        std::vector<uint32_t> level;
        for (size_t i = 0; i < below.size(); i += n) level.push_back(below[i]);
        inner.push_back(level);
        below = level;
    }
    std::vector<std::vector<uint32_t>> top(inner.rbegin(), inner.rend());
    const uint32_t levels = static_cast<uint32_t>(top.size() + 1);
    // The level count is stored in a single byte.
    if (levels > 255) throw std::invalid_argument("too many levels");

    std::vector<uint8_t> out;
    out.push_back(static_cast<uint8_t>(levels));
    out.push_back(options.fanout);
    out.push_back(options.compressed ? 1 : 0);
    AppendLe32(out, entries.empty() ? 0 : entries.front().first);
    AppendLe32(out, entries.empty() ? 0 : entries.back().first);
    const size_t offsetsAt = out.size();
    out.resize(out.size() + 4 * size_t{levels});
    // Level offsets count from here, the end of the offset table, unlike chunk offsets, which are
    // file positions.
    const size_t base = out.size();

    for (uint32_t i = 0; i + 1 < levels; ++i) {
        // Stored before the level is appended, while the current size is still its start.
        StoreLe32(out.data() + offsetsAt + 4 * i, static_cast<uint32_t>(out.size() - base));
        AppendLe32(out, static_cast<uint32_t>(top[i].size()));
        for (uint32_t k : top[i]) AppendLe32(out, k);
    }
    StoreLe32(out.data() + offsetsAt + 4 * (levels - 1), static_cast<uint32_t>(out.size() - base));
    AppendLe32(out, static_cast<uint32_t>(entries.size()));
    if (!options.compressed) {
        for (const KeyIndexEntry& e : entries) PutEntry(out, e, options.wide);
        return out;
    }
    // Rounds up: 2500 entries in chunks of 1024 make 3 chunks. An empty list makes none, and its
    // table holds a single offset.
    const size_t chunks = (entries.size() + KeyIndex::kChunkEntries - 1) / KeyIndex::kChunkEntries;
    const size_t tableAt = out.size();
    out.resize(out.size() + 4 * (chunks + 1));
    for (size_t c = 0; c <= chunks; ++c) {
        // The table has one offset more than there are chunks; the last marks the end, so each
        // chunk's packed length is the difference of two neighbours.
        StoreLe32(out.data() + tableAt + 4 * c, options.start + static_cast<uint32_t>(out.size()));
        if (c == chunks) break;
        std::vector<uint8_t> raw;
        const size_t end = std::min(entries.size(), (c + 1) * KeyIndex::kChunkEntries);
        for (size_t i = c * KeyIndex::kChunkEntries; i < end; ++i) {
            PutEntry(raw, entries[i], options.wide);
        }
        // compressBound gives the worst case, and compress2 then replaces packedSize with the
        // length really used. Only that many bytes are appended.
        uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
        std::vector<uint8_t> packed(packedSize);
        if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                      Z_BEST_COMPRESSION) != Z_OK) {
            throw std::runtime_error("compress failed");
        }
        out.insert(out.end(), packed.begin(), packed.begin() + static_cast<long>(packedSize));
    }
    return out;
}

size_t LargestKeyIndexChunk(const std::vector<uint8_t>& index, const KeyIndexOptions& options) {
    if (!options.compressed || index.size() < KeyIndex::kDescriptorBytes) return 0;
    const uint32_t levels = index[0];
    const size_t base = KeyIndex::kDescriptorBytes + 4 * size_t{levels};
    // The last level's offset is the final one in the table; at `last` stand the entry count and
    // then the chunk offsets.
    const size_t last =
        base + ReadLe32(index.data() + KeyIndex::kDescriptorBytes + 4 * (levels - 1));
    const uint32_t count = ReadLe32(index.data() + last);
    const size_t chunks = (count + KeyIndex::kChunkEntries - 1) / KeyIndex::kChunkEntries;
    size_t largest = 0;
    for (size_t c = 0; c < chunks; ++c) {
        const uint32_t from = ReadLe32(index.data() + last + 4 + 4 * c);
        const uint32_t to = ReadLe32(index.data() + last + 8 + 4 * c);
        // Both offsets include options.start, which cancels out in the difference.
        largest = std::max<size_t>(largest, to - from);
    }
    return largest;
}
