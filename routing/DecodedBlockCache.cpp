#include "routing/DecodedBlockCache.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_map>

#include "base/ByteOrder.h"
#include "platform/memory.h"
#include "routing/GraphBlockCache.h"

namespace {

// The node elements the block's bytes hold: its first part's, and its
// second part's when present.
uint32_t NodeElements(const GraphBlockBytes& b) {
    if (b.data == nullptr || b.size < kGraphBlockHeaderBytes) return 0;
    uint64_t n = ReadLe32(b.data + 52);
    if ((ReadLe32(b.data) & GraphBlockCache::kSecondPartBit) != 0) n += ReadLe32(b.data + 72);
    return n > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(n);
}

// The four mask words of an edge, hashed for the block's table of distinct
// masks: a block has many edges and few distinct masks, and an ordered map
// walked for every edge cost a third of a decode.
struct MaskWordsHash {
    size_t operator()(const std::array<uint32_t, 4>& w) const {
        uint64_t h = 0x9E3779B97F4A7C15u;
        for (const uint32_t v : w) h = (h ^ v) * 0x100000001B3u;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

}  // namespace

bool DecodedBlockCache::IsFullDetail(const GraphBlockBytes& b) {
    return b.data != nullptr && b.size >= kGraphBlockHeaderBytes &&
           (ReadLe32(b.data) & GraphBlockCache::kFullDetailBit) != 0;
}

size_t DecodedBlockCache::Block::Bytes() const {
    return sizeof(Block) + at.capacity() * sizeof(uint32_t) + units.capacity() * sizeof(Unit) +
           masks.capacity() * sizeof(ArcFlagMasks);
}

int DecodedBlockCache::Block::Copy(uint32_t nodeId, GraphEdge (&out)[kGraphMaxNodeEdges],
                                   GraphNode* node, GraphFarNode* far) const {
    const uint32_t element = nodeId & 0xFFFF;
    if (element >= at.size() || at[element] == 0) return -1;
    const Unit* run = &units[at[element]];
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

void DecodedBlockCache::Block::Prefetch(uint32_t element, uint32_t run) const {
    if (element >= at.size()) return;
    __builtin_prefetch(&at[element]);
    if (run == 0 || run >= units.size()) return;
    const char* units = reinterpret_cast<const char*>(&this->units[run]);
    __builtin_prefetch(units);
    __builtin_prefetch(units + 64);
}

DecodedBlockCache::Block* DecodedBlockCache::Decode(const GraphBlockBytes& b, uint64_t version,
                                                    uint64_t content, uint64_t changes) {
    Forget(b.key);
    ++decodes_;
    auto block = std::make_unique<Block>();
    block->key = b.key;
    block->version = version;
    block->content = content;
    block->full = IsFullDetail(b);
    block->checkedAt = changes;
    const uint32_t count = NodeElements(b);
    block->at.assign(size_t{count} + 1, 0);
    // A node and its edges take about four units; a large spare is given
    // back below.
    block->units.reserve(size_t{count} * 4 + 1);
    // Filled unit by unit, a large block's fresh pages would each fault on
    // their own: a fifth of a route command's first decode.
    VmPrefaultWithin(block->units.data(), block->units.capacity() * sizeof(Unit));
    block->units.push_back(Unit{});  // at 0 names no run
    std::unordered_map<std::array<uint32_t, 4>, uint16_t, MaskWordsHash> maskIndex;
    for (uint32_t element = 1; element <= count; ++element) {
        const uint32_t nodeId = b.key | element;
        GraphNode record;
        if (ReadNode(b, element, record) != 0) continue;
        GraphEdge edges[kGraphMaxNodeEdges];
        uint16_t maskOf[kGraphMaxNodeEdges] = {};
        bool whole = true;
        for (int i = 0; i < record.edgeCount && whole; ++i) {
            const uint32_t id = record.edges[i];
            GraphEdge& e = edges[i];
            whole = (id & kGraphKeyMask) == b.key && ReadEdge(b, id & 0xFFFF, e) == 0 &&
                    ReadEdgeMasks(b, id & 0xFFFF, e.masks) == 0;
            whole = whole && e.flags <= 0xFFFF && e.speed <= 0xFFFF && e.kind <= 0xFF;
            if (!whole) break;
            e.id = id;
            if (e.first != nodeId) e.ReverseWithMasks();
            const std::array<uint32_t, 4> words = {e.masks.forward[0], e.masks.forward[1],
                                                   e.masks.backward[0], e.masks.backward[1]};
            const auto [it, fresh] =
                maskIndex.emplace(words, static_cast<uint16_t>(block->masks.size()));
            if (fresh) {
                if (block->masks.size() > 0xFFFF) return nullptr;
                block->masks.push_back(e.masks);
            }
            maskOf[i] = it->second;
        }
        if (!whole) continue;
        block->at[element] = static_cast<uint32_t>(block->units.size());
        Unit head{};
        head.head = {record.x, record.y, record.flags, record.detailBlock,
                     static_cast<uint8_t>(record.edgeCount)};
        block->units.push_back(head);
        for (int i = 0; i < record.edgeCount; ++i) {
            const GraphEdge& e = edges[i];
            Unit arc{};
            arc.arc = {e.id,
                       e.first,
                       e.second,
                       e.length,
                       e.classMask,
                       static_cast<uint16_t>(e.flags),
                       static_cast<uint16_t>(e.speed),
                       static_cast<uint8_t>(e.kind),
                       maskOf[i],
                       0,
                       0,
                       0};
            block->units.push_back(arc);
        }
    }
    // Where each edge's far node's run starts, now that all are placed.
    for (uint32_t element = 1; element <= count; ++element) {
        if (block->at[element] == 0) continue;
        Unit* run = &block->units[block->at[element]];
        for (int i = 1; i <= run->head.count; ++i) {
            const uint32_t far = run[i].arc.second;
            const uint32_t e = far & 0xFFFF;
            if ((far & kGraphKeyMask) != b.key || e > count || block->at[e] == 0) continue;
            Arc& arc = run[i].arc;
            arc.farRun = block->at[e];
            arc.farX = block->units[arc.farRun].head.x;
            arc.farY = block->units[arc.farRun].head.y;
        }
    }
    // The spare is given back only when it is large: giving it back copies
    // every unit into fresh memory, which cost as much as the decode itself
    // on a calculation's first blocks.
    if (block->units.capacity() - block->units.size() > block->units.size() / 2)
        block->units.shrink_to_fit();
    block->masks.shrink_to_fit();
    const size_t bytes = block->Bytes();
    if (bytes > budget_) return nullptr;
    while (used_ + bytes > budget_ && !blocks_.empty()) ForgetOldest();
    used_ += bytes;
    block->used = ++clock_;
    last_ = block.get();
    byNumber_[NumberOf(b.key)] = last_;
    blocks_[b.key] = std::move(block);
    return last_;
}

void DecodedBlockCache::ForgetOldest() {
    auto oldest = blocks_.begin();
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
        if (it->second->used < oldest->second->used) oldest = it;
    }
    Forget(oldest->first);
}

size_t DecodedBlockCache::Release(size_t wanted) {
    const size_t before = used_;
    while (before - used_ < wanted && !blocks_.empty()) ForgetOldest();
    return before - used_;
}

void DecodedBlockCache::Forget(uint32_t key) {
    const auto it = blocks_.find(key);
    if (it == blocks_.end()) return;
    used_ -= it->second->Bytes();
    if (last_ == it->second.get()) last_ = nullptr;
    if (byNumber_[NumberOf(key)] == it->second.get()) byNumber_[NumberOf(key)] = nullptr;
    blocks_.erase(it);
}

void DecodedBlockCache::Clear() {
    blocks_.clear();
    used_ = 0;
    last_ = nullptr;
    std::fill(std::begin(byNumber_), std::end(byNumber_), nullptr);
}
