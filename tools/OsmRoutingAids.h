// What the map compiler adds to its routing graph so that long routes stay
// fast: arc flags for the route profiles' flag sets (0 fastest and 2
// shortest by car, turn bans kept; 9 on foot, where one-way rules and bans
// do not hold; exact for a town, shared by neighbouring blocks beyond, so
// that their time grows with the graph) and overview shortcuts over the
// motorways, trunk and primary roads.
#pragma once

#include <cstddef>

#include "tools/GraphEncoder.h"

// Threads the flag searches are spread over: the machine's cores, capped,
// unless TROVIKA_COMPILE_THREADS says how many.
inline constexpr int kFlagThreads = 0;

// Road classes 1..3 (motorway, trunk, primary) under the compiler's class
// codes (road class, plus 8 or 16 for one traveller only).
bool IsMainRoadCode(uint8_t classCode);

// How far the routing graph's blocks may grow: the file format takes 63
// blocks of 65535 nodes and 65535 edges each.
struct GraphBlockLimits {
    int blocks = 63;
    size_t elements = 65535;
};

// Beyond the size of a town the grid of blocks gives way to the halving
// partition, whose cuts follow the thin places of the network (a river,
// the roads between towns), so that fewer junctions lie on block borders
// and the flags take less time; up to `limits.blocks` blocks of some
// hundred edges, larger ones for a country, cut evenly when a block would
// pass `limits.elements`. The partition is stored in the nodes, so that it
// is made once. Throws std::invalid_argument when the graph does not fit.
void ChooseGraphBlocks(GraphInput& input, const GraphBlockLimits& limits = {});

// Sets the input's exact flag sets and its shortcuts, for a graph that is
// the only one of its map set (as the map compiler writes it).
void AddRoutingAids(GraphInput& input);
