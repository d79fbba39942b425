// Graph blocks decoded once for the route search: every node's record and
// every edge with its arc-flag masks in flat arrays, kept across searches
// within a byte budget (the least recently used block goes first). A
// search expands the same blocks' nodes over and over, route after route;
// copying a decoded node and its edges costs a fraction of finding and
// unpacking their records each time.
//
// A decoded block is a copy of what the decoders answer for the block's
// bytes at one version (BlockView::Version): the owner asks the block cache
// again when its change count moved and decodes anew when the version did.
// A node whose record or one of whose edges does not decode (a damaged
// block, a second-part element of a first part, an edge of another block)
// is marked, and its questions go to the decoders as before.
//
// Threads: none of its own; the owner holds the block cache's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "routing/GraphRecords.h"

class DecodedBlockCache {
public:
    static constexpr size_t kDefaultBudget = size_t{64} << 20;

    // A node's record, at the head of its run of units.
    struct Head {
        int32_t x;
        int32_t y;
        uint8_t flags;
        uint8_t detailBlock;
        uint8_t count;  // edges in the units that follow
    };
    // An edge as GraphManager::GetSearchEdges answers it for the node it
    // follows (leading away from it), its masks in the block's table.
    struct Arc {
        uint32_t id;
        uint32_t first;
        uint32_t second;
        uint32_t length;
        uint32_t classMask;
        uint16_t flags;
        uint16_t speed;
        uint8_t kind;
        uint16_t masks;
        uint32_t farRun;  // where the run of `second` starts; 0: not in this block
        int32_t farX;     // the point of `second` when farRun is not 0
        int32_t farY;
    };
    union Unit {
        Head head;
        Arc arc;
    };
    struct Block {
        uint32_t key = 0;
        uint64_t version = 0;    // the block cache's version it was decoded from
        uint64_t content = 0;    // and the content (BlockView::Content) at that version
        bool full = false;       // decoded with the block's second part
        uint64_t checkedAt = 0;  // the block cache's change count when last found current
        uint64_t used = 0;       // for eviction
        // Node element n's head is units[at[n]] and its edges follow it in
        // the record's order, so that an expansion reads one run; at[n] 0:
        // the node was not decoded.
        std::vector<uint32_t> at;
        std::vector<Unit> units;
        std::vector<ArcFlagMasks> masks;  // one entry per distinct set

        size_t Bytes() const;
        // The node's record and its edges leading away from it, as
        // GraphManager::GetSearchEdges answers them for orient 1, and where
        // the far nodes' runs start and their points when `far` is given;
        // -1 when the node was not decoded.
        int Copy(uint32_t nodeId, GraphEdge (&out)[kGraphMaxNodeEdges], GraphNode* node,
                 GraphFarNode* far) const;
        // One of the block's arcs as a whole edge record, its masks looked up.
        GraphEdge EdgeOf(const Arc& a) const;
        // Asks the processor for what Copy reads: the node's index entry,
        // and the run when its start (as Copy gave it, maybe from an older
        // copy) is given. Reads nothing, so that it never waits.
        void Prefetch(uint32_t element, uint32_t run) const;
    };

    explicit DecodedBlockCache(size_t budget = kDefaultBudget) : budget_(budget) {}

    // The block of the key, null when it was not decoded (or was evicted).
    Block* Find(uint32_t key) {
        if (last_ != nullptr && last_->key == key) return last_;
        // The search alternates between the block it expands and the one
        // of the next node it asks ahead for: a block is found by its number
        // first, and the map answers only when another graph's block of the
        // same number took the place.
        Block* found = byNumber_[NumberOf(key)];
        if (found == nullptr || found->key != key) {
            const auto it = blocks_.find(key);
            if (it == blocks_.end()) return nullptr;
            found = it->second.get();
        }
        last_ = found;
        last_->used = ++clock_;
        return last_;
    }
    // Decodes the block (replacing an older copy of it), evicting others
    // beyond the budget. Null when the block alone exceeds the budget.
    Block* Decode(const GraphBlockBytes& b, uint64_t version, uint64_t content, uint64_t changes);
    // Whether the block's bytes are read with their second part.
    static bool IsFullDetail(const GraphBlockBytes& b);
    void Clear();
    // Drops the least recently used blocks until `wanted` bytes are freed
    // or none is left; the bytes freed.
    size_t Release(size_t wanted);
    size_t MemoryUsed() const { return used_; }
    size_t BlockCount() const { return blocks_.size(); }
    // Blocks decoded since the cache was made.
    uint64_t Decodes() const { return decodes_; }

private:
    static constexpr size_t kNumbers = 64;
    static size_t NumberOf(uint32_t key) { return (key >> 16) & (kNumbers - 1); }
    void Forget(uint32_t key);
    void ForgetOldest();

    size_t budget_;
    size_t used_ = 0;
    uint64_t clock_ = 0;
    uint64_t decodes_ = 0;
    std::unordered_map<uint32_t, std::unique_ptr<Block>> blocks_;
    Block* last_ = nullptr;
    Block* byNumber_[kNumbers] = {};  // the last decoded block of each number
};
