// Car routes across Monaco, the program's against Routino's (Debian's
// routino, run as a peer where installed): the map set the map compiler
// writes from data/monaco.osm.pbf beside a planetsplitter database of the
// same extract, and 20 seeded pairs of points at road junctions, both by
// distance. Each pair runs alternately: `trovika_route` (the program's whole
// calculation: snapping both ends, the worker thread, its data requests
// through the caller's Wait, leg building, on a freshly opened map set as a
// start of the program has it) and `routino-router` (its closest-point and
// route steps as its --logtime prints them), each as a process of its own.
// First checked: both find every route, and the routes' lengths summed
// over the pairs agree within 10 % (a pair's may differ more: the two cut
// the road at the points differently, Routino rounds to 100 m and its car
// profile refuses some roads ours takes; such pairs are listed).
//
// Printed: the calculation time ours / Routino's route and closest-point
// steps (sums over the pairs, aim: at most 1), and the whole process's wall
// time ours / routino-router's (aim: at most 1), medians of five rounds.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/SharedData.h"
#include "tools/OsmGraphCompiler.h"
#include "tools/OsmMapCompiler.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPairs = 20;
constexpr int kRounds = 5;

struct Point {
    double lon = 0, lat = 0;
};

// What one process printed and how long it ran.
struct Run {
    bool ok = false;
    double stepsMs = 0;  // the calculation as the process timed it
    double wallMs = 0;   // the whole process
    double lengthM = 0;
};

std::string Capture(const std::string& command, double& wallMs) {
    const auto start = std::chrono::steady_clock::now();
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = pclose(pipe);
    wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) out += "\nexit " + std::to_string(status);
    return out;
}

std::string Coordinates(const Point& a, const Point& b, const char* format) {
    char text[256];
    std::snprintf(text, sizeof text, format, a.lon, a.lat, b.lon, b.lat);
    return text;
}

Run Ours(const fs::path& tool, const fs::path& mapSet, const Point& a, const Point& b) {
    Run r;
    const std::string out = Capture("'" + tool.string() + "' '" + mapSet.string() + "' " +
                                        Coordinates(a, b, "%.6f %.6f %.6f %.6f") + " distance 2>&1",
                                    r.wallMs);
    const size_t time = out.find("\ntime ");
    const size_t length = out.find("\nlength ");
    r.ok = out.find("status 2") != std::string::npos && time != std::string::npos &&
           length != std::string::npos;
    if (r.ok) {
        r.stepsMs = std::atof(out.c_str() + time + 6);
        r.lengthM = std::atof(out.c_str() + length + 8);
    }
    return r;
}

// Sums the durations --logtime prints for the steps that find the closest
// points and the route ("[  0:00.006906] Found ...").
// The route's text goes to shortest.txt in the folder it runs in (with
// the text on standard output Routino prints no step times).
Run Routino(const fs::path& database, const Point& a, const Point& b) {
    Run r;
    const fs::path text = database / "shortest.txt";
    fs::remove(text);
    const std::string out =
        Capture("cd '" + database.string() +
                    "' && routino-router --dir=. "
                    "--profiles=/usr/share/routino/profiles.xml --transport=motorcar --shortest "
                    "--output-text --logtime --loggable " +
                    Coordinates(a, b, "--lon1=%.6f --lat1=%.6f --lon2=%.6f --lat2=%.6f") + " 2>&1",
                r.wallMs);
    for (size_t at = out.find("] Found "); at != std::string::npos;
         at = out.find("] Found ", at + 1)) {
        const size_t open = out.rfind('[', at);
        int minutes = 0;
        double seconds = 0;
        if (open != std::string::npos &&
            std::sscanf(out.c_str() + open, "[ %d:%lf]", &minutes, &seconds) == 2) {
            r.stepsMs += (minutes * 60 + seconds) * 1000.0;
        }
    }
    // The last point's "Total Distance" column: "  1.8 km".
    std::string route;
    if (FILE* file = std::fopen(text.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) route.append(buffer, n);
        std::fclose(file);
    }
    const size_t last = route.rfind("Waypt#2");
    if (last != std::string::npos) {
        const size_t line = route.rfind('\n', last) + 1;
        double lat = 0, lon = 0, sectionKm = 0, sectionMin = 0, totalKm = 0;
        if (std::sscanf(route.c_str() + line, "%lf %lf %lf km %lf min %lf km", &lat, &lon,
                        &sectionKm, &sectionMin, &totalKm) == 5) {
            r.lengthM = totalKm * 1000.0;
        }
    }
    r.ok = r.lengthM > 0;
    return r;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main() {
    if (MonacoExtract().empty()) {
        std::printf("skipped: no data/monaco.osm.pbf in the sources\n");
        return 0;
    }
    if (std::system("command -v routino-router >/dev/null 2>&1 && "
                    "command -v planetsplitter >/dev/null 2>&1") != 0) {
        std::printf("skipped: Routino (routino-router, planetsplitter) is not installed\n");
        return 0;
    }
    const fs::path tool = fs::path(TROVIKA_BINARY_DIR) / "tools" / "trovika_route";
    if (!fs::exists(tool)) {
        std::printf("skipped: %s is not built\n", tool.c_str());
        return 0;
    }
    const fs::path folder =
        fs::temp_directory_path() / ("trovika-routino-bench-" + std::to_string(getpid()));
    fs::create_directories(folder / "routino");
    std::string error;
    OsmCompileOptions options;
    options.input = MonacoExtract();
    options.target = (folder / "Monaco").string();
    OsmGraph graph;
    if (!CompileOsmMap(options, nullptr, error) || !BuildOsmGraph(MonacoExtract(), graph, error)) {
        std::printf("could not compile the map: %s\n", error.c_str());
        fs::remove_all(folder);
        return 1;
    }
    const std::string split = "planetsplitter --dir='" + (folder / "routino").string() +
                              "' --tagging=/usr/share/routino/tagging.xml '" + MonacoExtract() +
                              "' >/dev/null 2>&1";
    if (std::system(split.c_str()) != 0) {
        std::printf("planetsplitter failed\n");
        fs::remove_all(folder);
        return 1;
    }
    // Junctions of car roads, a pair's ends at least 500 m apart.
    std::vector<Point> junctions;
    for (size_t i = 0; i < graph.input.edges.size(); ++i) {
        if (!graph.edges[i].car) continue;
        const GraphInputNode& n = graph.input.nodes[size_t(graph.input.edges[i].from)];
        junctions.push_back({n.x / 100000.0, n.y / 100000.0});
    }
    std::mt19937 random(125);
    std::uniform_int_distribution<size_t> pick(0, junctions.size() - 1);
    std::vector<std::pair<Point, Point>> pairs;
    while (pairs.size() < size_t(kPairs)) {
        const Point a = junctions[pick(random)], b = junctions[pick(random)];
        const double dx = (a.lon - b.lon) * 80000, dy = (a.lat - b.lat) * 111000;
        if (std::hypot(dx, dy) >= 500) pairs.push_back({a, b});
    }
    int disagree = 0;
    double oursLength = 0, peerLength = 0;
    std::vector<double> stepRatios, wallRatios;
    double oursSteps = 0, peerSteps = 0, oursWall = 0, peerWall = 0;
    for (int round = 0; round < kRounds; ++round) {
        double s[2] = {}, w[2] = {};
        for (size_t k = 0; k < pairs.size(); ++k) {
            // Alternately first, so that neither always finds the other's
            // files warm.
            Run ours, peer;
            if ((k + size_t(round)) % 2 == 0) {
                ours = Ours(tool, folder / "Monaco", pairs[k].first, pairs[k].second);
                peer = Routino(folder / "routino", pairs[k].first, pairs[k].second);
            } else {
                peer = Routino(folder / "routino", pairs[k].first, pairs[k].second);
                ours = Ours(tool, folder / "Monaco", pairs[k].first, pairs[k].second);
            }
            if (round == 0) {
                oursLength += ours.lengthM, peerLength += peer.lengthM;
                if (!ours.ok || !peer.ok ||
                    std::abs(ours.lengthM - peer.lengthM) > 0.1 * peer.lengthM + 100) {
                    std::printf(
                        "pair %zu (%.6f %.6f -> %.6f %.6f): ours %s %.0f m, Routino's %s "
                        "%.0f m\n",
                        k, pairs[k].first.lon, pairs[k].first.lat, pairs[k].second.lon,
                        pairs[k].second.lat, ours.ok ? "found" : "not found", ours.lengthM,
                        peer.ok ? "found" : "not found", peer.lengthM);
                    disagree += !ours.ok || !peer.ok;
                }
            }
            s[0] += ours.stepsMs, s[1] += peer.stepsMs;
            w[0] += ours.wallMs, w[1] += peer.wallMs;
        }
        if (round == 0 && std::abs(oursLength - peerLength) > 0.1 * peerLength) ++disagree;
        if (disagree > 0) break;
        stepRatios.push_back(s[0] / s[1]);
        wallRatios.push_back(w[0] / w[1]);
        oursSteps += s[0], peerSteps += s[1], oursWall += w[0], peerWall += w[1];
    }
    fs::remove_all(folder);
    if (disagree > 0) {
        std::printf(
            "the two routers disagree (%d pairs unrouted; %.0f against %.0f m in all): "
            "nothing timed\n",
            disagree, oursLength, peerLength);
        return 1;
    }
    const double routes = double(kPairs) * kRounds;
    std::printf("%d pairs x %d rounds, alternately; %.0f m of routes, Routino's %.0f m\n", kPairs,
                kRounds, oursLength, peerLength);
    std::printf(
        "calculation: ours %.2f ms, Routino's route and closest-point steps %.2f ms a "
        "route; ours / Routino's = %.2f (median of the rounds; aim: at most 1)\n",
        oursSteps / routes, peerSteps / routes, Median(stepRatios));
    std::printf(
        "process: trovika_route %.1f ms, routino-router %.1f ms wall a route; "
        "trovika_route / routino-router = %.2f (median of the rounds; aim: at most 1)\n",
        oursWall / routes, peerWall / routes, Median(wallRatios));
    return 0;
}
