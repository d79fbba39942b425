/*
 * Decodes graph blocks node by node, on demand, and keeps them within a byte budget. Decode only
 * sets up an empty block; Link then places the wanted node and its neighbours in the same block,
 * and Copy turns the stored run back into graph edges. A run is one head unit followed by one arc
 * unit for each edge, and runs are named by their index in units. used_ has to equal the sum of
 * Bytes() over all blocks, so whatever grows or drops a block must adjust it.
 */
#include "routing/DecodedBlockCache.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/ByteOrder.h"
#include "routing/GraphBlockCache.h"

namespace {

// The node elements the block's bytes hold: its first part's, and its
// second part's when present.
uint32_t NodeElements(const GraphBlockBytes& b) {
    if (b.data == nullptr || b.size < kGraphBlockHeaderBytes) return 0;
    // Summed in 64 bits so that two large counts can't wrap, then capped at 0xFFFF because an
    // element is the low 16 bits of a node id.
    uint64_t n = ReadLe32(b.data + 52);
    if ((ReadLe32(b.data) & GraphBlockCache::kSecondPartBit) != 0) n += ReadLe32(b.data + 72);
    return n > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(n);
}

}  // namespace

bool DecodedBlockCache::IsFullDetail(const GraphBlockBytes& b) {
    return b.data != nullptr && b.size >= kGraphBlockHeaderBytes &&
           (ReadLe32(b.data) & GraphBlockCache::kFullDetailBit) != 0;
}

size_t DecodedBlockCache::Block::Bytes() const {
    // The units are reserved for the whole block but filled only as far as
    // the nodes decoded: the pages beyond were never touched.
    return sizeof(Block) + at.capacity() * sizeof(uint32_t) + units.size() * sizeof(Unit) +
           masks.capacity() * sizeof(ArcFlagMasks) + maskOfCombination.capacity() * sizeof(uint16_t);
}

// run must point to a head in this block's units, since the arcs are read right behind it and
// their mask numbers index this block's masks. Entries of out and far from count on are left as
// they were, while the unused edge ids of node are set to 0.
int DecodedBlockCache::Block::Copy(const Unit* run, GraphEdge (&out)[kGraphMaxNodeEdges],
                                   GraphNode* node, GraphFarNode* far) const {
    const Head& head = run->head;
    const int count = head.count;
    if (node != nullptr) {
        node->flags = head.flags;
        node->x = head.x;
        node->y = head.y;
        node->detailBlock = head.detailBlock;
        node->edgeCount = count;
        for (int i = 0; i < count; ++i) node->edges[i] = run[1 + i].arc.id;
        for (int i = count; i < kGraphMaxNodeEdges; ++i) node->edges[i] = 0;
    }
    for (int i = 0; i < count; ++i) {
        const Arc& a = run[1 + i].arc;
        out[i] = EdgeOf(a);
        if (far != nullptr) far[i] = {a.farRun, a.farX, a.farY};
    }
    return count;
}

GraphEdge DecodedBlockCache::Block::EdgeOf(const Arc& a) const {
    GraphEdge e;
    e.flags = a.flags;
    e.classMask = a.classMask;
    e.first = a.first;
    e.second = a.second;
    e.length = a.length;
    e.speed = a.speed;
    e.kind = a.kind;
    e.masks = masks[a.masks];
    e.id = a.id;
    return e;
}

// Both numbers are checked first, so a stale or unknown run only costs the hint; run 0 means that
// none is known.
void DecodedBlockCache::Block::Prefetch(uint32_t element, uint32_t run) const {
    if (element >= at.size()) return;
    __builtin_prefetch(&at[element]);
    if (run == 0 || run >= units.size()) return;
    const char* units = reinterpret_cast<const char*>(&this->units[run]);
    __builtin_prefetch(units);
    __builtin_prefetch(units + 64);
}

bool DecodedBlockCache::Block::MaskOf(const GraphBlockBytes& b, uint32_t edge, bool reversed,
                                      uint16_t& out) {
    // Edges of one combination share their masks: the table is read once
    // for each combination and direction.
    uint32_t combination = 0;
    if (b.flags != nullptr && !ReadEdgeCombination(b.flags, b.flagSize, edge, combination))
        return false;
    // Two slots for each combination: number 3 uses slot 6 as stored and slot 7 reversed. A block
    // without flags uses slot 0 throughout.
    const size_t k = b.flags == nullptr ? 0 : 2 * size_t{combination} + (reversed ? 1 : 0);
    if (k < maskOfCombination.size() && maskOfCombination[k] != 0) {
        // Slots hold the mask's index plus one, so that 0 can mean not read yet.
        out = static_cast<uint16_t>(maskOfCombination[k] - 1);
        return true;
    }
    ArcFlagMasks m;
    // The limit keeps index plus one within 16 bits: the last mask accepted has index 65534 and is
    // stored as 65535.
    if (masks.size() >= 0xFFFF || ReadEdgeMasks(b, edge, m) != 0) return false;
    // The arc is stored as seen from its node, so the masks of a turned edge have to trade places
    // too.
    if (reversed) std::swap(m.forward, m.backward);
    if (k >= maskOfCombination.size()) maskOfCombination.resize(k + 1, 0);
    masks.push_back(m);
    maskOfCombination[k] = static_cast<uint16_t>(masks.size());
    out = static_cast<uint16_t>(masks.size() - 1);
    return true;
}

// Gives the index of the node's run, decoding it at the first call. The element must lie within
// at; callers check that.
uint32_t DecodedBlockCache::Block::Place(const GraphBlockBytes& b, uint32_t element) {
    if (at[element] != 0) return at[element];
    // Marked as failed before anything is read, so each early return leaves the mark and a bad
    // node is not tried again.
    at[element] = kUndecodable;
    const uint32_t nodeId = b.key | element;
    GraphNode record;
    if (ReadNode(b, element, record) != 0) return kUndecodable;
    const auto start = static_cast<uint32_t>(units.size());
    units.resize(units.size() + 1 + size_t(record.edgeCount));
    for (int i = 0; i < record.edgeCount; ++i) {
        const uint32_t id = record.edges[i];
        GraphEdge e;
        uint16_t mask = 0;
        // The order matters: e.first is known only once ReadEdge has succeeded. The last tests
        // make sure that the narrower arc fields lose no bits, and an edge kept in another block
        // makes the whole node undecodable here.
        const bool whole = (id & kGraphKeyMask) == b.key && ReadEdge(b, id & 0xFFFF, e) == 0 &&
                           MaskOf(b, id & 0xFFFF, e.first != nodeId, mask) &&
                           e.flags <= 0xFFFF && e.speed <= 0xFFFF && e.kind <= 0xFF;
        if (!whole) {
            // Drops the half-filled run, so units again ends where the next run will start.
            units.resize(start);
            return kUndecodable;
        }
        // Arcs always leave their node, which puts the far end in second, where Link looks for it.
        if (e.first != nodeId) e.Reverse();
        Arc& arc = units[start + 1 + uint32_t(i)].arc;
        arc.id = id;
        arc.first = e.first;
        arc.second = e.second;
        arc.length = e.length;
        arc.classMask = e.classMask;
        arc.flags = static_cast<uint16_t>(e.flags);
        arc.speed = static_cast<uint16_t>(e.speed);
        arc.kind = static_cast<uint8_t>(e.kind);
        arc.masks = mask;
    }
    units[start].head = {record.x, record.y, record.flags, record.detailBlock,
                         static_cast<uint8_t>(record.edgeCount), false};
    // Entered only now that the run is complete.
    at[element] = start;
    return start;
}

DecodedBlockCache::Block* DecodedBlockCache::Decode(const GraphBlockBytes& b, uint64_t version,
                                                    uint64_t content, uint64_t changes) {
    // An older copy under the same key goes first, so its bytes leave used_ before the new ones
    // are added.
    Forget(b.key);
    ++decodes_;
    auto block = std::make_unique<Block>();
    block->key = b.key;
    block->version = version;
    block->content = content;
    block->full = IsFullDetail(b);
    block->checkedAt = changes;
    const uint32_t count = NodeElements(b);
    // One slot more than there are nodes, since elements count from 1: ten nodes need slots 0 to
    // 10.
    block->at.assign(size_t{count} + 1, 0);
    // A node and its edges take about four units: room for the whole block,
    // so that the units never move as nodes are added.
    block->units.reserve(size_t{count} * 4 + 1);
    block->units.push_back(Unit{});  // at 0 names no run
    // Measured while the block is still outside blocks_, so making room can't evict it. Once
    // nothing is left to evict, it is kept even if it exceeds the budget alone.
    const size_t bytes = block->Bytes();
    while (used_ + bytes > budget_ && !blocks_.empty()) ForgetOldest();
    used_ += bytes;
    block->used = ++clock_;
    // The plain pointers stay good after the move below, because moving a unique_ptr does not move
    // the block it owns.
    last_ = block.get();
    byNumber_[NumberOf(b.key)] = last_;
    blocks_[b.key] = std::move(block);
    return last_;
}

const DecodedBlockCache::Unit* DecodedBlockCache::Link(Block& block, const GraphBlockBytes& b,
                                                       uint32_t element) {
    if (element >= block.at.size()) return nullptr;
    // Taken before Place, because even a node that fails to decode may have added masks.
    const size_t before = block.Bytes();
    const uint32_t start = block.Place(b, element);
    if (start != Block::kUndecodable && !block.units[start].head.linked) {
        // Placing the far nodes grows the units: the run is found by its
        // index again after each.
        const int count = block.units[start].head.count;
        const auto nodes = static_cast<uint32_t>(block.at.size() - 1);
        for (int i = 1; i <= count; ++i) {
            const uint32_t far = block.units[start + uint32_t(i)].arc.second;
            const uint32_t e = far & 0xFFFF;
            // Only far nodes of this block can be linked, as a run index means nothing in another
            // one.
            if ((far & kGraphKeyMask) != b.key || e == 0 || e > nodes) continue;
            const uint32_t run = block.Place(b, e);
            if (run == Block::kUndecodable) continue;
            Arc& arc = block.units[start + uint32_t(i)].arc;
            arc.farRun = run;
            arc.farX = block.units[run].head.x;
            arc.farY = block.units[run].head.y;
        }
        // Set even if some far nodes could not be placed, so the loop runs once for each node.
        block.units[start].head.linked = true;
    }
    used_ += block.Bytes() - before;
    while (used_ > budget_ && blocks_.size() > 1) ForgetOldest(block.key);
    // The address is taken last, after the units have grown; the eviction above spares this block.
    return start == Block::kUndecodable ? nullptr : &block.units[start];
}

// Scans all blocks for the lowest use stamp, passing over keep; does nothing if no other block is
// there.
void DecodedBlockCache::ForgetOldest(uint32_t keep) {
    auto oldest = blocks_.end();
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
        if (it->first == keep) continue;
        if (oldest == blocks_.end() || it->second->used < oldest->second->used) oldest = it;
    }
    if (oldest != blocks_.end()) Forget(oldest->first);
}

// Whole blocks go, so the result may exceed the request: 100 wanted with an oldest block of 300
// frees 300. It falls short only when the cache runs empty.
size_t DecodedBlockCache::Release(size_t wanted) {
    const size_t before = used_;
    while (before - used_ < wanted && !blocks_.empty()) ForgetOldest();
    return before - used_;
}

void DecodedBlockCache::Forget(uint32_t key) {
    const auto it = blocks_.find(key);
    if (it == blocks_.end()) return;
    // Size and pointers are settled while the block still exists, since erase destroys it.
    used_ -= it->second->Bytes();
    if (last_ == it->second.get()) last_ = nullptr;
    // The slot is cleared only if it still names this block; another key with the same number may
    // have taken it over.
    if (byNumber_[NumberOf(key)] == it->second.get()) byNumber_[NumberOf(key)] = nullptr;
    blocks_.erase(it);
}

void DecodedBlockCache::Clear() {
    blocks_.clear();
    used_ = 0;
    last_ = nullptr;
    std::fill(std::begin(byNumber_), std::end(byNumber_), nullptr);
}
