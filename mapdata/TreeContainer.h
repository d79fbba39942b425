// The read-only R-tree beside each map object container: its leaves hold the
// container's block numbers with their bounds and object-type masks. Nodes
// are fixed-size blocks of the file, read on demand into a slot cache and
// kept there for later searches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/ContainerFile.h"
#include "mapdata/Rect.h"

class SlotCache;

enum TreeContainerCode : int {
    kTreeOpenFailed = -1,
    kTreeSeekFailed = -2,
    kTreeShortRead = -3,
    kTreeShortHeader = -4,
    kTreeBadHeader = -5,  // checksum, magic or tailSum
    kTreeBadMark = -6,
    kTreeBadLayout = -7,  // version, or sizes that contradict each other
    kTreeDamagedNode = -8,
};

// Node kinds (low 3 bits of a node's first byte); any other value is an
// inner node.
inline constexpr uint32_t kTreeLeafOneType = 1;
inline constexpr uint32_t kTreeLeafTypeMask = 2;

class TreeContainer {
public:
    static constexpr size_t kHeaderBytes = 88;
    static constexpr size_t kNodeHeaderBytes = 8;
    static constexpr size_t kEntryBytes = 24;
    static constexpr uint32_t kMinNodeSize = 128;
    // Nodes live in runs reserved for this many bytes; larger nodes are
    // refused at open.
    static constexpr uint32_t kMaxNodeSize = 512;

    // Called for every leaf entry found: block number, type mask, user data.
    using Callback = void (*)(uint32_t block, uint32_t mask, void* user);

    // fileIndex (0..63) and layerId (26 bits) make the nodes' cache keys
    // unique among the trees sharing the cache; the cache is not owned.
    TreeContainer(uint32_t fileIndex, uint32_t layerId, SlotCache* cache);
    TreeContainer(const TreeContainer&) = delete;
    TreeContainer& operator=(const TreeContainer&) = delete;

    int Open(const std::string& path);
    // The same over a file image in memory, which must outlive the tree.
    int OpenImage(const uint8_t* bytes, size_t size);

    const Rect& GetBounds() const { return bounds_; }
    uint32_t BlockSize() const { return blockSize_; }
    uint32_t RootOffset() const { return rootOffset_; }
    // blocksA + blocksB; a tree without blocks opens but holds nothing.
    uint64_t BlockTotal() const { return uint64_t{blocksA_} + blocksB_; }

    // Calls back for every leaf entry whose mask meets kindMask and whose
    // rectangle meets the query, in tree order. A node that cannot be read
    // (or is damaged) ends only the visit of its subtree. Returns 0.
    int Search(const Rect& query, uint32_t kindMask, Callback callback, void* user);

    // The node at offset, from the cache or read into it; null with a
    // negative code in *error when it cannot be had.
    const uint8_t* ReadNode(uint32_t offset, int* error = nullptr);
    // The cache key of the node at offset.
    uint64_t NodeKey(uint32_t offset) const;

private:
    int CheckHeader(const uint8_t* h);
    void Visit(uint32_t offset, const Rect& query, uint32_t kindMask, Callback callback, void* user,
               std::vector<uint32_t>& visited);

    uint32_t fileIndex_;
    uint32_t layerId_;
    SlotCache* cache_;
    ContainerFile file_;

    uint32_t blockSize_ = 0;
    uint32_t rootOffset_ = 0;
    uint32_t nodesA_ = 0, blocksA_ = 0, nodesB_ = 0, blocksB_ = 0;
    Rect bounds_;
    bool open_ = false;
};
