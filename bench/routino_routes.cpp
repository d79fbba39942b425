// Car routes across Monaco, the program's against Routino's (Debian's
// routino, run as a peer where installed): the map set the map compiler
// writes from data/monaco.osm.pbf beside a planetsplitter database of the
// same extract, and seeded pairs of points at road junctions, both by
// distance: the first 20 pairs, then 200 further ones. Each pair runs
// alternately: `trovika_route` (the program's whole calculation: snapping
// both ends, the worker thread, its data requests through the caller's
// Wait, leg building, on a freshly opened map set as a start of the program
// has it) and `routino-router` (its closest-point and route steps as its
// --logtime prints them), each as a process of its own.
// First checked, on the 20 pairs: both find every route, and the routes'
// lengths summed over the pairs agree within 10 % (a pair's may differ
// more: the two cut the road at the points differently, Routino rounds to
// 100 m and its car profile refuses some roads ours takes; such pairs are
// listed). Of the further pairs, those that either side does not route are
// counted and left out; the others' lengths summed must agree within 10 %
// too, and those of 85 % of the pairs each within 10 % and 100 m.
//
// Printed for the 20 pairs: the calculation time ours / Routino's route
// and closest-point steps (sums over the pairs, aim: at most 1), and the
// whole process's wall time ours / routino-router's (aim: at most 1),
// medians of five rounds. Then for each set of pairs, a pair's time being
// the median of its five: ours / Routino's median pair, and the worst
// pair's ratio (aim: at most 0.8 and at most 2).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "RoutinoPeer.h"
#include "tests/support/SharedData.h"
#include "tools/OsmGraphCompiler.h"
#include "tools/OsmMapCompiler.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPairs = 20;
constexpr int kFurtherPairs = 200;
constexpr int kRounds = 5;

struct Point {
    double lon = 0, lat = 0;
};

// The pair's ends as the route runs take them.
RouteEnds Ends(const Point& a, const Point& b) { return {a.lon, a.lat, b.lon, b.lat, 6}; }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}


// One pair's runs: its times in each round, both sides, and what round 0
// found.
struct PairTimes {
    std::vector<double> oursSteps, peerSteps, oursWall, peerWall;
    double oursLengthM = 0, peerLengthM = 0;
    bool oursFound = false, peerFound = false;

    void add(const RouteRun& ours, const RouteRun& peer) {
        oursSteps.push_back(ours.stepsMs);
        peerSteps.push_back(peer.stepsMs);
        oursWall.push_back(ours.wallMs);
        peerWall.push_back(peer.wallMs);
        if (ours.ok) oursLengthM = ours.lengthM;
    }
    bool Both() const { return oursFound && peerFound; }
    bool LengthsAgree() const {
        return std::abs(oursLengthM - peerLengthM) <= 0.1 * peerLengthM + 100;
    }
};

// Empty when both route every one of the 20 pairs and their lengths sum to
// within 10 %; the pairs that differ more are listed either way.
std::string CheckFirstPairs(const std::vector<std::pair<Point, Point>>& pairs,
                            const std::vector<PairTimes>& times) {
    int unrouted = 0;
    double ours = 0, peer = 0;
    for (size_t k = 0; k < size_t(kPairs); ++k) {
        const PairTimes& t = times[k];
        ours += t.oursLengthM, peer += t.peerLengthM;
        if (t.Both() && t.LengthsAgree()) continue;
        std::printf("pair %zu (%.6f %.6f -> %.6f %.6f): ours %s %.0f m, Routino's %s %.0f m\n", k,
                    pairs[k].first.lon, pairs[k].first.lat, pairs[k].second.lon,
                    pairs[k].second.lat, t.oursFound ? "found" : "not found", t.oursLengthM,
                    t.peerFound ? "found" : "not found", t.peerLengthM);
        unrouted += !t.Both();
    }
    if (unrouted == 0 && std::abs(ours - peer) <= 0.1 * peer) return {};
    char why[160];
    std::snprintf(why, sizeof why,
                  "the two routers disagree (%d pairs unrouted; %.0f against %.0f m in all)",
                  unrouted, ours, peer);
    return why;
}

// Empty when the pairs routed by both agree: lengths summed within 10 %,
// and 85 % of the pairs each within 10 % and 100 m. Says how many either
// side left unrouted.
std::string CheckFurtherPairs(const std::vector<PairTimes>& times) {
    int routed = 0, agree = 0, oursOnly = 0, peerOnly = 0, neither = 0;
    double ours = 0, peer = 0;
    for (const PairTimes& t : times) {
        if (!t.Both()) {
            oursOnly += t.oursFound, peerOnly += t.peerFound;
            neither += !t.oursFound && !t.peerFound;
            continue;
        }
        ++routed;
        agree += t.LengthsAgree();
        ours += t.oursLengthM, peer += t.peerLengthM;
    }
    std::printf(
        "%zu further pairs: %d routed by both (%.0f m, Routino's %.0f m; %d within 10 %% and "
        "100 m), left out: %d routed by ours only, %d by Routino's only, %d by neither\n",
        times.size(), routed, ours, peer, agree, oursOnly, peerOnly, neither);
    if (routed == 0 || std::abs(ours - peer) > 0.1 * peer || agree * 20 < routed * 17)
        return "the two routers disagree";
    return {};
}

// By pair, over the pairs both routed: a pair's time is the median of its
// rounds; the median pair of each side and the worst pair's ratio, for the
// calculation and for the process.
void ReportByPair(const char* name, const std::vector<PairTimes>& times,
                  const std::pair<Point, Point>* pairs) {
    struct Measure {
        const char* what;
        std::vector<double> PairTimes::*ours;
        std::vector<double> PairTimes::*peer;
    };
    const Measure measures[2] = {{"calculation", &PairTimes::oursSteps, &PairTimes::peerSteps},
                                 {"process", &PairTimes::oursWall, &PairTimes::peerWall}};
    for (const Measure& m : measures) {
        std::vector<double> ours, peer, ratios;
        double worst = 0;
        size_t worstPair = 0;
        double worstOurs = 0, worstPeer = 0;
        int above = 0;
        for (size_t k = 0; k < times.size(); ++k) {
            if (!times[k].Both()) continue;
            const double o = Median(times[k].*m.ours), p = Median(times[k].*m.peer);
            ours.push_back(o);
            peer.push_back(p);
            ratios.push_back(o / p);
            above += o > 2 * p;
            if (o / p > worst) worst = o / p, worstPair = k, worstOurs = o, worstPeer = p;
        }
        std::printf(
            "%s, %s by pair: ours %.2f ms, Routino's %.2f ms (medians); ours / Routino's = %.2f "
            "(aim: at most 0.8); median pair ratio %.2f; worst pair %.2f (%.2f against %.2f ms, "
            "%.6f %.6f -> %.6f %.6f), %d above 2 (aim: none)\n",
            name, m.what, Median(ours), Median(peer), Median(ours) / Median(peer), Median(ratios),
            worst, worstOurs, worstPeer, pairs[worstPair].first.lon, pairs[worstPair].first.lat,
            pairs[worstPair].second.lon, pairs[worstPair].second.lat, above);
        // The pairs above 2, each with its rounds, so that a slow pair can
        // be run again by itself and its slow rounds told from a slow route.
        for (size_t k = 0; k < times.size(); ++k) {
            if (!times[k].Both()) continue;
            const std::vector<double>& o = times[k].*m.ours;
            const std::vector<double>& p = times[k].*m.peer;
            if (Median(o) <= 2 * Median(p)) continue;
            std::printf("  above 2: %.6f %.6f %.6f %.6f, %.0f m; ours", pairs[k].first.lon,
                        pairs[k].first.lat, pairs[k].second.lon, pairs[k].second.lat,
                        times[k].oursLengthM);
            for (double t : o) std::printf(" %.2f", t);
            std::printf(" ms, Routino's");
            for (double t : p) std::printf(" %.2f", t);
            std::printf(" ms\n");
        }
    }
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
    while (pairs.size() < size_t(kPairs + kFurtherPairs)) {
        const Point a = junctions[pick(random)], b = junctions[pick(random)];
        const double dx = (a.lon - b.lon) * 80000, dy = (a.lat - b.lat) * 111000;
        if (std::hypot(dx, dy) >= 500) pairs.push_back({a, b});
    }
    // Round 0 checks the answers (and is timed with the others).
    std::vector<PairTimes> times(pairs.size());
    for (int round = 0; round < kRounds; ++round) {
        for (size_t k = 0; k < pairs.size(); ++k) {
            // Alternately first, so that neither always finds the other's
            // files warm.
            RouteRun ours, peer;
            if ((k + size_t(round)) % 2 == 0) {
                ours = RunOurRoute(tool, folder / "Monaco", Ends(pairs[k].first, pairs[k].second));
                peer = RunRoutinoRoute(folder / "routino", Ends(pairs[k].first, pairs[k].second));
            } else {
                peer = RunRoutinoRoute(folder / "routino", Ends(pairs[k].first, pairs[k].second));
                ours = RunOurRoute(tool, folder / "Monaco", Ends(pairs[k].first, pairs[k].second));
            }
            if (round == 0) {
                times[k].peerLengthM = peer.lengthM;
                times[k].oursFound = ours.ok;
                times[k].peerFound = peer.ok;
            }
            times[k].add(ours, peer);
        }
        if (round == 0) {
            const std::string why = CheckFirstPairs(pairs, times);
            if (!why.empty()) {
                fs::remove_all(folder);
                std::printf("%s: nothing timed\n", why.c_str());
                return 1;
            }
        }
    }
    fs::remove_all(folder);
    // The 20 pairs as before: sums over the pairs per round.
    std::vector<double> stepRatios, wallRatios;
    double oursSteps = 0, peerSteps = 0, oursWall = 0, peerWall = 0, oursLength = 0,
           peerLength = 0;
    for (int round = 0; round < kRounds; ++round) {
        double s[2] = {}, w[2] = {};
        for (size_t k = 0; k < size_t(kPairs); ++k) {
            s[0] += times[k].oursSteps[size_t(round)], s[1] += times[k].peerSteps[size_t(round)];
            w[0] += times[k].oursWall[size_t(round)], w[1] += times[k].peerWall[size_t(round)];
        }
        stepRatios.push_back(s[0] / s[1]);
        wallRatios.push_back(w[0] / w[1]);
        oursSteps += s[0], peerSteps += s[1], oursWall += w[0], peerWall += w[1];
    }
    for (size_t k = 0; k < size_t(kPairs); ++k) {
        oursLength += times[k].oursLengthM;
        peerLength += times[k].peerLengthM;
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
    const std::vector<PairTimes> twenty(times.begin(), times.begin() + kPairs);
    const std::vector<PairTimes> further(times.begin() + kPairs, times.end());
    ReportByPair("the 20 pairs", twenty, pairs.data());
    const std::string why = CheckFurtherPairs(further);
    if (!why.empty()) {
        std::printf("the further pairs: %s: not compared\n", why.c_str());
        return 1;
    }
    ReportByPair("200 further pairs", further, pairs.data() + kPairs);
    return 0;
}
