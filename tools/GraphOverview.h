// The overview level of a routing graph: shortcuts over the main roads,
// each a run of two or more edges of one class that follow one another
// through junctions where the main road goes straight on (one way in, one
// way on, whatever minor roads join there), all inside one block.
//
// A shortcut is never cheaper than the edges it stands for, under the
// time, distance and blended costs alike (its length is theirs, its speed
// is lowered until its cost is no less than theirs), and no shortcut
// touches a junction with a turn ban or an edge that tolls, unpaved
// surface, a third penalty class or a ferry could make dearer: the
// overview only adds ways that the detailed graph already has at the same
// or a higher cost, so a route found with it is a route found without it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/GraphEncoder.h"

struct OverviewShortcuts {
    std::vector<std::vector<int>> chains;  // caller edge indexes, in travel order
    std::vector<uint32_t> speeds;          // per chain, the shortcut's speed
};

// The shortcuts over the edges `isMain` accepts among those cars may use
// (class mask without bit 0), at most `limit` of them.
OverviewShortcuts FindOverviewShortcuts(const GraphInput& input,
                                        const std::function<bool(const GraphInputEdge&)>& isMain,
                                        size_t limit = 60000);

// The speed (1..256) at which one edge of the chain's summed length costs
// no less than the chain's edges do under every cost function; 0 when none.
uint32_t HonestShortcutSpeed(const GraphInput& input, const std::vector<int>& chain);
