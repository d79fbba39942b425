// Turns a caller's road network into the routing graph's files: the graph
// data file (".g"), the hierarchy file (".m") with the expansion table of
// the overview shortcuts, and one arc-flag file per flag set. Everything
// comes from the caller: nodes in map units, edges with their attributes,
// turn restrictions, the block of each node (a grid partition by default),
// overview shortcuts as chains of edges inside one block and per-edge
// arc-flag masks, or exact masks that the encoder computes for a cost
// function (GraphArcFlags.cpp).
//
// The encoder numbers the elements of each block (first-part edges and the
// nodes they touch first), puts each edge into the block of its first node,
// makes a border twin of its second node there when that node lies in
// another block (border records on both sides, flag bit 0), makes the
// overview nodes and edges of the shortcuts with level twins (flag bit 1),
// and returns the graph edge id of every caller edge, the value a road
// layer's "mescal_id" carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "routing/ArcFlags.h"
#include "routing/RouteSearch.h"

struct GraphInputNode {
    int32_t x = 0;  // map units
    int32_t y = 0;
    int block = 0;  // 1..63; 0: the grid partition decides
};

struct GraphInputEdge {
    int from = 0;  // node indexes
    int to = 0;
    uint32_t length = 0;  // metres
    uint32_t speed = 50;  // a multiple of 5 up to 315
    uint8_t classCode = 0;
    bool oneWay = false;     // from -> to only
    uint8_t penalties = 0;   // 0x8 toll, 0x10 unpaved, 0x20 the third class
    uint8_t kind = 0;        // 1 ferry
    bool firstPart = true;   // false: only in the block's full detail
    bool connector = false;  // stands for two edges that meet between its ends
};

// Turning from `from` into `to` (over `via` when it is not -1) is forbidden.
// All three are edge indexes; the edges must share a block.
struct GraphInputRestriction {
    int from = 0;
    int via = -1;
    int to = 0;
};

// A flag set the encoder computes: for every block, an edge direction gets
// the block's bit when it lies on a shortest path (under `cost`, over the
// edges the forbidden classes leave, one-way rules and, with `turnBans`,
// the restrictions kept) into the block, and the block's own edges get it
// in every direction they may be travelled (where blocks share their
// searches, see GraphInput::flagSearches, the bits of the blocks searched for
// together are set alike). Bit 63 (towards other graphs) is set on every
// edge, since one graph does not know its neighbours. `number` names the file (".gf<n>");
// -1 numbers it after the ones before.
struct ExactFlagSet {
    EdgeCostFunction cost = &TimeCost;
    const void* param = nullptr;
    uint32_t forbiddenClasses = 1;
    bool turnBans = true;
    int number = -1;
};

struct GraphInput {
    uint32_t graphId = 1;
    uint32_t formatCode = 0x80000;
    int gridCells = 3;  // the default partition: gridCells x gridCells blocks
    // Instead of the grid (when no node names its block): this many blocks
    // (1..63) cut by halving, each time the block with the most nodes along
    // the line, across or down, that the fewest edges cross.
    int bisectBlocks = 0;
    // The most nodes, and the most edges, a block may hold (element numbers
    // have 16 bits). A halving partition with a block beyond it is cut
    // again with blocks of even size; beyond that too, the graph is refused.
    size_t blockElements = 65535;
    std::vector<GraphInputNode> nodes;
    std::vector<GraphInputEdge> edges;
    std::vector<GraphInputRestriction> restrictions;
    std::vector<std::vector<int>> shortcuts;  // chains of edge indexes, each inside one block
    // Per shortcut, its speed (missing or 0: the slowest edge's).
    std::vector<uint32_t> shortcutSpeeds;
    // Per flag set, the masks of every edge (missing ones: all bits set).
    std::vector<std::vector<ArcFlagMasks>> flagSets;
    // Flag sets computed by the encoder, written after `flagSets`, with one
    // backward search per block-boundary node spread over `flagThreads`
    // (0: the machine's cores, capped, or TROVIKA_COMPILE_THREADS).
    std::vector<ExactFlagSet> exactFlagSets;
    int flagThreads = 1;
    // What those searches of one flag set may cost: `flagSearches` passes
    // over the graph, and as many more as `flagWork` states searched make.
    // Beyond it, blocks that share much border are searched for together,
    // and their bits are set alike on the way to them and all within them
    // (sound flags that prune less): so the flags of a small graph are
    // exact, and their time grows with the graph, not with the graph times
    // its border.
    size_t flagSearches = 64;
    size_t flagWork = 4000000;
    // Asked for by a caller that no longer wants the flags (its read of the
    // rest failed, or memory ran short): the flag searches look at it
    // between searches and give up with GraphEncodingStopped.
    std::stop_token stop{};
    // No other graph shares the map set, so no route comes into this graph
    // over the overview: under exact flags its shortcuts get no bit of their
    // own graph, since the detailed edges they stand for already lead
    // everywhere in it at no higher cost.
    bool onlyGraph = false;
    // Class-mask word of each class code (missing ones: all bits set).
    std::vector<uint32_t> classMasks;
};

struct EncodedGraph {
    std::vector<uint32_t> edgeIds;                // per caller edge
    std::vector<uint32_t> nodeIds;                // per caller node, in its own block
    std::vector<uint32_t> shortcutIds;            // per shortcut, the overview edge id
    std::vector<uint8_t> graphFile;               // ".g"
    std::vector<uint8_t> hierarchyFile;           // ".m"
    std::vector<std::vector<uint8_t>> flagFiles;  // per flag set
    std::vector<int> flagNumbers;                 // per flag set, its file's number
};

// Thrown where `GraphInput::stop` was asked for while the flags were
// computed.
class GraphEncodingStopped : public std::runtime_error {
public:
    GraphEncodingStopped() : std::runtime_error("the arc flags were stopped") {}
};

// Throws std::invalid_argument for input it cannot encode: an edge index or
// node index out of range, a node with more than 16 edges in a block, a
// restriction or shortcut across blocks, more than 63 blocks, a block of
// more than 65535 nodes or edges.
EncodedGraph EncodeGraph(const GraphInput& input);

// The block (1..63) of every node: its own, or the grid partition's, or
// the halving partition's. Throws std::invalid_argument for a block number
// outside 1..63, a grid of more than 63 cells, or a halving partition with
// a block beyond `blockElements` even when cut evenly.
std::vector<int> PartitionGraphNodes(const GraphInput& input);

// The masks of every caller edge under an exact flag set (as EncodeGraph
// writes them). Throws as EncodeGraph does for a bad partition, and
// GraphEncodingStopped once `input.stop` is asked for.
std::vector<ArcFlagMasks> ComputeExactFlags(const GraphInput& input, const ExactFlagSet& set);

// Writes the files at `basePath` + ".g", ".m" and ".gf<n>" (n from the flag
// set's number); false when one
// cannot be written.
bool SaveEncodedGraph(const std::string& basePath, const EncodedGraph& graph);
