// A routing graph drawn as an ASCII map, for routing tests:
//
//     A---B---C
//     |       |
//     D-------E
//
// Letters (A-Z, a-z) are nodes on a grid of `metresPerCell` metres (map
// units are taken as metres, x to the right, y downwards); a run of '-'
// joins the letters at its ends horizontally, a run of '|' vertically. The
// length of a road is its number of cells times the cell size. A small
// table of ways gives roads their attributes: a way names its letters in
// order ("ABC": the roads A-B and B-C, drawn from A towards C), and every
// road not in a way is a plain two-way road. Turn bans name roads by their
// letters: "AB>BC" forbids turning from A-B into B-C, "AB>BC>CE" forbids
// A-B then B-C then C-E.
//
// The graph goes through the graph encoder of tools/, so the tests read
// exactly what the map compiler will write.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/GraphEncoder.h"

struct AsciiWay {
    std::string name;
    std::string letters;  // at least two
    bool oneWay = false;
    uint32_t speed = 50;
    uint8_t classCode = 0;
    uint8_t penalties = 0;  // 0x8 toll, 0x10 unpaved, 0x20 the third class
    uint8_t kind = 0;       // 1 ferry
    bool firstPart = true;
};

struct AsciiGraphOptions {
    int metresPerCell = 100;
    uint32_t graphId = 1;
    int gridCells = 1;  // blocks per side of the default partition
    std::vector<AsciiWay> ways;
    std::vector<std::string> turnBans;
    std::vector<std::string> shortcuts;  // way names, each way one overview edge
    int flagSets = 0;                    // flag files written with every mask bit set
    std::vector<uint32_t> classMasks;    // by class code; missing: all bits set
};

class AsciiGraph {
public:
    // Throws std::invalid_argument for a way over letters that are not
    // joined by a drawn road, an unknown letter or way, or a letter used twice.
    AsciiGraph(const std::string& map, const AsciiGraphOptions& options);

    const GraphInput& Input() const { return input_; }
    const EncodedGraph& Encoded() const { return encoded_; }
    // Writes the files at basePath + ".g", ".m", ".gf<n>".
    bool Save(const std::string& basePath) const { return SaveEncodedGraph(basePath, encoded_); }

    // The node id of a letter, in the block it belongs to.
    uint32_t Node(char letter) const;
    // The edge id of the road between two letters (either order), 0 when
    // none is drawn.
    uint32_t Edge(char a, char b) const;
    // The caller index of that road in Input().edges, -1 when none.
    int EdgeIndex(char a, char b) const;
    // The name of the way of an edge id; roads outside ways are named by
    // their two letters as drawn.
    std::string WayOf(uint32_t edgeId) const;
    int32_t X(char letter) const;
    int32_t Y(char letter) const;

private:
    GraphInput input_;
    EncodedGraph encoded_;
    std::map<char, int> nodes_;
    std::map<std::pair<char, char>, int> edges_;  // letters sorted
    std::vector<std::string> edgeNames_;
};
