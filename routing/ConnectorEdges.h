// Connector edges and U-turn nodes of the routing graph. A connector edge
// (flag 0x2) stands for two ordinary edges that meet at a node between its
// ends; a U-turn node joins exactly one one-way edge in, one one-way edge
// out and one two-way edge, besides connectors.
//
// Threads: whoever owns the graph access (the route calculation's thread,
// or the UI thread while no calculation runs).
#pragma once

#include <cstdint>
#include <vector>

class GraphManager;

inline constexpr int kNoConnectorPair = -112;

// The two ordinary edges a connector stands for: the first edge leaving
// its first node whose far node is where an edge arriving at its second
// node starts (both lists in the graph's order). 0, -112 when none, or the
// graph's read error.
int FindConnectorPair(GraphManager& graph, uint32_t connector, uint32_t& first, uint32_t& second);

// Appends the connector edges at either node of `edge` whose pair holds
// `edge`; the number appended, or a read error of `edge` itself.
int FindConnectorsUsing(GraphManager& graph, uint32_t edge, std::vector<uint32_t>& out);

struct UturnEdges {
    uint32_t into = 0;     // one-way, into the node
    uint32_t leaving = 0;  // one-way, away from the node
    uint32_t twoWay = 0;
};

// Whether the node's edges, connectors left out, are exactly one one-way
// edge in, one one-way edge out and one two-way edge.
bool FindUturnEdges(GraphManager& graph, uint32_t node, UturnEdges& out);
