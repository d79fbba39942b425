/*
 * Finds, by reading node edge lists from the graph, which ordinary edges a connector replaces,
 * which connectors replace a given edge, and which nodes have the U-turn shape.
 * FindConnectorsUsing works backwards: it resolves each connector near the edge with
 * FindConnectorPair and keeps those whose pair names the edge.
 */
#include "routing/ConnectorEdges.h"

#include "routing/GraphManager.h"

int FindConnectorPair(GraphManager& graph, uint32_t connector, uint32_t& first, uint32_t& second) {
    GraphEdge c;
    int r = graph.GetEdge(connector, c);
    if (r != 0) return r;
    GraphEdge leaving[kGraphMaxNodeEdges];
    GraphEdge arriving[kGraphMaxNodeEdges];
    const int nl = graph.GetNodeEdges(c.first, leaving, 1);
    if (nl < 0) return nl;
    const int na = graph.GetNodeEdges(c.second, arriving, 0);
    if (na < 0) return na;
    for (int i = 0; i < nl; ++i) {
        // Connectors are skipped on both sides, so a connector can't be resolved to itself or to
        // another one.
        if ((leaving[i].flags & kEdgeConnector) != 0) continue;
        for (int j = 0; j < na; ++j) {
            if ((arriving[j].flags & kEdgeConnector) != 0) continue;
            if (leaving[i].second == arriving[j].first) {
                first = leaving[i].id;
                second = arriving[j].id;
                return 0;
            }
        }
    }
    return kNoConnectorPair;
}

int FindConnectorsUsing(GraphManager& graph, uint32_t edge, std::vector<uint32_t>& out) {
    GraphEdge x;
    const int r = graph.GetEdge(edge, x);
    if (r != 0) return r;
    int stored = 0;
    for (uint32_t node : {x.first, x.second}) {
        if (node == 0) continue;
        GraphEdge edges[kGraphMaxNodeEdges];
        // A failed read gives a negative n, the loop does not run, and the node counts as having
        // no connectors.
        const int n = graph.GetNodeEdges(node, edges, 1);
        for (int i = 0; i < n; ++i) {
            if ((edges[i].flags & kEdgeConnector) == 0) continue;
            uint32_t a = 0;
            uint32_t b = 0;
            if (FindConnectorPair(graph, edges[i].id, a, b) == 0 && (a == edge || b == edge)) {
                out.push_back(edges[i].id);
                ++stored;
            }
        }
    }
    return stored;
}

bool FindUturnEdges(GraphManager& graph, uint32_t node, UturnEdges& out) {
    GraphEdge edges[kGraphMaxNodeEdges];
    const int n = graph.GetNodeEdges(node, edges, 1);
    UturnEdges found;
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const GraphEdge& e = edges[i];
        if ((e.flags & kEdgeConnector) != 0) continue;
        ++kept;
        // Tested before the one-way flag, so an edge marked with both counts as leading into the
        // node.
        if ((e.flags & kEdgeReversed) != 0) {
            found.into = e.id;
        } else if ((e.flags & kEdgeOneWay) != 0) {
            found.leaving = e.id;
        } else {
            found.twoWay = e.id;
        }
    }
    // Both tests are needed. Two two-way edges and one leaving make 3 but leave into at 0; a
    // second two-way edge beside a full set makes 4.
    if (kept != 3 || found.into == 0 || found.leaving == 0 || found.twoWay == 0) return false;
    out = found;
    return true;
}
