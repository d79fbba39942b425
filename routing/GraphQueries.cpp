// The graph queries of GraphManager: records of the cached blocks decoded
// on demand, and twins of a junction found through the blocks at its point.
#include <algorithm>
#include <utility>

#include "routing/ArcFlags.h"
#include "routing/GraphCodes.h"
#include "routing/GraphManager.h"

namespace {

bool IsOverviewElement(uint32_t id) { return (id & 0x3F0000) == 0 && (id & 0xFFFF) != 0; }

// All four sides count as inside, so a point on a border that two blocks share is found in both;
// the twin searches rest on this. Empty bounds {0, 0, -1, -1} hold no point.
bool Contains(const Rect& r, int32_t x, int32_t y) {
    return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
}

}  // namespace

int GraphManager::GetNode(uint32_t nodeId, GraphNode& out) {
    // Closures rewrite records under this lock; decode under it too.
    ScopedCriticalSection hold(cache_->Lock());
    BlockView view = cache_->GetBlock(nodeId);
    if (view.Block() == nullptr) return kGraphNoBlock;
    return ReadNode(GraphBlockBytes::Of(view), nodeId & 0xFFFF, out);
}

int GraphManager::GetEdge(uint32_t edgeId, GraphEdge& out) {
    // Closures rewrite records under this lock; decode under it too.
    ScopedCriticalSection hold(cache_->Lock());
    BlockView view = cache_->GetBlock(edgeId);
    if (view.Block() == nullptr) return kGraphNoBlock;
    return ReadEdge(GraphBlockBytes::Of(view), edgeId & 0xFFFF, out);
}

int GraphManager::GetSearchEdge(uint32_t edgeId, GraphEdge& out) {
    // Closures rewrite records under this lock; decode under it too.
    ScopedCriticalSection hold(cache_->Lock());
    BlockView view = cache_->GetBlock(edgeId);
    if (view.Block() == nullptr) return kGraphNoBlock;
    const GraphBlockBytes b = GraphBlockBytes::Of(view);
    int result = ReadEdge(b, edgeId & 0xFFFF, out);
    if (result != 0) return result;
    result = ReadEdgeMasks(b, edgeId & 0xFFFF, out.masks);
    if (result == 0 && cache_->GetAvoidBlockades()) {
        result = MergeFlags(view, edgeId, out.masks, 0);
    }
    return result;
}

int GraphManager::GetEdgeRestrictions(uint32_t edgeId, std::vector<GraphRestriction>& out) {
    // Closures rewrite records under this lock; decode under it too.
    ScopedCriticalSection hold(cache_->Lock());
    out.clear();
    BlockView view = cache_->GetBlock(edgeId);
    if (view.Block() == nullptr) return kGraphNoBlock;
    const int result = ReadRestrictions(GraphBlockBytes::Of(view), edgeId & 0xFFFF, out);
    return result != 0 ? result : static_cast<int>(out.size());
}

namespace {

// Reads a node, then its edges through the given reader, and turns those stored the other way
// round. Each read takes the lock for itself. An error part way leaves the earlier edges filled
// in.
template <typename Read, typename Turn>
int ListEdges(GraphManager& graph, uint32_t nodeId, GraphEdge (&out)[kGraphMaxNodeEdges],
              int orient, Read read, Turn turn) {
    GraphNode node;
    int result = graph.GetNode(nodeId, node);
    if (result != 0) return result;
    for (int i = 0; i < node.edgeCount; ++i) {
        GraphEdge& e = out[i];
        e = GraphEdge{};
        result = read(node.edges[i], e);
        if (result != 0) return result;
        e.id = node.edges[i];
        // An edge stored from A to B and asked for at B with orient 1 has first == A, so it is
        // turned to lead from B to A. Asked for at A with orient 0 it is turned too, so that it
        // ends at A. Other orient values leave edges as stored.
        if ((orient == 1 && e.first != nodeId) || (orient == 0 && e.first == nodeId)) turn(e);
    }
    return node.edgeCount;
}

}  // namespace

int GraphManager::GetNodeEdges(uint32_t nodeId, GraphEdge (&out)[kGraphMaxNodeEdges], int orient) {
    return ListEdges(
        *this, nodeId, out, orient, [this](uint32_t id, GraphEdge& e) { return GetEdge(id, e); },
        [](GraphEdge& e) { e.Reverse(); });
}

int GraphManager::GetSearchEdges(uint32_t nodeId, GraphEdge (&out)[kGraphMaxNodeEdges], int orient,
                                 GraphNode* nodeOut, GraphFarNode* far) {
    const Hold hold(*this);
    return GetSearchEdges(hold, nodeId, out, orient, nodeOut, far);
}

int GraphManager::GetSearchEdges(const Hold&, uint32_t nodeId,
                                 GraphEdge (&out)[kGraphMaxNodeEdges], int orient,
                                 GraphNode* nodeOut, GraphFarNode* far) {
    // The search asks this once per node it expands: the block's decoded
    // copy answers, or the node and the edges in its own block are decoded
    // from one view under the one hold of the lock.
    if (orient == 1 && !cache_->GetAvoidBlockades()) {
        // Decoding may allocate, and an allocation that runs short can call ReleaseDecoded on this
        // same thread, which gets through the re-entrant lock. The flag makes it free nothing
        // while the run is in use.
        readingDecoded_ = true;
        const DecodedBlockCache::Block* decoded = nullptr;
        const DecodedBlockCache::Unit* run = DecodedRun(nodeId, decoded);
        const int count = run != nullptr ? decoded->Copy(run, out, nodeOut, far) : -1;
        readingDecoded_ = false;
        if (count >= 0) return count;
    }
    // The decoders below know no places in a decoded copy, so each entry is reset to run 0,
    // unknown, and nothing from an earlier call stays.
    if (far != nullptr) std::fill(far, far + kGraphMaxNodeEdges, GraphFarNode{});
    BlockView view = cache_->GetBlock(nodeId);
    if (view.Block() == nullptr) return kGraphNoBlock;
    const GraphBlockBytes b = GraphBlockBytes::Of(view);
    // The record is read straight into the caller's node when it wants one
    // (it is left partly written on an error).
    GraphNode own;
    GraphNode& node = nodeOut != nullptr ? *nodeOut : own;
    int result = ReadNode(b, nodeId & 0xFFFF, node);
    if (result != 0) return result;
    PrefetchEdges(b, node);
    for (int i = 0; i < node.edgeCount; ++i) {
        const uint32_t id = node.edges[i];
        GraphEdge& e = out[i];
        e = GraphEdge{};
        if ((id & kGraphKeyMask) != (nodeId & kGraphKeyMask)) {
            result = GetSearchEdge(id, e);
        } else {
            result = ReadEdge(b, id & 0xFFFF, e);
            if (result == 0) result = ReadEdgeMasks(b, id & 0xFFFF, e.masks);
            if (result == 0 && cache_->GetAvoidBlockades())
                result = MergeFlags(view, id, e.masks, 0);
        }
        if (result != 0) return result;
        e.id = id;
        // The masks have been read by now and must be turned together with the ends. GetNodeEdges
        // reads none, so a plain Reverse is enough there.
        if ((orient == 1 && e.first != nodeId) || (orient == 0 && e.first == nodeId)) {
            e.ReverseWithMasks();
        }
    }
    return node.edgeCount;
}

const DecodedBlockCache::Unit* GraphManager::GetDecodedRun(const Hold&, uint32_t nodeId,
                                                           const DecodedBlockCache::Block*& block) {
    // The decoded copy does not hold the merged masks, so the caller has to ask GetSearchEdges.
    // The block argument is left unwritten in this case.
    if (cache_->GetAvoidBlockades()) return nullptr;
    readingDecoded_ = true;
    const DecodedBlockCache::Unit* run = DecodedRun(nodeId, block);
    readingDecoded_ = false;
    return run;
}

std::vector<uint32_t> GraphManager::FindBlocksAtPoint(int32_t x, int32_t y, bool overview) const {
    std::vector<uint32_t> keys;
    for (const auto& [id, file] : cache_->Graphs()) {
        if (!Contains(file->Bounds(), x, y)) continue;
        for (int i = 0; i < file->BlockCount(); ++i) {
            const GraphBlockEntry& e = file->Entry(i);
            if ((e.number == 0) != overview || !Contains(e.bounds, x, y)) continue;
            // Graph 2, block 17 gives 0x00800000 | 0x00110000 = 0x00910000. The element bits stay
            // 0, so the key can be compared with a masked id.
            keys.push_back((id & 0x1FF) << 22 | (e.number & 0x3F) << 16);
        }
    }
    return keys;
}

// The block's index is made by operator[] on first use and kept under its own mutex, as some
// callers do not hold the cache's lock. GetBorderTwins takes pointsLock_ inside the cache's lock,
// so code under pointsLock_ must not ask for the cache's lock, or two threads could wait for each
// other.
uint32_t GraphManager::BorderNodeOf(const BlockView& view, int32_t x, int32_t y) {
    const GraphBlockBytes b = GraphBlockBytes::Of(view);
    std::lock_guard<std::mutex> hold(pointsLock_);
    return points_[b.key].BorderNode(b, x, y);
}

uint32_t GraphManager::NodeAtOf(const BlockView& view, int32_t x, int32_t y) {
    const GraphBlockBytes b = GraphBlockBytes::Of(view);
    std::lock_guard<std::mutex> hold(pointsLock_);
    return points_[b.key].NodeAt(b, x, y);
}

int GraphManager::GetBorderTwins(uint32_t nodeId, uint32_t (&out)[4]) {
    ScopedCriticalSection hold(cache_->Lock());
    const auto known = twins_.find(nodeId);
    if (known != twins_.end()) {
        std::copy(known->second.ids, known->second.ids + known->second.count, out);
        return known->second.count;
    }
    GraphNode node;
    // Without either twin flag the answer is 0 and no block is searched. An unreadable node
    // answers 0 as well, and neither answer is remembered.
    if (GetNode(nodeId, node) != 0 || (node.flags & (kNodeBorderTwin | kNodeLevelTwin)) == 0) {
        return 0;
    }
    int found = 0;
    bool whole = true;
    for (uint32_t key : FindBlocksAtPoint(node.x, node.y, IsOverviewElement(nodeId))) {
        if (found == 4) break;
        if (key == (nodeId & kGraphKeyMask)) continue;
        BlockView view = cache_->GetBlock(key);
        if (view.Block() == nullptr) {
            // The twins found in other blocks are still returned, but the answer is not kept, so
            // the next call tries this block again.
            whole = false;
            continue;
        }
        const uint32_t twin = BorderNodeOf(view, node.x, node.y);
        if (twin != 0) out[found++] = twin;
    }
    if (whole) {
        Twins& kept = twins_[nodeId];
        kept.count = found;
        std::copy(out, out + found, kept.ids);
    }
    return found;
}

int64_t GraphManager::GetTwinInBlockOf(uint32_t nodeId, uint32_t otherId) {
    GraphNode node;
    const int read = GetNode(nodeId, node);
    if (read != 0) return read;
    if ((node.flags & (kNodeBorderTwin | kNodeLevelTwin)) == 0) return 0;
    // The list holds blocks of the node's own level, so an otherId on the other level gives 0, as
    // does one in the node's own block or one whose block does not hold the point.
    for (uint32_t key : FindBlocksAtPoint(node.x, node.y, IsOverviewElement(nodeId))) {
        if (key == (nodeId & kGraphKeyMask) || key != (otherId & kGraphKeyMask)) continue;
        BlockView view = cache_->GetBlock(key);
        if (view.Block() == nullptr) return kGraphNoBlock;
        return BorderNodeOf(view, node.x, node.y);
    }
    return 0;
}

DecodedBlockCache::Block* GraphManager::Decoded(uint32_t key, BlockView& view) {
    DecodedBlockCache::Block* decoded = decoded_.Find(key);
    // While the cache's change count stands where it did at the last check, the copy is returned
    // without a lookup. The view then stays empty, which DecodedRun provides for.
    if (decoded != nullptr && decoded->checkedAt == cache_->Changes()) return decoded;
    view = cache_->GetBlock(key);
    if (view.Block() == nullptr) return nullptr;
    // Current, or only the detail changed since and is back to what the copy
    // was decoded at.
    if (decoded != nullptr &&
        (decoded->version == view.Version() ||
         (decoded->content == view.Content() &&
          decoded->full == DecodedBlockCache::IsFullDetail(GraphBlockBytes::Of(view))))) {
        // Both stamps move on: the version so that DecodedRun and CurrentDecoded take the copy as
        // current, the change count so that the next call can use the short way above.
        decoded->version = view.Version();
        decoded->checkedAt = cache_->Changes();
        return decoded;
    }
    return decoded_.Decode(GraphBlockBytes::Of(view), view.Version(), view.Content(),
                           cache_->Changes());
}

const DecodedBlockCache::Unit* GraphManager::DecodedRun(uint32_t nodeId,
                                                        const DecodedBlockCache::Block*& block) {
    BlockView view;
    DecodedBlockCache::Block* decoded = Decoded(nodeId & kGraphKeyMask, view);
    block = decoded;
    if (decoded == nullptr) return nullptr;
    const uint32_t element = nodeId & 0xFFFF;
    if (const DecodedBlockCache::Unit* run = decoded->LinkedRun(element)) return run;
    if (!decoded->Pending(element)) return nullptr;
    // Nodes are added to the copy only from the bytes of its version.
    if (view.Block() == nullptr) view = cache_->GetBlock(nodeId & kGraphKeyMask);
    // Linking from bytes of a different version would mix two states of the block in one copy.
    if (view.Block() == nullptr || view.Version() != decoded->version) return nullptr;
    return decoded_.Link(*decoded, GraphBlockBytes::Of(view), element);
}

uint64_t GraphManager::DecodedBlocks() const {
    ScopedCriticalSection hold(cache_->Lock());
    return decoded_.Decodes();
}

size_t GraphManager::DecodedMemory() const {
    ScopedCriticalSection hold(cache_->Lock());
    return decoded_.MemoryUsed();
}

// The flag is set and cleared with this lock held, so a set flag seen here means that this very
// thread is inside a read and came here through a nested call. Requests from other threads wait at
// the lock instead.
size_t GraphManager::ReleaseDecoded(size_t wanted) {
    ScopedCriticalSection hold(cache_->Lock());
    return readingDecoded_ ? 0 : decoded_.Release(wanted);
}

void GraphManager::PrefetchNode(uint32_t nodeId, uint32_t run) {
    const Hold hold(*this);
    PrefetchNode(hold, nodeId, run);
}

void GraphManager::PrefetchNode(const Hold&, uint32_t nodeId, uint32_t run) {
    // The copy is not checked for being current: a stale one costs a wasted hint, as nothing read
    // here reaches an answer.
    const DecodedBlockCache::Block* decoded = decoded_.Find(nodeId & kGraphKeyMask);
    if (decoded != nullptr) {
        decoded->Prefetch(nodeId & 0xFFFF, run);
        return;
    }
    BlockView view = cache_->GetLoadedBlock(nodeId);
    if (view.Block() != nullptr) ::PrefetchNode(GraphBlockBytes::Of(view), nodeId & 0xFFFF);
}

uint64_t GraphManager::OverviewFlags(uint32_t graphId) {
    ScopedCriticalSection hold(cache_->Lock());
    BlockView overview = cache_->GetBlock((graphId & 0x1FF) << 22);
    if (overview.Block() == nullptr) return 0;
    if (overview.Flags() == nullptr || cache_->GetAvoidBlockades()) return ~uint64_t{0};
    return AnyEdgeFlags(overview.Flags(), overview.FlagBytes());
}

int64_t GraphManager::GetLevelTwin(uint32_t nodeId, int64_t target) {
    GraphNode node;
    const int read = GetNode(nodeId, node);
    if (read != 0) return read;
    if ((node.flags & (kNodeBorderTwin | kNodeLevelTwin)) == 0) return 0;
    // The mask keeps the graph id and clears block number and element: 0x01430007 gives
    // 0x01400000, the overview block of graph 5.
    BlockView overview = cache_->GetBlock(nodeId & 0x7FC00000);
    if (overview.Block() == nullptr) return 0;
    if (!IsOverviewElement(nodeId)) {
        return NodeAtOf(overview, node.x, node.y);
    }
    if (target == 0) {
        BlockView detail =
            cache_->GetBlock((nodeId & 0x7FC00000) | uint32_t{node.detailBlock} << 16);
        if (detail.Block() == nullptr) return kGraphNoBlock;
        return BorderNodeOf(detail, node.x, node.y);
    }
    for (uint32_t key : FindBlocksAtPoint(node.x, node.y, false)) {
        if (key == (nodeId & kGraphKeyMask)) continue;
        // The target is 64 bits wide so that -1 stays apart from every 32-bit id. The first block
        // that passes here decides the answer.
        if (target != -1 && key != (static_cast<uint32_t>(target) & kGraphKeyMask)) continue;
        BlockView view = cache_->GetBlock(key);
        if (view.Block() == nullptr) return kGraphNoBlock;
        return BorderNodeOf(view, node.x, node.y);
    }
    return 0;
}

int GraphManager::SetDetailBlocks(const uint32_t* keys, int count) {
    return cache_->SetFullDetailBlocks(keys, keys == nullptr ? 0 : count);
}

int GraphManager::ClearDetailBlocks() {
    const uint32_t none = 0;
    return cache_->SetFullDetailBlocks(&none, 1);
}

// Changes go straight to the cache in list order, so for an edge listed twice the later entry has
// the last word. No decoded copy is patched here; Decoded checks the change count and versions
// before it uses one again.
void GraphManager::ApplyClosures(const std::vector<ClosureChange>& changes) {
    for (const ClosureChange& c : changes) {
        if (c.remove) {
            cache_->UnblockEdge(c.edgeId, 1);
        } else {
            cache_->BlockEdge(c.edgeId, 1);
        }
    }
}

// A copy already behind its block must not be patched, as the new stamp would hide the changes it
// missed. GetLoadedBlock is used so that the check itself loads nothing.
DecodedBlockCache::Block* GraphManager::CurrentDecoded(uint32_t edgeId) {
    DecodedBlockCache::Block* decoded = decoded_.Find(edgeId & kGraphKeyMask);
    if (decoded == nullptr) return nullptr;
    BlockView view = cache_->GetLoadedBlock(edgeId);
    return view.Block() != nullptr && view.Version() == decoded->version ? decoded : nullptr;
}

void GraphManager::PatchDecoded(DecodedBlockCache::Block& decoded, uint32_t edgeId) {
    BlockView view = cache_->GetLoadedBlock(edgeId);
    if (view.Block() == nullptr) return;
    GraphEdge e;
    // Unread, the copy stays behind the block's version: decoded anew.
    if (ReadEdge(GraphBlockBytes::Of(view), edgeId & 0xFFFF, e) != 0) return;
    // The edge can stand in the runs of both its ends. An end in another block has no run in this
    // copy, and an end marked 0 or kUndecodable has no run to patch.
    for (const uint32_t node : {e.first, e.second}) {
        const uint32_t element = node & 0xFFFF;
        if ((node & kGraphKeyMask) != (edgeId & kGraphKeyMask) || element >= decoded.at.size() ||
            decoded.at[element] == 0 || decoded.at[element] == DecodedBlockCache::Block::kUndecodable) {
            continue;
        }
        DecodedBlockCache::Unit* run = &decoded.units[decoded.at[element]];
        for (int i = 1; i <= run->head.count; ++i) {
            if (run[i].arc.id == edgeId) run[i].arc.classMask = e.classMask;
        }
    }
    // Stamped after the arcs are patched, so the copy passes as current and nodes still pending
    // can be linked from the changed bytes.
    decoded.version = view.Version();
    decoded.content = view.Content();
    decoded.checkedAt = cache_->Changes();
}

int GraphManager::ChangeClosure(uint32_t edgeId, int kind, bool close) {
    ScopedCriticalSection hold(cache_->Lock());
    // Asked before the closure, because the closure can change the block's version and a copy that
    // was current would then look old.
    DecodedBlockCache::Block* decoded = CurrentDecoded(edgeId);
    const int result =
        close ? cache_->BlockEdge(edgeId, kind) : cache_->UnblockEdge(edgeId, kind);
    if (decoded != nullptr) PatchDecoded(*decoded, edgeId);
    return result;
}

int GraphManager::BlockEdge(uint32_t edgeId, int kind) { return ChangeClosure(edgeId, kind, true); }

int GraphManager::UnblockEdge(uint32_t edgeId, int kind) {
    return ChangeClosure(edgeId, kind, false);
}

int GraphManager::UnblockAll(int kind) {
    ScopedCriticalSection hold(cache_->Lock());
    std::vector<std::pair<uint32_t, DecodedBlockCache::Block*>> current;
    // Edges and copies are collected first: after the call the cache may no longer list these
    // edges, and copies that were current could fail the version check.
    for (const uint32_t id : cache_->ClosedEdges(kind)) current.push_back({id, CurrentDecoded(id)});
    const int result = cache_->UnblockAll(kind);
    // Two edges in one block share a copy. The first patch stamps it current while the second edge
    // is still old, but the lock is held until both are done, so no query sees that state.
    for (const auto& [id, decoded] : current) {
        if (decoded != nullptr) PatchDecoded(*decoded, id);
    }
    return result;
}
