// Writes key indexes: the descriptor, the inner levels and the last level,
// plain or in zlib chunks of 1024 entries, ready to be placed at a given
// offset of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct KeyIndexOptions {
    uint8_t fanout = 16;
    bool compressed = false;
    // 12-byte entries with 8-byte values.
    bool wide = false;
    // File offset the index will be written at; chunk offsets are absolute.
    uint32_t start = 0;
};

using KeyIndexEntry = std::pair<uint32_t, uint64_t>;

// The index over entries, which must be sorted by key with no key twice
// (throws std::invalid_argument otherwise, for a fanout of 0, and for a
// compressed index whose fanout does not divide 1024). An empty
// list gives one empty level.
std::vector<uint8_t> WriteKeyIndex(const std::vector<KeyIndexEntry>& entries,
                                   const KeyIndexOptions& options);

// The largest compressed chunk of an index that WriteKeyIndex made with these
// options: what a reader's chunk buffer must hold (0 for a plain index).
size_t LargestKeyIndexChunk(const std::vector<uint8_t>& index, const KeyIndexOptions& options);
