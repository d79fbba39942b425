// Unpacked routing-graph blocks kept in memory within a byte budget. The
// cache owns the graph data files and flag files of the current graph set,
// loads a block on first access (its first part only, unless full detail is
// wanted for it), completes it with its second part when full detail is
// asked later, attaches its flag block while flag files are loaded, evicts
// the least recently used blocks when the budget or a pool runs out, and
// gives memory back on a low-memory request.
//
// Blocks live in three SlotPools (blocks in full, first parts only, flag
// blocks), never on the heap. Block key: element id & 0x7FFF0000 (graph id
// in bits 22..30, block number in bits 16..21). The u32 at offset 0 of every
// block is its state word: the cache sets bit 2 (second part present) and
// bit 3 (full detail wanted); both are clear in the stored block.
//
// Recency is approximate: a block's tick is stamped when it is loaded and
// then only on every 1024th call that finds a block already in memory.
//
// Threads: the route calculation thread and the UI thread both query the
// cache. Every operation takes the cache's (reentrant) lock. A BlockView pins
// the slots it points into until it is released or destroyed: eviction and
// ReleaseMemory pass over pinned blocks, and a block completed while pinned
// keeps its old slot until the last view of it goes. The hand-over and
// unload operations (SetGraphFiles, SetFlagFiles, UnloadFlags, UnloadAll)
// and SetFullDetailBlocks belong to the owner, and no view may be held on
// any thread while they run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/CriticalSection.h"
#include "base/LowMemoryRegistry.h"
#include "routing/GraphFile.h"
#include "routing/SlotPool.h"

class GraphBlockCache;

// A pinned look at one cached block. Movable, not copyable; releasing (or
// destroying) it lets the cache evict the block again.
class BlockView {
public:
    BlockView() = default;
    ~BlockView() { Release(); }
    BlockView(BlockView&& other) noexcept { *this = std::move(other); }
    BlockView& operator=(BlockView&& other) noexcept;
    BlockView(const BlockView&) = delete;
    BlockView& operator=(const BlockView&) = delete;

    // Unpins; the view keeps its key and code but no block.
    void Release();

    // The unpacked block, null when it could not be made available.
    uint8_t* Block() const { return block_; }
    // Bytes of the block in memory (its first part, or both parts).
    size_t BlockBytes() const { return blockBytes_; }
    // The block's flag block, null without flag files or when it failed.
    const uint8_t* Flags() const { return flags_; }
    size_t FlagBytes() const { return flagBytes_; }
    uint32_t Key() const { return key_; }
    // 1 when the graph's format code is below 0x80000, else 0.
    int Variant() const { return variant_; }
    // 0, or the code of the load that failed (-108, -202, -203).
    int Code() const { return code_; }
    // Changes with anything a decoder reads of the block: its bytes, parts,
    // state bits and flag block (see GraphBlockCache::Changes).
    uint64_t Version() const { return version_; }
    // Changes with the same but for the full-detail bit: a copy decoded at
    // this content and the block's present detail is still good.
    uint64_t Content() const { return content_; }

private:
    friend class GraphBlockCache;
    GraphBlockCache* cache_ = nullptr;
    uint8_t* block_ = nullptr;
    uint8_t* flags_ = nullptr;
    size_t blockBytes_ = 0;
    size_t flagBytes_ = 0;
    uint32_t key_ = 0;
    int variant_ = 0;
    int code_ = 0;
    uint64_t version_ = 0;
    uint64_t content_ = 0;
};

// The cache's counters, in this order.
struct GraphCacheStatistics {
    int32_t blocksCached = 0;
    int32_t flagBlocksCached = 0;
    int32_t memoryUsed = 0;  // bytes committed in the three pools
    int32_t blockLoads = 0;  // first parts, full blocks and completions
    int32_t blockEvictions = 0;
    int32_t flagLoads = 0;
    int32_t flagEvictions = 0;
};

class GraphBlockCache : public LowMemoryClient {
public:
    static constexpr size_t kDefaultBudget = 0x1C00000;  // 28 MiB
    static constexpr int kMaxFullDetailKeys = 8;
    static constexpr uint32_t kSecondPartBit = 0x4;
    static constexpr uint32_t kFullDetailBit = 0x8;

    using GraphFiles = std::map<uint32_t, std::unique_ptr<GraphDataFile>>;
    using FlagFiles = std::map<uint32_t, std::unique_ptr<GraphFlagFile>>;

    // A budget below 1 means the default.
    explicit GraphBlockCache(int64_t budget);
    // Unloads everything and leaves the low-memory registry.
    ~GraphBlockCache() override;
    GraphBlockCache(const GraphBlockCache&) = delete;
    GraphBlockCache& operator=(const GraphBlockCache&) = delete;

    // Takes the files (the cache's previous, empty, map goes back in
    // `files`) and sizes the full and first-part pools for them. Returns 0.
    int SetGraphFiles(GraphFiles& files);
    // The same for the flag files and the flag pool (half the budget).
    int SetFlagFiles(FlagFiles& files);
    // Closes every flag file and frees every flag block.
    void UnloadFlags();
    // UnloadFlags, then closes every graph file, frees every block, empties
    // the full-detail list and restarts the access counter.
    void UnloadAll();
    // UnloadAll for a cache that is going away (or starts afresh): the
    // pools' ranges go back to the system whole instead of slot by slot,
    // each of which would be a round of page-table work on every processor
    // a search ran on. The next SetGraphFiles or SetFlagFiles reserves them
    // again.
    void Close();

    // The block of an element id (or key), loaded when needed, with its flag
    // block when flag files are loaded. Without a block the view's Code()
    // says why.
    BlockView GetBlock(uint32_t id);
    // The view of a block already in memory; no load, no tick. Null block
    // (code -108) when it is not loaded.
    BlockView GetLoadedBlock(uint32_t key);

    // Load operations (GetBlock calls them; public for the graph queries
    // and tests). 0, -108 (no file or block for the key), -202 (the block
    // could not be read, or is too small to carry its state word), -203 (no
    // slot: the size exceeds the pool's slots, or nothing more to evict).
    int LoadFull(uint32_t key);
    int LoadFirstPart(uint32_t key);
    // Completes a block loaded with its first part only; 0 when it is
    // already complete, -108 when it is not loaded.
    int LoadSecondPart(uint32_t key);
    int LoadFlags(uint32_t key);

    // Stores the keys (each & 0x7FFF0000) as the full-detail list and marks
    // the loaded blocks accordingly; null keys mark every loaded block and
    // empty the list, which means full detail everywhere. -2 for more than
    // 8 keys (nothing changes), else 0.
    int SetFullDetailBlocks(const uint32_t* keys, int count);
    // True when the list is empty or holds the key.
    bool IsFullDetail(uint32_t key) const;

    GraphCacheStatistics GetStatistics() const;
    // Evicts the least recently used unpinned blocks (never the block of key
    // 0, and never below 4 loaded blocks) until more than `bytes` were freed.
    // Returns the bytes freed.
    size_t ReleaseMemory(size_t bytes);
    // The low-memory registry's request: ReleaseMemory.
    size_t Release(size_t wanted) override { return ReleaseMemory(wanted); }

    // Edge closures. A closed edge's class code is set to 0 inside the
    // cached block (so it decodes with class-mask word 0) and its own code
    // kept to be put back; closures are kept by edge id and re-applied when
    // their block is loaded or completed. Kind 0 (blocked edges) is always
    // in force, kind 1 (blockade edges) only while blockades are avoided.
    // Records are rewritten under the cache's lock, which the graph queries
    // hold while they decode, so no thread reads a half-written record.
    //
    // BlockEdge: -2 for another kind; 0 when the id is already in the table
    // (or, kind 0 while avoiding, in the blockade table); else enters it and,
    // when in force, applies it at once: 0, or the error of rewriting the
    // record (the entry then stays, unapplied). A block not in memory, or a
    // second-part edge of a first-part block, is closed when it is loaded.
    int BlockEdge(uint32_t edgeId, int kind);
    // -2 for another kind, -109 when the id is not in the table, the error
    // of undoing (the entry stays; -111 when its second part is gone), or 0.
    int UnblockEdge(uint32_t edgeId, int kind);
    // Undoes and removes every entry of the kind; the last undo's result.
    int UnblockAll(int kind);
    // 1 when the id is blocked, or blockades are avoided and it is in the
    // blockade table; else 0.
    int IsEdgeBlocked(uint32_t edgeId) const;
    // The ids of the closures of a kind, in no order.
    std::vector<uint32_t> ClosedEdges(int kind) const;
    // Switching on applies every blockade entry, off undoes them.
    void SetAvoidBlockades(bool on);
    bool GetAvoidBlockades() const { return avoidBlockades_; }
    // The lock every operation takes; readers of block records hold it.
    CriticalSection& Lock() const { return lock_; }
    // Counts every change to what the blocks in memory decode to (a load,
    // a completion, a flag block attached or dropped, state bits, a closure
    // written, an eviction); a block's version is the count at its last
    // change. Copies decoded from a block stay good while its version does,
    // and need not be checked again while the count is unchanged.
    uint64_t Changes() const { return changes_; }

    size_t Budget() const { return budget_; }
    // The graph file of a graph id, null when there is none.
    const GraphDataFile* FindGraph(uint32_t graphId) const;
    const GraphFiles& Graphs() const { return graphFiles_; }
    int LoadedBlockCount() const;
    // The pools, for the owner's statistics and tests.
    const SlotPool& FullPool() const { return full_; }
    const SlotPool& FirstPartPool() const { return firstPart_; }
    const SlotPool& FlagPool() const { return flagPool_; }

private:
    friend class BlockView;

    struct BlockEntry {
        uint8_t* block = nullptr;
        uint8_t* flags = nullptr;
        size_t blockBytes = 0;
        size_t flagBytes = 0;
        int variant = 0;
        uint32_t formatCode = 0;
        uint32_t tick = 0;
        uint64_t version = 0;
        uint64_t content = 0;  // the version at the last change but of the detail
        int pins = 0;  // views of this block, including views of a retired first part
    };
    struct RetiredSlot {
        SlotPool* pool = nullptr;
        int pins = 0;
    };
    struct Located {
        GraphFile* file = nullptr;
        int index = -1;
    };

    struct EdgeClosure {
        bool applied = false;
        uint8_t savedCode = 0;
    };
    using ClosureTable = std::unordered_map<uint32_t, EdgeClosure>;

    int ApplyClosure(uint32_t edgeId, EdgeClosure& closure);
    int UndoClosure(uint32_t edgeId, const EdgeClosure& closure);
    // After a block (or its second part) was loaded: applies its entries.
    void ReapplyClosures(uint32_t key);
    // After a block left memory: its entries are no longer applied.
    void ForgetClosures(uint32_t key);
    int Locate(uint32_t key, bool flags, Located& out) const;
    int LoadBlock(uint32_t key, bool full);
    uint8_t* AllocateSlot(uint32_t key, size_t n, SlotPool& pool);
    size_t EvictOldest(std::vector<std::pair<uint32_t, uint32_t>>& heap);
    std::vector<std::pair<uint32_t, uint32_t>> EvictionHeap(uint32_t except) const;
    void Unpin(uint32_t key, const uint8_t* block);
    void UpdateMemoryUsed();
    void Changed(BlockEntry& entry) { entry.version = entry.content = ++changes_; }
    void Changed(uint32_t key);

    mutable CriticalSection lock_;
    size_t budget_;
    GraphFiles graphFiles_;
    FlagFiles flagFiles_;
    std::unordered_map<uint32_t, BlockEntry> blocks_;
    // The entry GetBlock answered last, null once it left the cache (the
    // map's entries stay where they are while it grows).
    std::pair<const uint32_t, BlockEntry>* last_ = nullptr;
    SlotPool full_;
    SlotPool firstPart_;
    SlotPool flagPool_;
    GraphCacheStatistics stats_;
    std::vector<uint32_t> fullDetail_;
    uint32_t accessCounter_ = 0;
    uint64_t changes_ = 0;
    bool avoidBlockades_ = false;
    ClosureTable closures_[2];  // kind 0 blocked, kind 1 blockade
    // First-part slots of blocks completed while viewed, freed when their
    // last view goes.
    std::unordered_map<const uint8_t*, RetiredSlot> retired_;
};
