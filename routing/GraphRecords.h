// The packed records of an unpacked routing-graph block and how nodes,
// edges, border records, turn restrictions and arc-flag words are decoded
// from it (and an edge record encoded back, for edge closures).
//
// Element ids: bits 0..15 the element number in the block (from 1; 0 is no
// element), bits 16..21 the block number (0 = the graph's overview block),
// bits 22..30 the graph id. Nodes and edges are numbered separately.
//
// Block layout (u32 little-endian words at these offsets): 0 state word
// (bit 0 from the file, bit 2 second part present, bit 3 full detail), 4
// border count, 8 border offset, 16 class-mask table, 20/24 count/offset of
// 6-byte restrictions, 28/32 of 8-byte restrictions, 40 length table, 44
// first-part edge count (n1e), 48 first-part edges, 52 first-part node count
// (n1n), 56 first-part node groups, 60 first-part record base, 68
// second-part edges, 72 second-part node count, 76 its groups, 80 its
// record base. Every offset and count comes from the file: anything that
// points outside the block's bytes in memory is answered with -104, never
// read.
//
// Threads: the functions are pure readers of the bytes handed in; the
// caller keeps the block alive (a BlockView pins it) while they run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "routing/ArcFlags.h"

class BlockView;

inline constexpr uint32_t kGraphKeyMask = 0x7FFF0000;
inline constexpr size_t kGraphBlockHeaderBytes = 84;
inline constexpr int kGraphMaxNodeEdges = 16;

// Edge flag bits. The first six come from the record.
inline constexpr uint32_t kEdgeRestricted = 0x1;
inline constexpr uint32_t kEdgeConnector = 0x2;
inline constexpr uint32_t kEdgeOneWay = 0x4;
inline constexpr uint32_t kEdgePenaltyToll = 0x8;
inline constexpr uint32_t kEdgePenaltyUnpaved = 0x10;
inline constexpr uint32_t kEdgePenaltyThird = 0x20;
inline constexpr uint32_t kEdgeBlockBit0 = 0x40;     // the block's state bit 0
inline constexpr uint32_t kEdgeFirstPart = 0x80;     // a first-part edge
inline constexpr uint32_t kEdgeReversed = 0x100;     // a one-way edge read against its way
inline constexpr uint32_t kEdgeMissingNode = 0x200;  // one of its node numbers is 0

// Node flag bits 0 and 1: the junction has twins in other blocks or on the
// other level.
inline constexpr uint8_t kNodeBorderTwin = 0x1;
inline constexpr uint8_t kNodeLevelTwin = 0x2;

// The bytes of one block as the decoders see them. `variant` 1 means
// coordinates are plain 24-bit two's-complement values (graphs with a
// format code below 0x80000).
struct GraphBlockBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint32_t key = 0;
    int variant = 0;
    const uint8_t* flags = nullptr;  // the flag block, may be null
    size_t flagSize = 0;

    static GraphBlockBytes Of(const BlockView& view);
    bool IsOverview() const { return (key & 0x3F0000) == 0; }
};

// A decoded edge. The search form also carries the arc-flag masks.
struct GraphEdge {
    uint32_t flags = 0;
    uint32_t classMask = 0;
    uint32_t first = 0;   // node id, 0 when the record holds none
    uint32_t second = 0;  // node id, 0 when the record holds none
    uint32_t length = 0;  // metres
    uint32_t speed = 0;
    uint32_t kind = 0;  // 1 = ferry
    ArcFlagMasks masks;
    uint32_t id = 0;  // filled by the list operations

    // Swaps the nodes; a one-way edge (or one already reversed) toggles 0x100.
    void Reverse();
    // Reverse, then swaps the forward and backward masks.
    void ReverseWithMasks();
};

struct GraphNode {
    uint8_t flags = 0;  // 4 bits
    int32_t x = 0;      // map units, 100000 per degree
    int32_t y = 0;
    uint8_t detailBlock = 0;  // 6 bits
    int edgeCount = 0;
    uint32_t edges[kGraphMaxNodeEdges] = {};
};

// An edge's far node as the search's decoded blocks know it: where its
// record's run starts in the block's decoded copy and its point; run 0:
// unknown, and the point with it.
struct GraphFarNode {
    uint32_t run = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// An edge record as stored: node numbers, length and class codes.
struct RawEdgeRecord {
    uint16_t first = 0;
    uint16_t second = 0;
    uint16_t lengthCode = 0;  // 12 bits
    uint8_t flags = 0;        // 6 bits
    uint8_t classCode = 0;    // 5 bits
    uint32_t speed = 0;       // decoded speed (1..315 detailed, 1..256 overview)
    uint8_t kind = 0;         // 3 bits detailed, 1 bit overview
};

// The 8-byte record codec; `overview` picks the overview block's codec.
RawEdgeRecord DecodeEdgeRecord(const uint8_t* p, bool overview);
void EncodeEdgeRecord(const RawEdgeRecord& edge, bool overview, uint8_t* p);
// The length in metres of a length code (the table word for 0x800 codes;
// false when that word is outside the block).
bool DecodeEdgeLength(const GraphBlockBytes& b, uint16_t code, uint32_t& metres);

// A turn restriction as stored, numbers ORed with the block key (the fourth
// 0 for 6-byte records).
struct GraphRestriction {
    uint32_t ids[4] = {};
};

// Decoders. Each answers 0, -109 (element number 0), -111 (second-part
// element while the block holds its first part only) or -104 (the record or
// a table it needs lies outside the block).
int ReadEdge(const GraphBlockBytes& b, uint32_t element, GraphEdge& out);
int ReadEdgeRaw(const GraphBlockBytes& b, uint32_t element, RawEdgeRecord& out);
// Rewrites the record of `element` in place (same answers as ReadEdgeRaw).
int WriteEdgeRaw(uint8_t* block, const GraphBlockBytes& b, uint32_t element,
                 const RawEdgeRecord& edge);
// The four arc-flag words; all bits set without a flag block. -104 when
// the flag block's tables do not hold the edge.
int ReadEdgeMasks(const GraphBlockBytes& b, uint32_t element, ArcFlagMasks& out);
int ReadNode(const GraphBlockBytes& b, uint32_t element, GraphNode& out);
// Asks the processor for the records and flag entries of the node's edges
// in the block, so that their cache misses overlap before they are decoded
// one by one. Reads nothing itself; ids outside the block are left alone.
void PrefetchEdges(const GraphBlockBytes& b, const GraphNode& node);
// The same for the record of node `element`.
void PrefetchNode(const GraphBlockBytes& b, uint32_t element);
// The node id of the border record at (x, y) whose node is present, or 0.
uint32_t FindBorderNode(const GraphBlockBytes& b, int32_t x, int32_t y);
// The node id of the first node at (x, y), or 0.
uint32_t FindNodeAt(const GraphBlockBytes& b, int32_t x, int32_t y);

// The answers of FindBorderNode and FindNodeAt for one block, from tables
// built at the first question instead of a walk over every record: the
// search asks at every junction with a twin, and an overview block holds
// tens of thousands of nodes. The node table is built again when the
// block's node count changes (its second part came or went).
class BlockPointIndex {
public:
    uint32_t BorderNode(const GraphBlockBytes& b, int32_t x, int32_t y);
    uint32_t NodeAt(const GraphBlockBytes& b, int32_t x, int32_t y);

private:
    bool bordersBuilt_ = false;
    std::unordered_map<uint64_t, std::vector<uint16_t>> borders_;  // in record order
    uint64_t nodesCounted_ = UINT64_MAX;
    std::unordered_map<uint64_t, uint16_t> nodes_;  // the first node at each point
};
// Every restriction whose third number is the edge's element number, from
// the 6-byte list, then the 8-byte list. Cleared first; 0 or -104.
int ReadRestrictions(const GraphBlockBytes& b, uint32_t element,
                     std::vector<GraphRestriction>& out);
