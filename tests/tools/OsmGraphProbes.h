// Reading the routing graph the map compiler built, for the tools' tests:
// the graph node of an OSM junction, and the edges of a route report.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tools/OsmGraphCompiler.h"

// The graph node id of an OSM junction node; 0 when it is none.
inline uint32_t GraphNodeOf(const OsmGraph& g, int64_t osmNode) {
    for (size_t i = 0; i < g.edges.size(); ++i) {
        if (g.edges[i].nodes.front() == osmNode)
            return g.encoded.nodeIds[static_cast<size_t>(g.input.edges[i].from)];
        if (g.edges[i].nodes.back() == osmNode)
            return g.encoded.nodeIds[static_cast<size_t>(g.input.edges[i].to)];
    }
    return 0;
}

// The edge ids of a report's "edges" line; empty without one.
inline std::vector<uint32_t> ReportedEdges(const std::string& report) {
    std::vector<uint32_t> ids;
    const size_t at = report.find("\nedges");
    if (at == std::string::npos) return ids;
    std::stringstream line(report.substr(at + 6, report.find('\n', at + 1) - at - 6));
    std::string word;
    while (line >> word)
        ids.push_back(static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 0)));
    return ids;
}
