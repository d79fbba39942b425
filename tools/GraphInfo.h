// A text report of the routing graph files of a map set, for
// trovika_graph_info: every graph data, hierarchy and flag file of every
// area folder (kind, graph id, format code, bounds, each block's number,
// offset, sizes and method), then the block cache's statistics after every
// block of the graph set was read once, in full.
#pragma once

#include <string>

// The report of the map set at a device path; flagSet >= 0 also loads that
// arc-flag set. Files that fail to open are listed with their code;
// `loadResult`, when given, receives the graph manager's load result (0:
// the graphs were loaded).
std::string DescribeGraphSet(const std::string& mapSetPath, int flagSet,
                             int* loadResult = nullptr);
