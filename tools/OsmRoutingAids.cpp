#include "tools/OsmRoutingAids.h"

#include <algorithm>

#include "tools/GraphOverview.h"

bool IsMainRoadCode(uint8_t classCode) {
    return classCode != 0 && (classCode - 1) % 8 + 1 <= 3;
}

void ChooseGraphBlocks(GraphInput& input) {
    constexpr size_t kTownEdges = 12000;
    constexpr size_t kEdgesPerBlock = 600;
    if (input.edges.size() <= kTownEdges) return;
    input.bisectBlocks = static_cast<int>(std::min<size_t>(63, input.edges.size() / kEdgesPerBlock));
}

void AddRoutingAids(GraphInput& input) {
    input.exactFlagSets = {
        {&TimeCost, nullptr, 1, true, 0},
        {&DistanceCost, nullptr, 1, true, 2},
        {&DistanceCost, nullptr, 8, false, 9},
    };
    input.flagThreads = kFlagThreads;
    OverviewShortcuts shortcuts = FindOverviewShortcuts(
        input, [](const GraphInputEdge& e) { return IsMainRoadCode(e.classCode); });
    input.shortcuts = std::move(shortcuts.chains);
    input.shortcutSpeeds = std::move(shortcuts.speeds);
}
