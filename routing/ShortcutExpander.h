// Expansion of overview shortcuts: the detailed edges an overview edge
// stands for, and the overview edges that contain a detailed edge, read
// from the expansion table in the graph's hierarchy file ("HMAP_DATA").
//
// The table holds 512 entries per block; entry n (overview element number
// - 1) lies in the block whose first index f has f <= n < f + 512. A block
// (little-endian): u32 offset of the entry table, u32 entry count, u32
// offset of the index lists. An entry: bits 22..31 count of detailed edges,
// 16..21 their block number, 0..15 the single element number (count 0 or
// 1) or the position, in u16 units from the index lists, of `count` element
// numbers in expansion order. A table or list outside the block is
// answered with -104, never read.
//
// One block is kept unpacked while consecutive expansions stay in it.
//
// Threads: an expander belongs to one thread; each user keeps its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class GraphManager;
class GraphHierarchyFile;

class ShortcutExpander {
public:
    // `graph` is borrowed and must outlive the expander.
    explicit ShortcutExpander(GraphManager& graph) : graph_(graph) {}

    // Prepares Count and EdgeAt for an overview edge. 0, -109 (not an
    // overview id), -501 (no hierarchy file for its graph), -502 (no block
    // holds its entry), -4 (no memory for the block), -104 (the block could
    // not be read, or its tables lie outside it).
    int Expand(uint32_t overviewEdge);
    // Detailed edges of the last expansion (0 after a failure).
    int Count() const { return count_; }
    // The i-th detailed edge id, 0 <= i < Count(); with count 0 or 1, i = 0
    // gives the entry's single element. 0 outside the expansion.
    uint32_t EdgeAt(int i) const;
    // The overview edges containing the detailed edge (only the first one
    // found when it is one-way); ends the last expansion. A graph id of 0 searches the file of the
    // previous call. The number found, -502 without a hierarchy file, or a
    // block error as in Expand.
    int FindShortcutsContaining(uint32_t detailedEdge, std::vector<uint32_t>& out);
    // Hierarchy blocks read so far (each a file read and unpacking).
    int BlockReads() const { return blockReads_; }

private:
    // Makes block i of the file the cached one. 0 or an error.
    int LoadBlock(GraphHierarchyFile* file, int i);
    // Entry d of the cached block into the expansion fields. 0, -502 or -104.
    int ReadEntry(uint32_t d);

    GraphManager& graph_;
    uint32_t lastEdge_ = 0;
    uint32_t graphId_ = 0xFFFFFFFF;
    GraphHierarchyFile* file_ = nullptr;  // of the last expansion
    GraphHierarchyFile* cachedFile_ = nullptr;
    int cachedIndex_ = -1;
    GraphHierarchyFile* searchFile_ = nullptr;  // of the last FindShortcutsContaining
    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_ = 0;
    size_t size_ = 0;
    int count_ = 0;
    uint32_t block_ = 0;
    uint32_t single_ = 0;
    uint32_t listAt_ = 0;  // byte offset of the index list in the buffer
    int blockReads_ = 0;
};
