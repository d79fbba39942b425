// What compiling an extract out of order costs: the same N x N tiled copy of
// Monaco (tools/OsmTiledExtract.h; 7 x 7 unless TROVIKA_BENCH_TILES names
// another size, e.g. "3"), made in the build folder when missing, compiled
// by trovika_osm_compile
// - as it is written: sorted by type then id, read as it is stored;
// - with its ways before its nodes, as `osmium cat` of the ways and then the
//   nodes writes it: the compile's first read meets a node after a way, says
//   so and starts again, reading the file once for each kind.
// Each run is the program of its own, its processor time (user and system,
// every thread) and peak memory (resident set) from wait4. The two alternate,
// sorted first, TROVIKA_BENCH_ROUNDS rounds (default 3): the machine's drift
// falls on both alike. Printed: each round's figures and ratio, then the
// medians and the median of the rounds' ratios.
//
// First checked, on the first round's outputs: both compiled, and the two
// map sets are the same, file for file and byte for byte.
//
// Run alone: at 7 x 7 each compile takes under a minute of processor time
// and about 300 MiB.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// libosmium's builders trip a false -Wstringop-overread of gcc once inlined.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <osmium/io/any_input.hpp>
#include <osmium/io/any_output.hpp>
#pragma GCC diagnostic pop

#include "ChildRuns.h"
#include "tests/support/SharedData.h"
#include "tools/OsmTiledExtract.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
    static const fs::path folder = fs::path(BinaryDir()) / "bench-country";
    return folder;
}

// The sorted file as a file of its ways, then its nodes, then its
// relations, whose header is the same but for its claim of an order.
bool WriteWaysFirst(const fs::path& sorted, const fs::path& target) {
    try {
        osmium::io::Header header;
        {
            osmium::io::Reader reader{sorted.string(), osmium::osm_entity_bits::nothing};
            header = reader.header();
            header.set("sorting", "");
            reader.close();
        }
        osmium::io::Writer writer{target.string(), header, osmium::io::overwrite::allow};
        for (const auto kind : {osmium::osm_entity_bits::way, osmium::osm_entity_bits::node,
                                osmium::osm_entity_bits::relation}) {
            osmium::io::Reader reader{sorted.string(), kind};
            while (osmium::memory::Buffer buffer = reader.read()) writer(std::move(buffer));
            reader.close();
        }
        writer.close();
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", target.c_str(), e.what());
        return false;
    }
}

// Every file under `folder` by its path there, with its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[fs::relative(e.path(), folder).string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return files;
}

// The first file the two sets do not hold alike, or empty.
std::string FirstDifference(const fs::path& a, const fs::path& b) {
    const std::map<std::string, std::string> one = Contents(a), other = Contents(b);
    for (const auto& [name, bytes] : one) {
        const auto there = other.find(name);
        if (there == other.end() || there->second != bytes) return name;
    }
    for (const auto& [name, bytes] : other) {
        if (one.count(name) == 0) return name;
    }
    return {};
}

}  // namespace

int main() {
    if (MonacoExtract().empty()) {
        std::printf("skipped: no data/monaco.osm.pbf in the sources\n");
        return 0;
    }
    const char* tilesText = std::getenv("TROVIKA_BENCH_TILES");
    const int tiles = std::clamp(tilesText != nullptr ? std::atoi(tilesText) : 7, 1, 26);
    const char* roundsText = std::getenv("TROVIKA_BENCH_ROUNDS");
    const int rounds = std::clamp(roundsText != nullptr ? std::atoi(roundsText) : 3, 1, 9);
    const std::string stem = "monaco-" + std::to_string(tiles) + "x" + std::to_string(tiles);
    const fs::path sorted = Folder() / (stem + ".osm.pbf");
    const fs::path waysFirst = Folder() / (stem + "-ways-first.osm.pbf");
    std::error_code ec;
    fs::create_directories(Folder(), ec);
    if (!fs::is_regular_file(sorted, ec) &&
        !InChild([&] {
             std::string error;
             if (WriteTiledExtract(MonacoExtract(), sorted.string(), tiles, nullptr, error)) {
                 return true;
             }
             std::fprintf(stderr, "%s\n", error.c_str());
             return false;
         }).ok) {
        std::printf("%s: the tiled extract could not be written\n", sorted.c_str());
        return 1;
    }
    if (!InChild([&] { return WriteWaysFirst(sorted, waysFirst); }).ok) {
        std::printf("%s: could not be written\n", waysFirst.c_str());
        return 1;
    }

    const fs::path compiler = fs::path(BinaryDir()) / "tools" / "trovika_osm_compile";
    const fs::path sortedSet = Folder() / "Sorted";
    const fs::path waysFirstSet = Folder() / "WaysFirst";
    std::printf("%dx%d tiles, %.0f MB of PBF\n", tiles, tiles,
                double(fs::file_size(sorted, ec)) / 1e6);
    std::printf("%-6s %12s %14s %10s %12s %14s\n", "round", "sorted_cpu_s", "reread_cpu_s",
                "cpu_ratio", "sorted_MiB", "reread_MiB");
    std::vector<double> sortedCpu, rereadCpu, ratios, sortedMiB, rereadMiB;
    for (int round = 0; round < rounds; ++round) {
        const Usage a = Program({compiler.string(), sorted.string(), sortedSet.string()});
        const Usage b = Program({compiler.string(), waysFirst.string(), waysFirstSet.string()});
        if (!a.ok || !b.ok) {
            std::printf("the compile of the %s file failed\n", !a.ok ? "sorted" : "ways-first");
            return 1;
        }
        if (round == 0) {
            const std::string differs = FirstDifference(sortedSet, waysFirstSet);
            if (!differs.empty()) {
                std::printf("the two map sets differ: %s\n", differs.c_str());
                return 1;
            }
        }
        sortedCpu.push_back(a.cpuSeconds);
        rereadCpu.push_back(b.cpuSeconds);
        ratios.push_back(b.cpuSeconds / a.cpuSeconds);
        sortedMiB.push_back(a.peakMiB);
        rereadMiB.push_back(b.peakMiB);
        std::printf("%-6d %12.2f %14.2f %10.2f %12.0f %14.0f\n", round + 1, a.cpuSeconds,
                    b.cpuSeconds, ratios.back(), a.peakMiB, b.peakMiB);
        std::fflush(stdout);
    }
    std::printf("%-6s %12.2f %14.2f %10.2f %12.0f %14.0f\n", "median", Median(sortedCpu),
                Median(rereadCpu), Median(ratios), Median(sortedMiB), Median(rereadMiB));
    std::printf("processor time out of order / sorted = %.2f (rounds %.2f to %.2f)\n",
                Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    for (const fs::path& p : {sortedSet, waysFirstSet, waysFirst}) fs::remove_all(p, ec);
    return 0;
}
