// Graph blocks decoded for the route search: a node's record and its edges
// with their arc-flag masks in flat arrays, kept across searches within a
// byte budget (the least recently used block goes first). A search expands
// the same blocks' nodes over and over, route after route; copying a
// decoded node and its edges costs a fraction of finding and unpacking
// their records each time.
//
// A block is decoded a node at a time, as the search reaches it: a node
// asked for is decoded with the nodes its edges lead to in the block (whose
// runs and points its edges then carry). A short route in a large block
// thus pays for the few hundred nodes it reaches, not for the tens of
// thousands the block holds.
//
// A decoded block is a copy of what the decoders answer for the block's
// bytes at one version (BlockView::Version): the owner asks the block cache
// again when its change count moved and starts a new copy when the version
// did; nodes are added to a copy only from the bytes of its version. A node
// whose record or one of whose edges does not decode (a damaged block, a
// second-part element of a first part, an edge of another block) is marked,
// and its questions go to the decoders as before.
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
        bool linked;    // the edges' far runs and points are filled in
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
        uint32_t farRun;  // where the run of `second` starts; 0: none in this block
        int32_t farX;     // the point of `second` when farRun is not 0
        int32_t farY;
    };
    union Unit {
        Head head;
        Arc arc;
    };
    struct Block {
        static constexpr uint32_t kUndecodable = 0xFFFFFFFF;

        uint32_t key = 0;
        uint64_t version = 0;    // the block cache's version it was decoded from
        uint64_t content = 0;    // and the content (BlockView::Content) at that version
        bool full = false;       // decoded with the block's second part
        uint64_t checkedAt = 0;  // the block cache's change count when last found current
        uint64_t used = 0;       // for eviction
        // Node element n's head is units[at[n]] and its edges follow it in
        // the record's order, so that an expansion reads one run; at[n] 0:
        // not decoded yet, kUndecodable: answered by the decoders.
        std::vector<uint32_t> at;
        std::vector<Unit> units;
        std::vector<ArcFlagMasks> masks;  // one entry per distinct set
        // The entry of masks (plus 1; 0: none yet) of each flag combination
        // number read along (2n) and against (2n + 1) its edges; entry 0
        // holds the masks of a block without flags.
        std::vector<uint16_t> maskOfCombination;

        size_t Bytes() const;
        // The run of node `element` with its edges' far runs and points,
        // null when the node is not decoded that far yet, or not at all.
        const Unit* LinkedRun(uint32_t element) const {
            if (element >= at.size() || at[element] == 0 || at[element] == kUndecodable)
                return nullptr;
            const Unit* run = &units[at[element]];
            return run->head.linked ? run : nullptr;
        }
        // Whether the node may still be decoded (it was not tried yet, or
        // its far runs are not filled in).
        bool Pending(uint32_t element) const {
            return element < at.size() && at[element] != kUndecodable &&
                   (at[element] == 0 || !units[at[element]].head.linked);
        }
        // The node's record and its edges leading away from it, as
        // GraphManager::GetSearchEdges answers them for orient 1, and where
        // the far nodes' runs start and their points when `far` is given,
        // from a linked run.
        int Copy(const Unit* run, GraphEdge (&out)[kGraphMaxNodeEdges], GraphNode* node,
                 GraphFarNode* far) const;
        // One of the block's arcs as a whole edge record, its masks looked up.
        GraphEdge EdgeOf(const Arc& a) const;
        // Asks the processor for what Copy reads: the node's index entry,
        // and the run when its start (as Copy gave it, maybe from an older
        // copy) is given. Reads nothing, so that it never waits.
        void Prefetch(uint32_t element, uint32_t run) const;
        // Decodes node `element` from `b` (the bytes of this copy's
        // version) unless it was; kUndecodable when it does not decode.
        uint32_t Place(const GraphBlockBytes& b, uint32_t element);

    private:
        // The masks entry of edge element `edge`, read against its
        // direction when `reversed`; false when its flags do not decode or
        // the table is full.
        bool MaskOf(const GraphBlockBytes& b, uint32_t edge, bool reversed, uint16_t& out);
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
    // Starts a copy of the block, with no node decoded yet (replacing an
    // older copy of it), evicting others beyond the budget.
    Block* Decode(const GraphBlockBytes& b, uint64_t version, uint64_t content, uint64_t changes);
    // Node `element` of `block` decoded from `b`, the bytes of the copy's
    // version, with the nodes its edges lead to in the block: its linked
    // run, or null when it does not decode. Other blocks may be evicted to
    // keep the budget.
    const Unit* Link(Block& block, const GraphBlockBytes& b, uint32_t element);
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
    // Forgets the least recently used block other than `keep`'s.
    void ForgetOldest(uint32_t keep = kNoKey);
    static constexpr uint32_t kNoKey = 0xFFFFFFFF;

    size_t budget_;
    size_t used_ = 0;
    uint64_t clock_ = 0;
    uint64_t decodes_ = 0;
    std::unordered_map<uint32_t, std::unique_ptr<Block>> blocks_;
    Block* last_ = nullptr;
    Block* byNumber_[kNumbers] = {};  // the last decoded block of each number
};
