// A street grid for tests, benchmarks and fuzz seeds, as input to the graph
// encoder: `side` x `side` junctions `spacing` map units apart, a street
// between horizontal and vertical neighbours, with a repeating pattern of
// one-way rows, speeds, class codes, penalty classes, ferries and
// second-part streets, a few turn bans inside blocks and overview shortcuts
// along block rows. Same options, same graph.
#pragma once

#include <cstdint>

#include "tools/GraphEncoder.h"

struct GraphGridOptions {
    int side = 50;
    int32_t spacing = 100;
    int gridCells = 3;
    int oneWayEvery = 7;      // every n-th row is one-way eastwards (0: none)
    int ferryEvery = 97;      // every n-th horizontal street is a ferry (0: none)
    int secondPartEvery = 3;  // rows with index % n == 1 are second part (0: none)
    int turnBans = 8;         // bans from a street into the one leaving its end downwards
    int shortcuts = 8;        // chains of three horizontal streets inside a block
};

// The input; edge 2 * (row * side + col) is the street east of junction
// (col, row) where there is one, the next index the one south of it.
GraphInput MakeGridGraph(const GraphGridOptions& options);
