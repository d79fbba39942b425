// Packed graph records: a block worked out by hand, read by the decoders
// and reproduced byte for byte by the block encoder; both edge codecs; and
// damaged offsets answered with an error instead of a read outside the block.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "routing/GraphCodes.h"
#include "routing/GraphRecords.h"
#include "tools/GraphBlockEncoder.h"

namespace {

// 0x450000: the graph from bit 22, the block from bit 16, and the low 16 bits free for a node or
// edge number, so kKey | 14 is node 14 of this block.
constexpr uint32_t kKey = 1u << 22 | 5u << 16;  // graph 1, block 5

std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : text) {
        if (c == ' ') continue;
        digits += c;
        if (digits.size() == 2) {
            out.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return out;
}

void Append(std::vector<uint8_t>& out, const std::string& text) {
    const std::vector<uint8_t> bytes = Hex(text);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// First part of the hand-made block: 3 edges, 14 nodes (node 14 opens the
// second node group), one border record, one 6-byte restriction and one
// length-table word; the class-mask word of code i is 0x100 + i.
std::vector<uint8_t> HandFirstPart() {
    // Offsets add up from the 84-byte header: border 8 bytes to 92, class masks 32 * 4 to 220,
    // restriction 6 to 226, padding to 228, table word to 232, edges 3 * 8 to 256, groups 2 * 16
    // to 288. A record added here moves the offsets behind it.
    std::vector<uint8_t> b;
    Append(b, "01000000 01000000 54000000 00000000");  // state bit 0, 1 border at 84
    Append(b, "5c000000 01000000 dc000000 00000000");  // class masks at 92, 1 restriction at 220
    Append(b, "e2000000 00000000 e4000000 03000000");  // no 8-byte ones (226), table 228, n1e 3
    Append(b, "e8000000 0e000000 00010000 20010000");  // edges 232, n1n 14, groups 256, base 288
    Append(b, "00000000 b0010000 01000000 b8010000 c8010000");  // second part: 432, 1, 440, 456
    Append(b, "640000 c80000 0e00");                            // border: (100, 200) node 14
    for (uint32_t i = 0; i < 32; ++i) AppendLe32(b, 0x100 + i);
    // Restrictions and edge records hold node and edge numbers high byte first, while the header
    // fields and a node's edge list are low byte first.
    Append(b, "0003 0001 0001");         // restriction: edge 3 over node 1 to edge 1
    Append(b, "0000");                   // padding to 228
    Append(b, "01040000");               // length table word 0: 1025
    // Behind the node numbers, ff is the low byte of the length code and the high nibble of 71 its
    // top, giving 0x7FF; the low nibble 1 is the one-way mark. In 07, bits 1 to 5 are the class,
    // 3, and bit 0 is the top bit of the speed code. The top five bits of f8 complete that code to
    // 63, and 63 * 5 = 315.
    Append(b, "0001 0002 ff 71 07 f8");  // edge 1: 1->2, 0x7FF, one-way, class 3, speed 315
    Append(b,
           "000e 0000 00 80 c0 01");  // edge 2: 14->none, 0x800, flags 3, class 0, speed 1, ferry
    Append(b, "0002 0001 05 00 3e 52");  // edge 3: 2->1, 5 m, class 31, speed 50, kind 2
    // A group is a 3-byte base and one byte for each of 13 nodes, both in units of 2 bytes. Node 1
    // takes 12 bytes, so node 2 is at unit 6, and the 10-byte nodes follow in steps of 5: 0x0b,
    // 0x10 and so on.
    Append(b, "000000 00060b10151a1f24292e33383d");  // group 0
    Append(b, "420000 00000000000000000000000000");  // group 1: node 14 at unit 66
    // The 1 in the first byte takes x out of the 24-bit range: the stored 1 means 1 - 16777216.
    Append(b, "01 010000 070000 40 0100 0400");      // node 1: x = -16777215, y 7, edges 1 and 4
    Append(b, "00 020000 020000 00 0100");           // node 2
    for (int k = 3; k <= 13; ++k) {
        const uint8_t filler[] = {
            0, static_cast<uint8_t>(k), 0, 0, static_cast<uint8_t>(k), 0, 0, 0, 3, 0};
        b.insert(b.end(), filler, filler + 10);  // node k: (k, k), edge 3
    }
    // Starts at 288 + 2 * 66 = 420, behind the 12 + 12 * 10 bytes of nodes 1 to 13.
    Append(b, "10 640000 c80000 05 0200");  // node 14: border twin, (100, 200), detail block 5
    Append(b, "0000");                      // padding to 432
    return b;
}

std::vector<uint8_t> HandSecondPart() {
    // Elements are numbered on from the first part, which ends at edge 3 and node 14, but the
    // groups start again: node 15 is the first of its group. The header's offsets 432, 440 and 456
    // count from the start of the first part.
    std::vector<uint8_t> b;
    Append(b, "000f 0001 0a 00 02 08");              // edge 4: 15->1, 10 m, class 1, speed 5
    Append(b, "000000 00000000000000000000000000");  // group 0
    Append(b, "00 010000 ffffff 80 0400");           // node 15: (1, -1)
    Append(b, "0000");
    return b;
}

EncoderBlock HandBlock() {
    EncoderBlock block;
    block.stateBit0 = 1;
    for (uint32_t i = 0; i < 32; ++i) block.classMasks[i] = 0x100 + i;
    block.borders = {{100, 200, 14}};
    block.restrictions = {{3, 1, 1}};
    // Lengths and speeds are plain values here and the encoder picks the codes: 4092 m must become
    // 0x7FF, while 1025 m must go to the length table as code 0x800.
    block.firstEdges = {
        {1, 2, 4092, 0x4, 3, 315, 0}, {14, 0, 1025, 0x3, 0, 1, 1}, {2, 1, 5, 0, 31, 50, 2}};
    block.secondEdges = {{15, 1, 10, 0, 1, 5, 0}};
    block.firstNodes.push_back({0, -16777215, 7, 0, {1, 4}});
    block.firstNodes.push_back({0, 2, 2, 0, {1}});
    for (int k = 3; k <= 13; ++k) block.firstNodes.push_back({0, k, k, 0, {3}});
    block.firstNodes.push_back({kNodeBorderTwin, 100, 200, 5, {2}});
    block.secondNodes.push_back({0, 1, -1, 0, {4}});
    return block;
}

// The block as the cache holds it: first part only, or both with the
// second-part and full-detail bits.
struct Loaded {
    std::vector<uint8_t> bytes;
    GraphBlockBytes view;
};

Loaded Load(bool full, int variant = 0) {
    Loaded l;
    l.bytes = HandFirstPart();
    if (full) {
        const std::vector<uint8_t> second = HandSecondPart();
        l.bytes.insert(l.bytes.end(), second.begin(), second.end());
        l.bytes[0] |= 0x4 | 0x8;
    }
    // The view points into the vector's storage. Returning l moves the vector and leaves that
    // storage in place; a copied Loaded would still view the original's bytes.
    l.view.data = l.bytes.data();
    l.view.size = l.bytes.size();
    l.view.key = kKey;
    l.view.variant = variant;
    return l;
}

TEST(GraphRecords, EncoderReproducesTheHandMadeBlock) {
    const auto [first, second] = EncodeGraphBlock(HandBlock());
    EXPECT_EQ(first, HandFirstPart());
    EXPECT_EQ(second, HandSecondPart());
}

TEST(GraphRecords, EdgesOfTheHandMadeBlock) {
    Loaded full = Load(true);
    GraphEdge e;
    ASSERT_EQ(ReadEdge(full.view, 1, e), 0);
    EXPECT_EQ(e.flags, kEdgeOneWay | kEdgeFirstPart | kEdgeBlockBit0);
    EXPECT_EQ(e.classMask, 0x103u);
    EXPECT_EQ(e.first, kKey | 1);
    EXPECT_EQ(e.second, kKey | 2);
    EXPECT_EQ(e.length, 4092u);
    EXPECT_EQ(e.speed, 315u);
    EXPECT_EQ(e.kind, 0u);

    ASSERT_EQ(ReadEdge(full.view, 2, e), 0);
    EXPECT_EQ(e.flags, 0x3 | kEdgeFirstPart | kEdgeBlockBit0 | kEdgeMissingNode);
    EXPECT_EQ(e.first, kKey | 14);
    // Node number 0 means none: the key stays 0 instead of becoming kKey | 0, and kEdgeMissingNode
    // is set.
    EXPECT_EQ(e.second, 0u);
    EXPECT_EQ(e.length, 1025u);
    EXPECT_EQ(e.speed, 1u);
    EXPECT_EQ(e.kind, 1u);
    EXPECT_EQ(e.classMask, 0x100u);

    ASSERT_EQ(ReadEdge(full.view, 3, e), 0);
    EXPECT_EQ(e.classMask, 0x11Fu);
    EXPECT_EQ(e.length, 5u);
    EXPECT_EQ(e.speed, 50u);
    EXPECT_EQ(e.kind, 2u);

    ASSERT_EQ(ReadEdge(full.view, 4, e), 0);
    EXPECT_EQ(e.flags, kEdgeBlockBit0);
    EXPECT_EQ(e.first, kKey | 15);
    EXPECT_EQ(e.length, 10u);
    EXPECT_EQ(e.speed, 5u);

    Loaded firstOnly = Load(false);
    // An edge of the absent second part gets another code than number 0, which is no edge at all,
    // so a caller can tell when loading the second part would help.
    EXPECT_EQ(ReadEdge(firstOnly.view, 4, e), kGraphPartMissing);
    EXPECT_EQ(ReadEdge(firstOnly.view, 0, e), kGraphBadElement);
    EXPECT_EQ(ReadEdge(firstOnly.view, 3, e), 0);
}

TEST(GraphRecords, NodesOfTheHandMadeBlock) {
    Loaded firstOnly = Load(false);
    GraphNode n;
    ASSERT_EQ(ReadNode(firstOnly.view, 1, n), 0);
    EXPECT_EQ(n.x, -16777215);
    EXPECT_EQ(n.y, 7);
    ASSERT_EQ(n.edgeCount, 1);  // edge 4 lies in the second part
    EXPECT_EQ(n.edges[0], kKey | 1);

    ASSERT_EQ(ReadNode(firstOnly.view, 14, n), 0);
    EXPECT_EQ(n.flags, kNodeBorderTwin);
    EXPECT_EQ(n.x, 100);
    EXPECT_EQ(n.y, 200);
    EXPECT_EQ(n.detailBlock, 5);
    ASSERT_EQ(n.edgeCount, 1);
    EXPECT_EQ(n.edges[0], kKey | 2);
    EXPECT_EQ(ReadNode(firstOnly.view, 15, n), kGraphPartMissing);

    Loaded full = Load(true);
    ASSERT_EQ(ReadNode(full.view, 1, n), 0);
    ASSERT_EQ(n.edgeCount, 2);
    EXPECT_EQ(n.edges[1], kKey | 4);
    ASSERT_EQ(ReadNode(full.view, 15, n), 0);
    EXPECT_EQ(n.x, 1);
    EXPECT_EQ(n.y, -1);

    // The older variant takes the 24 bits as a two's-complement value.
    Loaded old = Load(false, 1);
    ASSERT_EQ(ReadNode(old.view, 1, n), 0);
    EXPECT_EQ(n.x, 1);
}

TEST(GraphRecords, BordersNodesAtAPointAndRestrictions) {
    Loaded full = Load(true);
    EXPECT_EQ(FindBorderNode(full.view, 100, 200), kKey | 14);
    EXPECT_EQ(FindBorderNode(full.view, 100, 201), 0u);
    EXPECT_EQ(FindNodeAt(full.view, 100, 200), kKey | 14);
    EXPECT_EQ(FindNodeAt(full.view, 1, -1), kKey | 15);
    EXPECT_EQ(FindNodeAt(Load(false).view, 1, -1), 0u);

    std::vector<GraphRestriction> r;
    ASSERT_EQ(ReadRestrictions(full.view, 1, r), 0);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].ids[0], kKey | 3);
    // ids[1] and ids[2] have the same value though one is node 1 and the other edge 1: a key does
    // not tell nodes from edges, only its position does.
    EXPECT_EQ(r[0].ids[1], kKey | 1);
    EXPECT_EQ(r[0].ids[2], kKey | 1);
    EXPECT_EQ(r[0].ids[3], 0u);
    ASSERT_EQ(ReadRestrictions(full.view, 2, r), 0);
    EXPECT_TRUE(r.empty());
}

TEST(GraphRecords, SpeedAndLengthCodes) {
    struct Case {
        const char* name;
        std::string record;
        bool overview;
        uint32_t speed;
        uint32_t kind;
        uint16_t lengthCode;
    };
    // A detailed record has six bits of speed code and three of kind at its end, an overview
    // record eight and one. In 01 fe the low bit of 01 and the top seven of fe give code 255,
    // which means 256; code 0 means 1 in both.
    const Case cases[] = {
        {"detailed code 0", "0001 0002 00 00 00 00", false, 1, 0, 0},
        {"detailed code 63", "0001 0002 00 00 01 f8", false, 315, 0, 0},
        {"overview code 255", "0001 0002 ff 50 01 fe", true, 256, 0, 0x5FF},
        {"overview ferry", "0001 0002 00 00 00 01", true, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = Hex(c.record);
        const RawEdgeRecord raw = DecodeEdgeRecord(bytes.data(), c.overview);
        EXPECT_EQ(raw.speed, c.speed);
        EXPECT_EQ(raw.kind, c.kind);
        EXPECT_EQ(raw.lengthCode, c.lengthCode);
        uint8_t again[8];
        EncodeEdgeRecord(raw, c.overview, again);
        EXPECT_EQ(std::vector<uint8_t>(again, again + 8), bytes);
    }

    // A header-only block with six length-table words behind it.
    std::vector<uint8_t> block(kGraphBlockHeaderBytes, 0);
    // Word 40 is the offset of the length table, here directly behind the header, so word i of the
    // table is 7000 + i.
    StoreLe32(block.data() + 40, kGraphBlockHeaderBytes);
    for (uint32_t i = 0; i < 6; ++i) AppendLe32(block, 7000 + i);
    struct Length {
        const char* name;
        uint32_t key;
        uint16_t code;
        uint32_t metres;
    };
    // The block number in the key picks the codec: block 0 is overview, block 5 detailed. From
    // 0x800 on, the rest of the code is a table index for both, so 0x805 reads word 5.
    const Length lengths[] = {
        {"detailed 0x7FF", kKey, 0x7FF, 4092},
        {"overview 0x5FF", 1u << 22, 0x5FF, 8176},
        {"detailed table", kKey, 0x805, 7005},
        {"overview table", 1u << 22, 0x805, 7005},
    };
    for (const Length& l : lengths) {
        SCOPED_TRACE(l.name);
        GraphBlockBytes b{block.data(), block.size(), l.key, 0, nullptr, 0};
        uint32_t metres = 0;
        ASSERT_TRUE(DecodeEdgeLength(b, l.code, metres));
        EXPECT_EQ(metres, l.metres);
    }
    GraphBlockBytes b{block.data(), block.size(), kKey, 0, nullptr, 0};
    uint32_t metres = 0;
    // Index 6 is one past the six words and would read behind the block.
    EXPECT_FALSE(DecodeEdgeLength(b, 0x806, metres));
}

TEST(GraphRecords, Reverse) {
    GraphEdge twoWay;
    twoWay.first = 1;
    twoWay.second = 2;
    twoWay.flags = kEdgeFirstPart;
    twoWay.masks.forward[0] = 7;
    twoWay.Reverse();
    EXPECT_EQ(twoWay.first, 2u);
    EXPECT_EQ(twoWay.flags, kEdgeFirstPart);

    GraphEdge oneWay;
    oneWay.flags = kEdgeOneWay;
    oneWay.masks.forward[0] = 7;
    // The forward and backward masks change places, and a one-way edge also toggles kEdgeReversed,
    // since swapped ends alone would not show that it now runs against its direction. A second
    // call restores both.
    oneWay.ReverseWithMasks();
    EXPECT_EQ(oneWay.flags, kEdgeOneWay | kEdgeReversed);
    EXPECT_EQ(oneWay.masks.backward[0], 7u);
    EXPECT_EQ(oneWay.masks.forward[0], 0u);
    oneWay.ReverseWithMasks();
    EXPECT_EQ(oneWay.flags, kEdgeOneWay);
    EXPECT_EQ(oneWay.masks.forward[0], 7u);
}

TEST(GraphRecords, OffsetsOutsideTheBlockAreRefused) {
    struct Case {
        const char* name;
        size_t field;
        uint32_t value;
    };
    // Each value replaces one header field. Byte 20 is the number of restrictions, not an offset:
    // 0x40000000 records of 6 bytes cannot fit.
    const Case cases[] = {
        {"edge records", 48, 0xFFFFFFF0}, {"class masks", 16, 0x7FFFFFFF},
        {"node groups", 56, 0xFFFFFFFF},  {"node records", 60, 0x7FFFFFF0},
        {"length table", 40, 0xFFFFFFFF}, {"restrictions", 20, 0x40000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l = Load(true);
        StoreLe32(l.bytes.data() + c.field, c.value);
        GraphEdge e;
        GraphNode n;
        std::vector<GraphRestriction> r;
        const int edge = ReadEdge(l.view, 2, e);  // its length is in the table
        const int node = ReadNode(l.view, 1, n);
        const int restrictions = ReadRestrictions(l.view, 1, r);
        EXPECT_TRUE(edge == kGraphDamaged || node == kGraphDamaged ||
                    restrictions == kGraphDamaged);
        EXPECT_EQ(FindNodeAt(l.view, 123456, 7), 0u);
    }
    // A header cut short.
    Loaded l = Load(false);
    // The bytes are still there; only the stated size ends inside the 84-byte header, and the
    // readers have to go by it. FindBorderNode has no error code and answers 0.
    l.view.size = 40;
    GraphEdge e;
    EXPECT_EQ(ReadEdge(l.view, 1, e), kGraphDamaged);
    EXPECT_EQ(FindBorderNode(l.view, 100, 200), 0u);
}

}  // namespace
