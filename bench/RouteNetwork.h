// The road network of the routing benchmarks: a 275 x 275 street grid
// (about 3 x 10^5 directed edges, 100 units apart) in 63 blocks, speeds
// from 5 to 130 km/h and one-way streets, written with exact arc flags for
// the time cost (flag set 0) into the build folder once (the flags take
// minutes) and reused by every benchmark that loads it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/files.h"
#include "tools/GraphEncoder.h"

namespace route_network {

constexpr int kSide = 275;
constexpr int kBlockCols = 7;
constexpr int kBlockRows = 9;
constexpr int kThreads = 3;
constexpr const char* kStamp = "route_search 1";

inline GraphInput MakeNetwork() {
    std::mt19937 rng(56);
    GraphInput in;
    in.classMasks = {0x2};
    for (int row = 0; row < kSide; ++row) {
        for (int col = 0; col < kSide; ++col) {
            const int block =
                (row * kBlockRows / kSide) * kBlockCols + col * kBlockCols / kSide + 1;
            in.nodes.push_back({col * 100, row * 100, block});
        }
    }
    for (int row = 0; row < kSide; ++row) {
        for (int col = 0; col < kSide; ++col) {
            const int i = row * kSide + col;
            for (int next : {col + 1 < kSide ? i + 1 : -1, row + 1 < kSide ? i + kSide : -1}) {
                if (next < 0) continue;
                GraphInputEdge e;
                e.from = i;
                e.to = next;
                e.length = 60 + rng() % 120;
                e.speed = 5 * (1 + rng() % 26);
                e.oneWay = rng() % 10 == 0;
                in.edges.push_back(e);
            }
        }
    }
    return in;
}

// Makes `binaryDir`/bench-data/route_search the device root, with the
// network's graph files in "\maps\pol" (written when missing). An empty
// answer, or why the files could not be written.
inline std::string UseNetworkFiles(const std::string& binaryDir, const GraphInput& input) {
    const std::filesystem::path host =
        std::filesystem::path(binaryDir) / "bench-data" / "route_search";
    const std::filesystem::path area = host / "maps" / "pol";
    const std::filesystem::path stamp = host / "stamp";
    std::string have;
    std::getline(std::ifstream(stamp), have);
    platform::SetDeviceRoot(host.string());
    if (have == kStamp) return {};
    std::filesystem::create_directories(area);
    std::fprintf(stderr, "writing the graph and its exact flags (once)...\n");
    GraphInput withFlags = input;
    withFlags.exactFlagSets = {{&TimeCost, nullptr, 1}};
    withFlags.flagThreads = kThreads;
    if (!SaveEncodedGraph("\\maps\\pol\\d1", EncodeGraph(withFlags)))
        return "cannot write the graph files";
    std::ofstream(stamp) << kStamp << "\n";
    return {};
}

}  // namespace route_network
