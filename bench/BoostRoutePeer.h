// Boost Graph's Dijkstra as the route searches' peer: a directed graph of
// integer edge lengths, searched from a node until the target is settled.
#pragma once

#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace boost_peer {

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, uint32_t>>;

struct Found {};

// Stops the Dijkstra when the target is settled.
class StopAt : public boost::default_dijkstra_visitor {
public:
    explicit StopAt(size_t target) : target_(target) {}
    void examine_vertex(size_t v, const Graph&) const {
        if (v == target_) throw Found{};
    }

private:
    size_t target_;
};

// The length of the shortest way between two nodes; UINT32_MAX without one.
// `distance` holds one entry per node.
inline uint32_t Distance(const Graph& g, size_t from, size_t to, std::vector<uint32_t>& distance) {
    std::fill(distance.begin(), distance.end(), std::numeric_limits<uint32_t>::max());
    try {
        boost::dijkstra_shortest_paths(
            g, from,
            boost::distance_map(
                boost::make_iterator_property_map(distance.begin(), boost::get(boost::vertex_index, g)))
                .visitor(StopAt(to)));
    } catch (const Found&) {
    }
    return distance[to];
}

// The timed loop of a benchmark: every pair once per iteration.
inline void TimeRoutes(benchmark::State& state, const Graph& g,
                       const std::vector<std::pair<int, int>>& pairs) {
    std::vector<uint32_t> distance(boost::num_vertices(g));
    for (auto _ : state) {
        for (const auto& [from, to] : pairs)
            benchmark::DoNotOptimize(Distance(g, size_t(from), size_t(to), distance));
    }
    state.counters["routes"] = static_cast<double>(pairs.size());
}

}  // namespace boost_peer
