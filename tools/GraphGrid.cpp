/*
 * Builds the grid in one sweep over the junctions, row by row, and then adds turn bans and
 * shortcuts that refer to streets by their edge index. Every property comes from the junction's
 * index or row by remainders, with no random source, which makes the graph repeatable.
 */
#include "tools/GraphGrid.h"

#include <map>
#include <utility>

GraphInput MakeGridGraph(const GraphGridOptions& o) {
    GraphInput in;
    in.gridCells = o.gridCells;
    const int side = o.side;
    for (int row = 0; row < side; ++row) {
        for (int col = 0; col < side; ++col)
            in.nodes.push_back({col * o.spacing, row * o.spacing, 0});
    }
    // These maps keep the index each street got, because the last column has no street east and
    // the last row none south.
    std::map<std::pair<int, int>, int> east;  // junction -> its street eastwards
    std::map<std::pair<int, int>, int> south;
    for (int row = 0; row < side; ++row) {
        for (int col = 0; col < side; ++col) {
            const int i = row * side + col;
            if (col + 1 < side) {
                GraphInputEdge e{i, i + 1, static_cast<uint32_t>(o.spacing)};
                // Speeds run from 5 to 315 in steps of 5 and start again at junction 63.
                e.speed = static_cast<uint32_t>(5 * (1 + i % 63));
                e.oneWay = o.oneWayEvery > 0 && row % o.oneWayEvery == 0;
                // The bits combine: junction 55 gets 0x18, junction 0 all three.
                e.penalties = static_cast<uint8_t>(
                    (i % 5 == 0 ? 0x8 : 0) | (i % 11 == 0 ? 0x10 : 0) | (i % 13 == 0 ? 0x20 : 0));
                e.kind = o.ferryEvery > 0 && i % o.ferryEvery == 0 ? 1 : 0;
                e.firstPart = o.secondPartEvery == 0 || row % o.secondPartEvery != 1;
                east[{col, row}] = static_cast<int>(in.edges.size());
                in.edges.push_back(e);
            }
            if (row + 1 < side) {
                GraphInputEdge e{i, i + side, 1000 + static_cast<uint32_t>(i % 4000)};
                e.classCode = static_cast<uint8_t>(i % 32);
                south[{col, row}] = static_cast<int>(in.edges.size());
                in.edges.push_back(e);
            }
        }
    }
    // Bans and shortcuts start at block corners' inner junctions, so that
    // every street they name lies in one block.
    const int cell = (side + o.gridCells - 1) / o.gridCells;
    for (int k = 0; k < o.turnBans; ++k) {
        const int bx = k % o.gridCells, by = (k / o.gridCells) % o.gridCells;
        const int col = bx * cell + 1, row = by * cell + 1 + k / (o.gridCells * o.gridCells);
        // Checked before the lookups, as `[]` on a missing junction would insert 0 and so name
        // edge 0. A skipped ban is not replaced.
        if (col + 2 >= side || row + 1 >= side) continue;
        // Even bans join two streets directly, with -1 for no street between; odd ones pass over a
        // middle street.
        if (k % 2 == 0) {
            in.restrictions.push_back({east[{col, row}], -1, south[{col + 1, row}]});
        } else {
            in.restrictions.push_back(
                {east[{col, row}], east[{col + 1, row}], south[{col + 2, row}]});
        }
    }
    for (int k = 0; k < o.shortcuts; ++k) {
        const int bx = k % o.gridCells, by = (k / o.gridCells) % o.gridCells;
        // Once each cell has had one, the next round moves down a row: with 3 x 3 cells, k = 0
        // starts at (2, 3) and k = 9 at (2, 4).
        const int col = bx * cell + 2, row = by * cell + 3 + k / (o.gridCells * o.gridCells);
        if (col + 3 >= side || row >= side) continue;
        in.shortcuts.push_back({east[{col, row}], east[{col + 1, row}], east[{col + 2, row}]});
    }
    return in;
}
