/*
 * Turns element numbers of one packed graph block into decoded nodes, edges, border matches and
 * restrictions, and writes edge records back in place. Locating comes first: the element number,
 * the header size and the resulting offset are checked before a record is decoded. Readers take
 * the bare 16-bit number, while the ids they hand out have the block key ORed in. The second-part
 * state bit decides whether higher-numbered records can be located, the full-detail bit whether
 * such edges and border nodes are handed out. Only BlockPointIndex keeps state between calls, in
 * tables filled on demand.
 */
#include "routing/GraphRecords.h"

#include <utility>

#include "base/ByteOrder.h"
#include "routing/GraphBlockCache.h"
#include "routing/GraphCodes.h"

namespace {

constexpr uint32_t kStateBit0 = 0x1;

// Compares by subtraction because offset + count could wrap for large file values; the first test
// keeps size - offset from going below zero.
bool Inside(uint64_t offset, uint64_t count, size_t size) {
    return offset <= size && count <= size - offset;
}

uint32_t Word(const GraphBlockBytes& b, size_t at) { return ReadLe32(b.data + at); }

uint32_t Be16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }

uint32_t Le24(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16); }

// Moves bit 23 up to the sign bit and shifts back, so 0xFFFFFF becomes -1. Whatever was in the top
// byte is dropped, which FindBorderNode relies on to cut wider coordinates.
int32_t SignExtend24(uint32_t v) { return static_cast<int32_t>(v << 8) >> 8; }

bool HasSecondPart(const GraphBlockBytes& b) {
    return (Word(b, 0) & GraphBlockCache::kSecondPartBit) != 0;
}

// The offset of edge record `element`, or an error.
int LocateEdge(const GraphBlockBytes& b, uint32_t element, uint64_t& at) {
    if (element == 0 || element > 0xFFFF) return kGraphBadElement;
    if (b.data == nullptr || b.size < kGraphBlockHeaderBytes) return kGraphDamaged;
    const uint32_t n1e = Word(b, 44);
    // Numbering runs on from the first part into the second. With n1e = 100, element 103 is the
    // third second-part edge, 16 bytes after the offset in word 68.
    if (element <= n1e) {
        at = Word(b, 48) + 8 * uint64_t{element - 1};
    } else {
        if (!HasSecondPart(b)) return kGraphPartMissing;
        at = Word(b, 68) + 8 * uint64_t{element - n1e - 1};
    }
    return Inside(at, 8, b.size) ? 0 : kGraphDamaged;
}

// The offset of node record `element` (its first eight bytes inside the
// block), or an error. The record itself is not read.
int NodeRecordAt(const GraphBlockBytes& b, uint32_t element, uint64_t& at) {
    if (element == 0 || element > 0xFFFF) return kGraphBadElement;
    if (b.data == nullptr || b.size < kGraphBlockHeaderBytes) return kGraphDamaged;
    const uint32_t n1n = Word(b, 52);
    uint32_t local = element;
    size_t groupsAt = 56;
    size_t baseAt = 60;
    if (element > n1n) {
        if (!HasSecondPart(b)) return kGraphPartMissing;
        local = element - n1n;
        groupsAt = 76;
        baseAt = 80;
    }
    // A group is 16 bytes: a 3-byte base followed by 13 one-byte deltas. Local number 15 therefore
    // falls in the second group (14 / 13 = 1) and uses its second delta (14 % 13 = 1).
    const uint64_t group = Word(b, groupsAt) + 16 * uint64_t{(local - 1) / 13};
    if (!Inside(group, 16, b.size)) return kGraphDamaged;
    const uint32_t base = Le24(b.data + group);
    const uint8_t delta = b.data[group + 3 + (local - 1) % 13];
    // Base plus delta counts 2-byte units from the record base: base 1000 and delta 20 give byte
    // offset 2040.
    at = Word(b, baseAt) + 2 * (uint64_t{base} + delta);
    return Inside(at, 8, b.size) ? 0 : kGraphDamaged;
}

// The offset of node record `element` and its edge count, or an error.
int LocateNode(const GraphBlockBytes& b, uint32_t element, uint64_t& at, int& edges) {
    const int located = NodeRecordAt(b, element, at);
    if (located != 0) return located;
    // The low nibble holds the count less one, so the result is 1 to 16 and cannot exceed
    // kGraphMaxNodeEdges. The full record length is known only now, hence the second bounds check.
    edges = (b.data[at] & 0xF) + 1;
    return Inside(at, 8 + 2 * uint64_t(edges), b.size) ? 0 : kGraphDamaged;
}

void DecodeCoordinates(const GraphBlockBytes& b, const uint8_t* p, int32_t& x, int32_t& y) {
    const uint32_t rawX = Le24(p + 1);
    const uint32_t rawY = Le24(p + 4);
    if (b.variant == 1) {
        x = SignExtend24(rawX);
        y = SignExtend24(rawY);
    } else {
        // Outside variant 1 the sign sits apart from the 24 value bits, in the top two bits of
        // byte 7, giving 25-bit coordinates. Raw 0xFFFFFF is -1 with the bit set and 16777215
        // without it.
        x = static_cast<int32_t>(rawX | ((p[7] & 0x40) != 0 ? 0xFF000000u : 0));
        y = static_cast<int32_t>(rawY | ((p[7] & 0x80) != 0 ? 0xFF000000u : 0));
    }
}

// Nodes present at the block's detail level.
uint32_t PresentNodes(const GraphBlockBytes& b) {
    // Follows the full-detail bit, unlike NodeCount, which follows the second-part bit. The cap
    // matches the 16-bit element numbers.
    uint64_t n = Word(b, 52);
    if ((Word(b, 0) & GraphBlockCache::kFullDetailBit) != 0) n += Word(b, 72);
    return n > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(n);
}

}  // namespace

GraphBlockBytes GraphBlockBytes::Of(const BlockView& view) {
    GraphBlockBytes b;
    b.data = view.Block();
    b.size = view.BlockBytes();
    // The mask clears the low 16 bits, so that element numbers can be ORed into the key without
    // mixing.
    b.key = view.Key() & kGraphKeyMask;
    b.variant = view.Variant();
    b.flags = view.Flags();
    b.flagSize = view.FlagBytes();
    return b;
}

void GraphEdge::Reverse() {
    std::swap(first, second);
    // A two-way edge has neither bit and stays unmarked. Testing kEdgeReversed as well lets a
    // second call undo the first.
    if ((flags & (kEdgeReversed | kEdgeOneWay)) != 0) flags ^= kEdgeReversed;
}

void GraphEdge::ReverseWithMasks() {
    Reverse();
    std::swap(masks.forward, masks.backward);
}

// Fields straddle bytes 5 and 6. With p[5] = 0x31 and p[6] = 0x80 the length code gets 0x300 as
// its upper bits, and the flags are 1 << 2 | 2 = 6. Bit 0 of p[6] is the top bit of the speed in
// both codecs.
RawEdgeRecord DecodeEdgeRecord(const uint8_t* p, bool overview) {
    RawEdgeRecord e;
    e.first = static_cast<uint16_t>(Be16(p));
    e.second = static_cast<uint16_t>(Be16(p + 2));
    e.lengthCode = static_cast<uint16_t>(p[4] | (p[5] >> 4) << 8);
    e.flags = static_cast<uint8_t>((p[5] & 0xF) << 2 | p[6] >> 6);
    e.classCode = static_cast<uint8_t>((p[6] >> 1) & 0x1F);
    if (overview) {
        const uint32_t v = (p[6] & 1u) << 7 | p[7] >> 1;
        e.speed = v + 1;
        e.kind = p[7] & 1;
    } else {
        const uint32_t s = (p[6] & 1u) << 5 | p[7] >> 3;
        // Detailed speeds are stored in steps of five, so 12 means 60. A stored 0 is read as 1,
        // which keeps the decoded speed above zero.
        e.speed = s == 0 ? 1 : 5 * s;
        e.kind = p[7] & 7;
    }
    return e;
}

void EncodeEdgeRecord(const RawEdgeRecord& e, bool overview, uint8_t* p) {
    p[0] = static_cast<uint8_t>(e.first >> 8);
    p[1] = static_cast<uint8_t>(e.first);
    p[2] = static_cast<uint8_t>(e.second >> 8);
    p[3] = static_cast<uint8_t>(e.second);
    p[4] = static_cast<uint8_t>(e.lengthCode);
    p[5] = static_cast<uint8_t>(((e.lengthCode >> 8) & 0xF) << 4 | ((e.flags >> 2) & 0xF));
    // Shifting the flags by six in total puts their low two bits at the top of byte 6; the higher
    // ones, already in p[5], fall away in the final cast. Bit 0 stays free for the speed.
    uint32_t byte6 = ((e.classCode & 0x1Fu) | uint32_t{e.flags} << 5) << 1;
    if (overview) {
        // Stored as speed less one, held to 0..255: speeds above 256 are written as 256, and 0
        // reads back as 1.
        const uint32_t v = e.speed == 0 ? 0 : (e.speed - 1 > 255 ? 255 : e.speed - 1);
        byte6 |= v >> 7;
        p[7] = static_cast<uint8_t>(v << 1 | (e.kind == 1 ? 1 : 0));
    } else {
        // Division rounds down to a step of five, so 63 is written as 12 and reads back as 60.
        // Speed 1 is written as 0, which decodes to 1 again.
        const uint32_t s = (e.speed / 5) & 0x3F;
        byte6 |= s >> 5;
        p[7] = static_cast<uint8_t>((e.kind & 7) | s << 3);
    }
    p[6] = static_cast<uint8_t>(byte6);
}

// Bit 0x800 selects a table word by the low 11 bits; otherwise the code is a small value scaled by
// a power of four. Code 0x605 in the overview block is 5 << 6 = 320 metres, and in a detailed
// block 517 << 2 = 2068. Only the table form touches the block's bytes.
bool DecodeEdgeLength(const GraphBlockBytes& b, uint16_t code, uint32_t& metres) {
    if ((code & 0x800) != 0) {
        if (b.data == nullptr || b.size < kGraphBlockHeaderBytes) return false;
        const uint64_t at = Word(b, 40) + 4 * uint64_t{code & 0x7FFu};
        if (!Inside(at, 4, b.size)) return false;
        metres = ReadLe32(b.data + at);
    } else if (b.IsOverview()) {
        metres = (code & 0x1FFu) << (2 * ((code >> 9) & 3));
    } else {
        metres = (code & 0x3FFu) << (2 * ((code >> 10) & 1));
    }
    return true;
}

int ReadEdgeRaw(const GraphBlockBytes& b, uint32_t element, RawEdgeRecord& out) {
    uint64_t at = 0;
    const int located = LocateEdge(b, element, at);
    if (located != 0) return located;
    out = DecodeEdgeRecord(b.data + at, b.IsOverview());
    return 0;
}

// `block` must be the writable start of the same bytes as `b.data`: the offset is found and
// checked through `b`, then applied to `block`. Nothing is written when locating fails.
int WriteEdgeRaw(uint8_t* block, const GraphBlockBytes& b, uint32_t element,
                 const RawEdgeRecord& edge) {
    uint64_t at = 0;
    const int located = LocateEdge(b, element, at);
    if (located != 0) return located;
    EncodeEdgeRecord(edge, b.IsOverview(), block + at);
    return 0;
}

int ReadEdge(const GraphBlockBytes& b, uint32_t element, GraphEdge& out) {
    RawEdgeRecord raw;
    const int read = ReadEdgeRaw(b, element, raw);
    if (read != 0) return read;
    uint32_t length = 0;
    if (!DecodeEdgeLength(b, raw.lengthCode, length)) return kGraphDamaged;
    // The header words can be read without another check because ReadEdgeRaw succeeds only when
    // the whole header is present.
    const uint64_t maskAt = Word(b, 16) + 4 * uint64_t{raw.classCode};
    if (!Inside(maskAt, 4, b.size)) return kGraphDamaged;
    // Nothing fails from here on. The fields are stored one by one (masks
    // and id stay as they were): a whole edge built aside and copied over
    // would be read back in wide loads from its narrow stores, which costs
    // the search more than the decoding.
    uint32_t flags = raw.flags;
    if (element <= Word(b, 44)) flags |= kEdgeFirstPart;
    if ((Word(b, 0) & kStateBit0) != 0) flags |= kEdgeBlockBit0;
    if (raw.first == 0 || raw.second == 0) flags |= kEdgeMissingNode;
    out.flags = flags;
    out.classMask = ReadLe32(b.data + maskAt);
    // A missing node stays 0 instead of becoming the bare block key, so callers can test the id
    // against 0.
    out.first = raw.first == 0 ? 0 : (raw.first | b.key);
    out.second = raw.second == 0 ? 0 : (raw.second | b.key);
    out.length = length;
    out.speed = raw.speed;
    out.kind = raw.kind;
    return 0;
}

int ReadEdgeMasks(const GraphBlockBytes& b, uint32_t element, ArcFlagMasks& out) {
    // Without a flag block the element number is not checked at all, and even 0 is answered with
    // success.
    if (b.flags == nullptr) {
        out.forward[0] = out.forward[1] = out.backward[0] = out.backward[1] = 0xFFFFFFFF;
        return 0;
    }
    return ReadEdgeFlags(b.flags, b.flagSize, element, out) ? 0 : kGraphDamaged;
}

void PrefetchEdges(const GraphBlockBytes& b, const GraphNode& node) {
    // The first word of the flag block locates a table of 2-byte entries, one per edge number.
    // Zero doubles as the sign that there is no table to prefetch.
    const uint64_t combinationsAt =
        b.flags != nullptr && b.flagSize >= 20 ? ReadLe32(b.flags) : uint64_t{0};
    for (int i = 0; i < node.edgeCount; ++i) {
        const uint32_t id = node.edges[i];
        // An id from another block would have its element number looked up in this one and bring
        // in an unrelated record.
        if ((id & kGraphKeyMask) != b.key) continue;
        uint64_t at = 0;
        if (LocateEdge(b, id & 0xFFFF, at) == 0) __builtin_prefetch(b.data + at);
        const uint64_t flagAt = combinationsAt + 2 * uint64_t{(id & 0xFFFF) - 1};
        if (combinationsAt != 0 && flagAt < b.flagSize) __builtin_prefetch(b.flags + flagAt);
    }
}

void PrefetchNode(const GraphBlockBytes& b, uint32_t element) {
    // Only the address: reading the record's edge count here would wait
    // for the very line the prefetch is meant to bring.
    uint64_t at = 0;
    // A failed lookup is simply ignored, since the prefetch is a hint; ReadNode reports the error
    // when the node is really read.
    if (NodeRecordAt(b, element, at) == 0) __builtin_prefetch(b.data + at);
}

int ReadNode(const GraphBlockBytes& b, uint32_t element, GraphNode& out) {
    uint64_t at = 0;
    int edges = 0;
    const int located = LocateNode(b, element, at, edges);
    if (located != 0) return located;
    // Nothing fails from here on: the record goes straight into `out`.
    const uint8_t* p = b.data + at;
    out.flags = static_cast<uint8_t>(p[0] >> 4);
    DecodeCoordinates(b, p, out.x, out.y);
    // Shares its byte with the coordinate sign bits, which the mask removes.
    out.detailBlock = p[7] & 0x3F;
    const bool full = (Word(b, 0) & GraphBlockCache::kFullDetailBit) != 0;
    const uint32_t n1e = Word(b, 44);
    int kept = 0;
    for (int i = 0; i < edges; ++i) {
        const uint32_t edge = ReadLe16(p + 8 + 2 * i);
        // Below full detail, second-part edges are left out and the rest close up. With n1e = 100,
        // record edges 7, 140, 9 become 7, 9 and edgeCount 2; the count can drop to 0.
        if (!full && edge > n1e) continue;
        out.edges[kept++] = edge | b.key;
    }
    // Clears leftovers, as `out` may still hold the edges of a node read earlier.
    for (int i = kept; i < kGraphMaxNodeEdges; ++i) out.edges[i] = 0;
    out.edgeCount = kept;
    return 0;
}

uint32_t FindBorderNode(const GraphBlockBytes& b, int32_t x, int32_t y) {
    if (b.data == nullptr || b.size < kGraphBlockHeaderBytes) return 0;
    // Border records hold just 24 bits per coordinate, so the wider node coordinates are cut the
    // same way before comparing: 10000000 is looked up as -6777216.
    const int32_t cutX = SignExtend24(static_cast<uint32_t>(x));
    const int32_t cutY = SignExtend24(static_cast<uint32_t>(y));
    const uint32_t limit = PresentNodes(b);
    const uint32_t count = Word(b, 4);
    const uint64_t start = Word(b, 8);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = start + 8 * uint64_t{i};
        if (!Inside(at, 8, b.size)) return 0;
        const uint8_t* p = b.data + at;
        const uint32_t node = ReadLe16(p + 6);
        // Several records may share a point. One whose node is not present is passed over and the
        // walk goes on to the next match.
        if (SignExtend24(Le24(p)) == cutX && SignExtend24(Le24(p + 3)) == cutY && node <= limit) {
            return node | b.key;
        }
    }
    return 0;
}

namespace {

uint64_t PointKey(int32_t x, int32_t y) {
    // The casts to unsigned keep a negative y from spreading its sign bits over the half that
    // holds x.
    return uint64_t{static_cast<uint32_t>(x)} << 32 | static_cast<uint32_t>(y);
}

uint64_t NodeCount(const GraphBlockBytes& b) {
    uint64_t count = Word(b, 52);
    // Counts what ReadNode can locate, whether or not the block is at full detail.
    if (HasSecondPart(b)) count += Word(b, 72);
    return count > 0xFFFF ? 0xFFFF : count;
}

}  // namespace

// The table is built once and not tied to a key, so an index object must stay with one block. The
// first question fills it, so concurrent callers need their own locking.
uint32_t BlockPointIndex::BorderNode(const GraphBlockBytes& b, int32_t x, int32_t y) {
    if (b.data == nullptr || b.size < kGraphBlockHeaderBytes) return 0;
    if (!bordersBuilt_) {
        bordersBuilt_ = true;
        const uint32_t count = Word(b, 4);
        const uint64_t start = Word(b, 8);
        // Up to the first record outside the block, where the walk stops.
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t at = start + 8 * uint64_t{i};
            if (!Inside(at, 8, b.size)) break;
            const uint8_t* p = b.data + at;
            borders_[PointKey(SignExtend24(Le24(p)), SignExtend24(Le24(p + 3)))].push_back(
                ReadLe16(p + 6));
        }
    }
    const auto it = borders_.find(
        PointKey(SignExtend24(static_cast<uint32_t>(x)), SignExtend24(static_cast<uint32_t>(y))));
    if (it == borders_.end()) return 0;
    const uint32_t limit = PresentNodes(b);
    // Presence is tested at each question, not when building, because the detail state may change
    // while the table stays. Record order is kept, so the answer matches FindBorderNode.
    for (uint16_t node : it->second) {
        if (node <= limit) return node | b.key;
    }
    return 0;
}

uint32_t BlockPointIndex::NodeAt(const GraphBlockBytes& b, int32_t x, int32_t y) {
    if (b.data == nullptr || b.size < kGraphBlockHeaderBytes) return 0;
    const uint64_t count = NodeCount(b);
    // The initial UINT64_MAX can never equal a count capped at 0xFFFF, so the first call builds
    // the table.
    if (count != nodesCounted_) {
        nodesCounted_ = count;
        nodes_.clear();
        for (uint32_t n = 1; n <= count; ++n) {
            GraphNode node;
            // emplace leaves an existing entry alone, so the lowest node number at a point wins,
            // as in FindNodeAt. Unreadable nodes are left out.
            if (ReadNode(b, n, node) == 0) nodes_.emplace(PointKey(node.x, node.y), n);
        }
    }
    // Unlike the border lookup, the coordinates are not cut to 24 bits, because the keys come from
    // fully decoded nodes.
    const auto it = nodes_.find(PointKey(x, y));
    return it == nodes_.end() ? 0 : it->second | b.key;
}

uint32_t FindNodeAt(const GraphBlockBytes& b, int32_t x, int32_t y) {
    if (b.data == nullptr || b.size < kGraphBlockHeaderBytes) return 0;
    const uint64_t count = NodeCount(b);
    for (uint32_t n = 1; n <= count; ++n) {
        GraphNode node;
        // A record that cannot be read is skipped, so it does not hide later nodes.
        if (ReadNode(b, n, node) != 0) continue;
        if (node.x == x && node.y == y) return n | b.key;
    }
    return 0;
}

// `element` must be the bare number: with key bits in it, it would exceed every stored 16-bit
// number and match nothing.
int ReadRestrictions(const GraphBlockBytes& b, uint32_t element,
                     std::vector<GraphRestriction>& out) {
    out.clear();
    if (b.data == nullptr || b.size < kGraphBlockHeaderBytes) return kGraphDamaged;
    struct List {
        size_t countAt;
        size_t offsetAt;
        int numbers;
    };
    for (const List list : {List{20, 24, 3}, List{28, 32, 4}}) {
        const uint32_t count = Word(b, list.countAt);
        const uint64_t start = Word(b, list.offsetAt);
        const uint64_t bytes = 2 * uint64_t(list.numbers);
        // The whole list is checked up front, so the loops below need no checks of their own. If
        // the second list fails here, `out` still holds the matches from the first.
        if (!Inside(start, bytes * count, b.size)) return kGraphDamaged;
        // The scan relies on records sorted by their third number, at byte 4. For thirds 3, 7, 7,
        // 9 and element 7 it skips one, takes two and stops at 9.
        uint32_t i = 0;
        while (i < count && Be16(b.data + start + bytes * i + 4) < element) ++i;
        for (; i < count && Be16(b.data + start + bytes * i + 4) == element; ++i) {
            GraphRestriction r;
            for (int k = 0; k < list.numbers; ++k) {
                r.ids[k] = Be16(b.data + start + bytes * i + 2 * k) | b.key;
            }
            out.push_back(r);
        }
    }
    return 0;
}
