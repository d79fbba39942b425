// Compiling a region of every size: 1 x 1, 3 x 3, 5 x 5 and 10 x 10 tiled
// copies of Monaco (tools/OsmTiledExtract.h; 10 x 10 is about 150 MB of PBF
// and 18 million nodes; TROVIKA_BENCH_TILES lists other sizes, e.g. "20"),
// made in the build folder when missing. At each size, side by side:
// - ours: the whole map compile (trovika_osm_compile: routing graph with its
//   arc flags, map layers, address search, POIs), as a user runs it: the
//   program of its own, which sets its allocator up first;
// - Routino's planetsplitter (Debian's routino), building its routing
//   database from the same file: the whole program with its default steps
//   (parse the file, prune and compact the nodes, segments, ways and
//   relations, write nodes.mem, segments.mem, ways.mem and relations.mem),
//   run as a process of its own;
// - `osmium cat` of the file (Debian osmium-tool): reading and writing it
//   once, for scale.
// Each run's processor time (user and system, every thread) and peak memory
// (resident set) are its own, from wait4. The runs alternate, ours first,
// TROVIKA_BENCH_ROUNDS rounds (default 1), medians printed.
//
// First checked, on the first round's outputs: both compiled; our set is
// whole (its routing graph with the three flag sets, the map layers'
// geoset and map.inf) and Routino's database has its four files; and,
// where there are links between tiles, the shortest car route from the
// south-west tile to the north-east one is found by both, of lengths within
// 10 % of each other (the two cut the roads at the points differently, and
// Routino rounds to 100 m).
//
// Aims: processor time ours / planetsplitter's at most 2 at every size,
// peak memory at most 2 at 10 x 10. Run alone: the 10 x 10 compile takes a
// minute on two cores and half a GB.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildRuns.h"
#include "RoutinoPeer.h"
#include "tests/support/SharedData.h"
#include "tools/OsmTiledExtract.h"

namespace fs = std::filesystem;

namespace {

bool Installed(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

const fs::path& Folder() {
    static const fs::path folder = fs::path(BinaryDir()) / "bench-country";
    return folder;
}

std::vector<int> Sizes() {
    const char* v = std::getenv("TROVIKA_BENCH_TILES");
    std::vector<int> sizes;
    std::stringstream list(v != nullptr ? v : "1,3,5,10");
    for (std::string item; std::getline(list, item, ',');) {
        const int n = std::atoi(item.c_str());
        if (n >= 1 && n <= 26) sizes.push_back(n);
    }
    return sizes;
}

struct Extract {
    std::string path;
    // The first link's south-west end and the last link's north-east end
    // (degrees); none with one tile.
    bool linked = false;
    double fromLon = 0, fromLat = 0, toLon = 0, toLat = 0;
};

// The tiled extract and the ends of its links, written when missing (in a
// child process: libosmium's thread pool, once started, does not survive
// the forks of the runs); an empty path when it cannot be.
Extract TiledExtract(int tiles) {
    Extract e;
    const std::string stem = "monaco-" + std::to_string(tiles) + "x" + std::to_string(tiles);
    const fs::path file = Folder() / (stem + ".osm.pbf");
    const fs::path ends = Folder() / (stem + ".ends");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || !fs::is_regular_file(ends, ec)) {
        fs::create_directories(Folder(), ec);
        const Usage written = InChild([&] {
            TiledExtractSummary summary;
            std::string error;
            if (!WriteTiledExtract(MonacoExtract(), file.string(), tiles, &summary, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return false;
            }
            std::ofstream out(ends);
            if (!summary.links.empty()) {
                const TiledExtractLink &first = summary.links.front(),
                                       &last = summary.links.back();
                out.precision(9);
                out << first.fromLon << ' ' << first.fromLat << ' ' << last.toLon << ' '
                    << last.toLat << '\n';
            }
            return static_cast<bool>(out);
        });
        if (!written.ok) return e;
    }
    std::ifstream in(ends);
    e.linked = static_cast<bool>(in >> e.fromLon >> e.fromLat >> e.toLon >> e.toLat);
    e.path = file.string();
    return e;
}

// The route runs' ends: the extract's links' far ends.
RouteEnds Ends(const Extract& e) { return {e.fromLon, e.fromLat, e.toLon, e.toLat, 7}; }

// What is wrong with the outputs of one size, or empty.
std::string CheckOutputs(const fs::path& ours, const fs::path& routino, const Extract& e) {
    for (const char* file : {"map.inf", "geoset.map", "fra/d1.g", "fra/d1.m", "fra/d1.gf0",
                             "fra/d1.gf2", "fra/d1.gf9"}) {
        std::error_code ec;
        if (fs::file_size(ours / file, ec) == 0 || ec) return "our set has no " + std::string(file);
    }
    for (const char* file : {"nodes.mem", "segments.mem", "ways.mem", "relations.mem"}) {
        std::error_code ec;
        if (fs::file_size(routino / file, ec) == 0 || ec)
            return "Routino's database has no " + std::string(file);
    }
    if (!e.linked) return {};
    const double a =
        RunOurRoute(fs::path(BinaryDir()) / "tools" / "trovika_route", ours, Ends(e)).lengthM;
    const double b = RunRoutinoRoute(routino, Ends(e)).lengthM;
    std::printf("  check: route across the tiles %.1f km ours, %.1f km Routino's\n", a / 1000,
                b / 1000);
    if (a <= 0 || b <= 0) return "a route across the tiles was not found";
    if (std::abs(a - b) > 0.1 * b) return "the routes across the tiles differ by more than 10 %";
    return {};
}

}  // namespace

int main() {
    if (MonacoExtract().empty()) {
        std::printf("skipped: no data/monaco.osm.pbf in the sources\n");
        return 0;
    }
    if (!Installed("planetsplitter") || !Installed("routino-router")) {
        std::printf("skipped: Routino (planetsplitter, routino-router) is not installed\n");
        return 0;
    }
    const bool osmium = Installed("osmium");
    const char* roundsText = std::getenv("TROVIKA_BENCH_ROUNDS");
    const int rounds = std::clamp(roundsText != nullptr ? std::atoi(roundsText) : 1, 1, 9);
    bool allWithin = true, allChecked = true;
    std::printf("%-7s %10s %10s %10s %9s %9s %9s %8s %8s\n", "tiles", "ours_cpu_s", "peer_cpu_s",
                "cat_cpu_s", "ours_MiB", "peer_MiB", "cpu_ratio", "MiB_ratio", "aims");
    const fs::path compiler = fs::path(BinaryDir()) / "tools" / "trovika_osm_compile";
    for (const int tiles : Sizes()) {
        const Extract e = TiledExtract(tiles);
        if (e.path.empty()) {
            std::printf("%dx%d: the tiled extract could not be written\n", tiles, tiles);
            return 1;
        }
        const fs::path ours = Folder() / ("Country" + std::to_string(tiles));
        const fs::path routino = Folder() / ("routino" + std::to_string(tiles));
        std::vector<double> oursCpu, peerCpu, catCpu, oursMiB, peerMiB;
        for (int round = 0; round < rounds; ++round) {
            const Usage a = Program({compiler.string(), e.path, ours.string()});
            std::error_code ec;
            fs::remove_all(routino, ec);
            fs::create_directories(routino, ec);
            const Usage b = Program({"planetsplitter", "--dir=" + routino.string(),
                                     "--tagging=/usr/share/routino/tagging.xml", e.path});
            if (!a.ok || !b.ok) {
                std::printf("%dx%d: %s failed\n", tiles, tiles,
                            !a.ok ? "our compile" : "planetsplitter");
                return 1;
            }
            if (round == 0) {
                const std::string wrong = CheckOutputs(ours, routino, e);
                if (!wrong.empty()) {
                    std::printf("%dx%d: %s\n", tiles, tiles, wrong.c_str());
                    allChecked = false;
                }
            }
            oursCpu.push_back(a.cpuSeconds);
            peerCpu.push_back(b.cpuSeconds);
            oursMiB.push_back(a.peakMiB);
            peerMiB.push_back(b.peakMiB);
            if (osmium) {
                const fs::path copy = Folder() / "copy.osm.pbf";
                catCpu.push_back(
                    Program({"osmium", "cat", "-O", "-o", copy.string(), e.path}).cpuSeconds);
                fs::remove(copy, ec);
            }
        }
        const double cpuRatio = Median(oursCpu) / Median(peerCpu);
        const double memRatio = Median(oursMiB) / Median(peerMiB);
        // Peak memory is aimed at only for the country size: a small
        // region's compile holds the program's fixed tables beside a
        // database of a few MB.
        const bool within = cpuRatio <= 2 && (tiles < 10 || memRatio <= 2);
        allWithin = allWithin && within;
        std::printf("%2dx%-4d %10.2f %10.2f %10.2f %9.0f %9.0f %9.2f %8.2f %8s\n", tiles, tiles,
                    Median(oursCpu), Median(peerCpu), Median(catCpu), Median(oursMiB),
                    Median(peerMiB), cpuRatio, memRatio, within ? "met" : "missed");
        std::fflush(stdout);
    }
    std::error_code ec;
    for (const int tiles : Sizes()) fs::remove_all(Folder() / ("routino" + std::to_string(tiles)), ec);
    std::printf("%s\n", !allChecked ? "outputs: NOT as expected"
                        : allWithin ? "aims: met at every size"
                                    : "aims: missed at some size");
    return allChecked ? 0 : 1;
}
