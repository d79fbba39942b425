// The routing graph of the current map set. Finds and opens the graph data
// files ("d*.g") and their hierarchy files (".m" beside them) in every area
// folder, hands the graph data files to its GraphBlockCache, loads the flag
// files of the arc-flag set the route calculation selects ("d*.gf<n>"), and
// keeps the flag merge map through which some edges' masks are widened.
//
// A file that fails to open is skipped and the scan goes on; the first file
// found with a graph id wins. Area folders are visited in the folder set's
// order, names inside a folder in the listing's order; "eu" holds no graph
// data files.
//
// Threads: owned by the router on the UI thread. Loading, unloading and
// selecting a flag set must not overlap a query; the cache itself may be
// queried from two threads (see GraphBlockCache.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/CriticalSection.h"
#include "routing/ArcFlags.h"
#include "routing/DecodedBlockCache.h"
#include "routing/GraphBlockCache.h"
#include "routing/GraphFile.h"
#include "routing/GraphRecords.h"

class MapFolderSet;

class GraphManager {
public:
    static constexpr int kMaxMergeDepth = 10;

    // Source of AddFlagMerges: edge K -> (edge k -> selector).
    using FlagMergeSource = std::map<uint32_t, std::map<uint32_t, uint8_t>>;

    // `folders` is borrowed and must outlive the manager. A budget below 1
    // means the cache's default (28 MiB).
    GraphManager(const MapFolderSet* folders, int64_t budget);
    ~GraphManager();
    GraphManager(const GraphManager&) = delete;
    GraphManager& operator=(const GraphManager&) = delete;

    // (Re)loads the graph set. 0, or -107 when no graph data file opened.
    int LoadGraphs();
    // Drops flags, blocks, graph files and hierarchy files. Returns 0.
    int Unload();
    // Loads the flag files of set n (below 0: none). Nothing happens when n
    // is the current set. Returns 0, also when no file was found.
    int SelectFlagSet(int n);
    int CurrentFlagSet() const { return flagSet_; }

    // The first hierarchy file opened whose graph id is (id >> 22) & 0x1FF;
    // null when there is none.
    GraphHierarchyFile* FindAreaFile(uint32_t id) const;
    // Adds an opened hierarchy file, as LoadGraphs does (for harnesses that
    // have no map set).
    void AddHierarchyFile(std::unique_ptr<GraphHierarchyFile> file) {
        hierarchy_.push_back(std::move(file));
    }
    // The data format code of the graph with the lowest id; 0 without graphs.
    uint32_t GetFormatCode() const;

    // For every K of the source and every (k, selector) of it, appends
    // (K, selector) to the merge list of k.
    void AddFlagMerges(const FlagMergeSource& source);
    // ORs into `masks` the masks of every edge reachable from edge `edgeId`
    // through the merge map, at most ten levels deep. `view` is reused for
    // the blocks visited. 0, or -108 when a listed edge's block is missing.
    int MergeFlags(BlockView& view, uint32_t edgeId, ArcFlagMasks& masks, int depth);

    // Graph queries (GraphQueries.cpp). Each gets the block of the id
    // first: -108 when it cannot be made available; then the answers of the
    // record decoders (routing/GraphRecords.h).
    int GetNode(uint32_t nodeId, GraphNode& out);
    // The plain form: masks left as they were.
    int GetEdge(uint32_t edgeId, GraphEdge& out);
    // The search form: the edge with its arc-flag masks, merged through the
    // merge map while blockades are avoided.
    int GetSearchEdge(uint32_t edgeId, GraphEdge& out);
    // The turn restrictions whose target is the edge: a list as long as the
    // block holds, never a caller array of a guessed size. Count or error.
    int GetEdgeRestrictions(uint32_t edgeId, std::vector<GraphRestriction>& out);
    // The node's edges, ids filled; orient 1: every edge leads away from the
    // node, 0: towards it. The edge count, or the first error.
    int GetNodeEdges(uint32_t nodeId, GraphEdge (&out)[kGraphMaxNodeEdges], int orient);
    // The search form; the node's record goes to `node` when given (partly
    // written when the answer is an error). Answered from the block's
    // decoded copy while blockades are not avoided (their merged masks are
    // read anew each time); then `far`, when given, gets for each edge
    // where its far node's record lies in that copy and the node's point
    // (run 0 when unknown), for PrefetchNode and the search's bound.
    int GetSearchEdges(uint32_t nodeId, GraphEdge (&out)[kGraphMaxNodeEdges], int orient,
                       GraphNode* node = nullptr, GraphFarNode* far = nullptr);
    // Asks the processor for the node's record when its block is in the
    // cache (never loads one), ahead of GetSearchEdges; `run` is the far
    // run GetSearchEdges gave for an edge to it, or 0.
    void PrefetchNode(uint32_t nodeId, uint32_t run = 0);
    // This graph's block cache lock, held for a run of questions: the two
    // above, given the hold, do not take the lock again, which the search
    // would otherwise do twice for each node it expands. Other questions
    // still take it (again, at the cost of a count).
    class Hold {
    public:
        explicit Hold(GraphManager& graph) : hold_(graph.cache_->Lock()) {}

    private:
        ScopedCriticalSection hold_;
    };
    int GetSearchEdges(const Hold& hold, uint32_t nodeId, GraphEdge (&out)[kGraphMaxNodeEdges],
                       int orient, GraphNode* node = nullptr, GraphFarNode* far = nullptr);
    void PrefetchNode(const Hold& hold, uint32_t nodeId, uint32_t run = 0);
    // The node's run in its block's decoded copy, for a search that reads
    // the edges in place: the head, then its edges as GetSearchEdges
    // answers them for orient 1 (masks in `block`'s table). Null where
    // GetSearchEdges must answer (blockades avoided, a node not decoded).
    // Valid until the next question of the graph.
    const DecodedBlockCache::Unit* GetDecodedRun(const Hold& hold, uint32_t nodeId,
                                                 const DecodedBlockCache::Block*& block);
    // The same junction in up to four other blocks, in graph and block order.
    int GetBorderTwins(uint32_t nodeId, uint32_t (&out)[4]);
    // The node's twin in the block of `otherId`: id, 0, -108 or a read error.
    int64_t GetTwinInBlockOf(uint32_t nodeId, uint32_t otherId);
    // The node's twin on the other level; target 0 (the overview node's own
    // detail block), -1 (any detailed block) or an id naming the block.
    int64_t GetLevelTwin(uint32_t nodeId, int64_t target);
    // Every arc-flag bit that some overview edge of the graph carries under
    // the selected flags: 0 without an overview; all bits without flags or
    // while blockades are avoided (their merges may add bits).
    uint64_t OverviewFlags(uint32_t graphId);
    // Keys of the blocks holding the point: overview blocks or detailed ones.
    std::vector<uint32_t> FindBlocksAtPoint(int32_t x, int32_t y, bool overview) const;
    int SetDetailBlocks(const uint32_t* keys, int count);
    int ClearDetailBlocks();
    int HasGraph() const { return static_cast<int>(cache_->Graphs().size()); }
    // The most nodes the loaded graphs can hold (0xFFFF a block, overview
    // blocks included), known from their indexes: no search labels more.
    uint64_t NodeCapacity() const;

    // Edge closures, kept by the cache (see GraphBlockCache.h).
    struct ClosureChange {
        uint32_t edgeId = 0;
        bool remove = false;
    };
    // A closure rewrites one edge's class in its block: the block's decoded
    // copy, when it was current, takes the edge's new class in place rather
    // than being decoded anew (the leg builder closes and opens edges on
    // every calculation).
    int BlockEdge(uint32_t edgeId, int kind);
    int UnblockEdge(uint32_t edgeId, int kind);
    int UnblockAll(int kind);
    int IsEdgeBlocked(uint32_t edgeId) const { return cache_->IsEdgeBlocked(edgeId); }
    void SetAvoidBlockades(bool on) { cache_->SetAvoidBlockades(on); }
    bool GetAvoidBlockades() const { return cache_->GetAvoidBlockades(); }
    // In order: a removal unblocks the blockade edge, the others block it;
    // results are ignored.
    void ApplyClosures(const std::vector<ClosureChange>& changes);

    GraphBlockCache& Cache() { return *cache_; }
    // Bytes of the blocks kept decoded for the search.
    size_t DecodedMemory() const;
    // How many times a block was decoded for the search since the manager
    // was made.
    uint64_t DecodedBlocks() const;
    // Gives decoded blocks back, the least recently used first, unless a
    // search is reading one at this moment (then nothing); the bytes
    // freed. The low-memory registry asks this when an allocation fails.
    size_t ReleaseDecoded(size_t wanted);
    const std::vector<std::unique_ptr<GraphHierarchyFile>>& HierarchyFiles() const {
        return hierarchy_;
    }

private:
    // FindBorderNode and FindNodeAt through the block's point index.
    uint32_t BorderNodeOf(const BlockView& view, int32_t x, int32_t y);
    uint32_t NodeAtOf(const BlockView& view, int32_t x, int32_t y);
    // The block's decoded copy, started again when the block changed; null
    // when the block is not available. `view` gets the block when it had to
    // be looked at. Under the cache's lock.
    DecodedBlockCache::Block* Decoded(uint32_t key, BlockView& view);
    // The node's linked run in its block's decoded copy (decoded now when
    // it was not yet), `block` the copy; null where the decoders must
    // answer. Under the cache's lock.
    const DecodedBlockCache::Unit* DecodedRun(uint32_t nodeId,
                                              const DecodedBlockCache::Block*& block);

    const MapFolderSet* folders_;
    std::unique_ptr<GraphBlockCache> cache_;
    std::vector<std::unique_ptr<GraphHierarchyFile>> hierarchy_;
    int flagSet_ = -1;
    std::map<uint32_t, std::vector<std::pair<uint32_t, uint8_t>>> merges_;
    std::mutex pointsLock_;
    std::unordered_map<uint32_t, BlockPointIndex> points_;  // by block key; cleared on (un)load
    DecodedBlockCache decoded_;                             // under the cache's lock
    // GetBorderTwins' answers by node id, found once each: a search crossing
    // block borders asks for the same junctions route after route. Only
    // answers for which every block at the point was read are kept. Under
    // the cache's lock; cleared on (un)load.
    struct Twins {
        int count = 0;
        uint32_t ids[4] = {};
    };
    std::unordered_map<uint32_t, Twins> twins_;
    // The decoded copy of the edge's block when it is as current as the
    // block; null when there is none or it is older. Under the cache's lock.
    DecodedBlockCache::Block* CurrentDecoded(uint32_t edgeId);
    // The edge's arcs in `decoded` take its class as the block now holds it
    // and the copy the block's version; `decoded` was current before this
    // edge (and others patched after it) changed. Under the cache's lock.
    void PatchDecoded(DecodedBlockCache::Block& decoded, uint32_t edgeId);
    // Closes (`close`) or opens the edge in the block cache, the decoded copy
    // of its block patched to match.
    int ChangeClosure(uint32_t edgeId, int kind, bool close);
    // Set while a decoded block is in use under the lock: an allocation
    // there (loading a block, decoding another) that runs short of memory
    // must not free the block being read.
    bool readingDecoded_ = false;
    struct DecodedRelease : LowMemoryClient {
        explicit DecodedRelease(GraphManager& owner) : owner(owner) {}
        size_t Release(size_t wanted) override { return owner.ReleaseDecoded(wanted); }
        GraphManager& owner;
    } decodedRelease_{*this};
};
