/*
 * Fills in one GraphInput in place: a graph larger than a town is cut into blocks, with the block
 * stored in each node, and flag sets and main-road shortcuts are attached.
 */
#include "tools/OsmRoutingAids.h"

#include <algorithm>
#include <vector>

#include "tools/GraphOverview.h"

bool IsMainRoadCode(uint8_t classCode) {
    // Code 0 needs its own test, since (0 - 1) % 8 + 1 is 0 and would pass. Code 11 gives 3, a
    // main road; 12 gives 4.
    return classCode != 0 && (classCode - 1) % 8 + 1 <= 3;
}

void ChooseGraphBlocks(GraphInput& input, const GraphBlockLimits& limits) {
    constexpr size_t kTownEdges = 12000;
    constexpr size_t kEdgesPerBlock = 600;
    if (input.edges.size() <= kTownEdges) return;
    // With the default limits 12001 edges ask for 20 blocks, and 37800 or more for 63.
    input.bisectBlocks = static_cast<int>(std::clamp<size_t>(
        input.edges.size() / kEdgesPerBlock, 1, static_cast<size_t>(std::clamp(limits.blocks, 1, 63))));
    input.blockElements = std::min<size_t>(limits.elements, 65535);
    const std::vector<int> blockOf = PartitionGraphNodes(input);
    for (size_t i = 0; i < input.nodes.size(); ++i) input.nodes[i].block = blockOf[i];
}

void AddRoutingAids(GraphInput& input) {
    input.exactFlagSets = {
        {&TimeCost, nullptr, 1, true, 0},
        {&DistanceCost, nullptr, 1, true, 2},
        {&DistanceCost, nullptr, 8, false, 9},
    };
    input.flagThreads = kFlagThreads;
    input.onlyGraph = true;
    OverviewShortcuts shortcuts = FindOverviewShortcuts(
        input, [](const GraphInputEdge& e) { return IsMainRoadCode(e.classCode); });
    input.shortcuts = std::move(shortcuts.chains);
    input.shortcutSpeeds = std::move(shortcuts.speeds);
}
