// The routing graph the map compiler makes of OpenStreetMap data: the tag
// rules on small hand-made extracts, routes on them through trovika_route's
// report, the road layer's link to the edges, and on the Monaco extract
// car and pedestrian routes checked against the OSM data itself (read here
// with libosmium) and against a plain Dijkstra over the raw way graph.
#include <gtest/gtest.h>

#include "tools/OsmGraphCompiler.h"
#include "OsmGraphProbes.h"
// libosmium's builders trip a false -Wstringop-overread once inlined (a gcc
// warning that clang does not know).
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <osmium/geom/haversine.hpp>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>
#pragma GCC diagnostic pop

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mapdata/MapFolderSet.h"
#include "mapdata/LayerFileSet.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/ObjectDecoderThread.h"
#include "mapdata/OpenMapSet.h"
#include "mapdata/Route.h"
#include "routing/GraphManager.h"
#include "routing/GraphRouter.h"
#include "routing/RoadSnapper.h"
#include "routing/RouteCalculation.h"
#include "routing/RouteSearch.h"
#include "search/GeosetLayerSource.h"
#include "support/CachedOsmMap.h"
#include "support/SharedData.h"
#include "support/TempDeviceRoot.h"
#include "tests/tools/RouteAidsCheck.h"
#include "tools/OsmMapCompiler.h"
#include "tools/RouteReport.h"

namespace fs = std::filesystem;

namespace {

// A host file for one test, removed afterwards.
class TempFile {
public:
    TempFile(const std::string& name, const std::string& content) {
        std::string pattern = (fs::temp_directory_path() / "trovika-w59-graph-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make " << pattern;
        folder_ = pattern;
        std::ofstream(folder_ / name, std::ios::binary) << content;
        path_ = (folder_ / name).string();
    }
    ~TempFile() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    fs::path folder_;
    std::string path_;
};

struct Way {
    int64_t id;
    std::vector<int64_t> nodes;
    std::string tags;  // k=v pairs, ';'-separated
};

std::string TagXml(const std::string& tags) {
    std::string out;
    std::stringstream list(tags);
    std::string pair;
    while (std::getline(list, pair, ';')) {
        const size_t eq = pair.find('=');
        out += "  <tag k=\"" + pair.substr(0, eq) + "\" v=\"" + pair.substr(eq + 1) + "\"/>\n";
    }
    return out;
}

// OSM XML of nodes (id -> lon, lat), ways and relations given as XML.
std::string Extract(const std::map<int64_t, std::pair<double, double>>& nodes,
                    const std::vector<Way>& ways, const std::string& relations = "") {
    std::string xml = "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n";
    char line[160];
    for (const auto& [id, at] : nodes) {
        std::snprintf(line, sizeof line,
                      " <node id=\"%lld\" version=\"1\" lat=\"%.7f\" lon=\"%.7f\"/>\n",
                      static_cast<long long>(id), at.second, at.first);
        xml += line;
    }
    for (const Way& w : ways) {
        xml += " <way id=\"" + std::to_string(w.id) + "\" version=\"1\">\n";
        for (int64_t n : w.nodes) xml += "  <nd ref=\"" + std::to_string(n) + "\"/>\n";
        xml += TagXml(w.tags) + " </way>\n";
    }
    return xml + relations + "</osm>\n";
}

std::string Restriction(int64_t id, const std::string& kind, int64_t from, const char* viaType,
                        int64_t via, int64_t to) {
    std::string xml = " <relation id=\"" + std::to_string(id) + "\" version=\"1\">\n";
    if (from != 0)
        xml += "  <member type=\"way\" ref=\"" + std::to_string(from) + "\" role=\"from\"/>\n";
    xml += "  <member type=\"" + std::string(viaType) + "\" ref=\"" + std::to_string(via) +
           "\" role=\"via\"/>\n";
    if (to != 0) xml += "  <member type=\"way\" ref=\"" + std::to_string(to) + "\" role=\"to\"/>\n";
    return xml + TagXml("type=restriction;restriction=" + kind) + " </relation>\n";
}

// The graph's edges of a way, in the way's node order.
std::vector<const OsmGraphEdge*> EdgesOf(const OsmGraph& g, int64_t way) {
    std::vector<const OsmGraphEdge*> out;
    for (const OsmGraphEdge& e : g.edges) {
        if (e.wayId == way) out.push_back(&e);
    }
    return out;
}

// Each tagged way alone between two nodes of its own, 100 m northwards;
// two streets join their south and their north ends, so that no way is an
// island.
TEST(OsmGraphCompilerTest, TagsGiveAccessDirectionSpeedAndFlags) {
    struct Case {
        const char* name;
        const char* tags;
        bool car, foot, oneWay, reversed;
        uint32_t speed;
        uint8_t penalties;
    };
    const Case cases[] = {
        {"residential", "highway=residential", true, true, false, false, 30, 0},
        {"one-way", "highway=residential;oneway=yes", true, true, true, false, 30, 0},
        {"one-way against the nodes", "highway=tertiary;oneway=-1", true, true, true, true, 40, 0},
        {"roundabout", "highway=primary;junction=roundabout", true, true, true, false, 60, 0},
        {"motorway link two-way", "highway=motorway_link;oneway=no", true, false, false, false, 60,
         0},
        {"motorway", "highway=motorway", true, false, true, false, 110, 0},
        {"footway", "highway=footway", false, true, false, false, 5, 0},
        {"steps", "highway=steps", false, true, false, false, 5, 0},
        {"private road", "highway=service;access=private", false, false, false, false, 15, 0},
        {"private but walkable", "highway=service;access=private;foot=yes", false, true, false,
         false, 15, 0},
        {"no cars", "highway=residential;motor_vehicle=no", false, true, false, false, 30, 0},
        {"cars despite access=no", "highway=residential;access=no;motorcar=yes", true, false, false,
         false, 30, 0},
        {"no pedestrians", "highway=secondary;foot=no", true, false, false, false, 50, 0},
        {"limit", "highway=primary;maxspeed=70", true, true, false, false, 70, 0},
        {"limit in mph", "highway=primary;maxspeed=30 mph", true, true, false, false, 50, 0},
        {"zone limit", "highway=primary;maxspeed=FR:urban", true, true, false, false, 50, 0},
        {"urban traffic zone", "highway=primary;zone:traffic=FR:urban", true, true, false, false,
         50, 0},
        {"in a built-up area", "highway=trunk;urban=yes", true, true, false, false, 50, 0},
        {"urban but signed", "highway=primary;maxspeed=70;source:maxspeed=sign;urban=yes", true,
         true, false, false, 70, 0},
        {"rural traffic zone", "highway=primary;zone:traffic=DE:rural", true, true, false, false,
         60, 0},
        {"toll, unpaved", "highway=tertiary;toll=yes;surface=gravel", true, true, false, false, 40,
         kEdgePenaltyToll | kEdgePenaltyUnpaved},
    };
    std::map<int64_t, std::pair<double, double>> nodes;
    std::vector<Way> ways;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int64_t a = 2 * int64_t(i) + 1;
        nodes[a] = {7.40 + 0.001 * double(i), 43.730};
        nodes[a + 1] = {7.40 + 0.001 * double(i), 43.7309};
        ways.push_back({100 + int64_t(i), {a, a + 1}, cases[i].tags});
    }
    Way south{900, {}, "highway=residential"}, north{901, {}, "highway=residential"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        south.nodes.push_back(2 * int64_t(i) + 1);
        north.nodes.push_back(2 * int64_t(i) + 2);
    }
    ways.push_back(south);
    ways.push_back(north);
    TempFile file("tags.osm", Extract(nodes, ways));
    OsmGraph g;
    std::string error;
    ASSERT_TRUE(BuildOsmGraph(file.Path(), g, error)) << error;

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::vector<const OsmGraphEdge*> edges = EdgesOf(g, 100 + int64_t(i));
        // A way nobody may use draws as a road without an edge.
        ASSERT_EQ(edges.size(), c.car || c.foot ? 1u : 0u);
        ASSERT_EQ(g.pieces.at(100 + int64_t(i)).size(), 1u);
        if (edges.empty()) {
            EXPECT_EQ(g.pieces.at(100 + int64_t(i))[0].edgeId, 0u);
            continue;
        }
        const OsmGraphEdge& e = *edges[0];
        const GraphInputEdge& in = g.input.edges[size_t(&e - g.edges.data())];
        EXPECT_EQ(e.car, c.car);
        EXPECT_EQ(e.foot, c.foot);
        EXPECT_EQ(in.oneWay, c.oneWay);
        EXPECT_EQ(e.nodes.front(), c.reversed ? 2 * int64_t(i) + 2 : 2 * int64_t(i) + 1);
        EXPECT_EQ(in.speed, c.speed);
        EXPECT_EQ(in.penalties, c.penalties);
        EXPECT_NEAR(in.length, 100, 1);
        // The class mask word forbids exactly the profiles that may not pass.
        const uint32_t mask = g.input.classMasks[in.classCode];
        EXPECT_EQ((mask & kCarForbidden) == 0, c.car);
        EXPECT_EQ((mask & kFootForbidden) == 0, c.foot);
        // The road piece runs the way the edge does.
        const auto& piece = g.pieces.at(100 + int64_t(i))[0];
        EXPECT_EQ(piece.edgeId, e.edgeId);
        EXPECT_EQ(piece.points.front().second < piece.points.back().second, !c.reversed);
    }
}

// Primary roads that tag no limit, one inside and one outside a square
// boundary whose centre is the place `place`, one inside tagging 70:
// within a city's area the town's 50 km/h holds where nothing else is
// tagged.
TEST(OsmGraphCompilerTest, UntaggedRoadsInACitysAreaAreNotTakenFasterThanFifty) {
    struct Case {
        const char* place;
        uint32_t inside, outside, signedInside;
    };
    for (const Case& c : {Case{"city", 50, 60, 70}, Case{"town", 60, 60, 70}}) {
        SCOPED_TRACE(c.place);
        // The boundary: a box of about 2.4 by 2.2 km, in two ways.
        std::map<int64_t, std::pair<double, double>> nodes = {
            {1, {7.40, 43.70}},  {2, {7.43, 43.70}},   {3, {7.43, 43.72}},  {4, {7.40, 43.72}},
            {11, {7.41, 43.71}}, {12, {7.41, 43.711}}, {13, {7.42, 43.71}}, {14, {7.42, 43.711}},
            {21, {7.45, 43.71}}, {22, {7.45, 43.711}}};
        const std::vector<Way> ways = {{50, {1, 2, 3}, "boundary=administrative"},
                                       {51, {3, 4, 1}, "boundary=administrative"},
                                       {100, {11, 12}, "highway=primary"},
                                       {101, {13, 14}, "highway=primary;maxspeed=70"},
                                       {102, {21, 22}, "highway=primary"},
                                       {103, {11, 13, 21}, "highway=residential"},
                                       {104, {12, 14, 22}, "highway=residential"}};
        const std::string relation =
            " <relation id=\"60\" version=\"1\">\n"
            "  <member type=\"way\" ref=\"50\" role=\"outer\"/>\n"
            "  <member type=\"way\" ref=\"51\" role=\"outer\"/>\n"
            "  <member type=\"node\" ref=\"90\" role=\"admin_centre\"/>\n" +
            TagXml("type=boundary;boundary=administrative;admin_level=8") + " </relation>\n";
        std::string xml = Extract(nodes, ways, relation);
        xml.insert(xml.find(" <way"),
                   " <node id=\"90\" version=\"1\" lat=\"43.715\" "
                   "lon=\"7.415\">\n" +
                       TagXml(std::string("place=") + c.place) + " </node>\n");
        TempFile file("city.osm", xml);
        OsmGraph g;
        std::string error;
        ASSERT_TRUE(BuildOsmGraph(file.Path(), g, error)) << error;
        const auto speed = [&](int64_t way) {
            const std::vector<const OsmGraphEdge*> edges = EdgesOf(g, way);
            EXPECT_EQ(edges.size(), 1u);
            return edges.empty() ? 0u : g.input.edges[size_t(edges[0] - g.edges.data())].speed;
        };
        EXPECT_EQ(speed(100), c.inside);
        EXPECT_EQ(speed(102), c.outside);
        EXPECT_EQ(speed(101), c.signedInside);
    }
}

//        A(1) --w1 one-way--> B(2)
//        |  \                 |
//        w3   w5 footway      w4
//        |        \           |
//   C(3) ----- w2 ------------ D(4)          E(5) w6 one-node way
//
// w7 is a closed loop hanging off D (a ring through D back to D); w8 a way
// that only repeats D. A ban forbids turning from w1 into w4 at B, another
// going from w3 along w2 into w4.
struct Square {
    std::map<int64_t, std::pair<double, double>> nodes = {
        {1, {7.4200, 43.7310}}, {2, {7.4212, 43.7310}}, {3, {7.4194, 43.7301}},
        {4, {7.4212, 43.7301}}, {5, {7.4230, 43.7301}}, {6, {7.4220, 43.7296}},
        {7, {7.4225, 43.7300}}};
    std::vector<Way> ways = {{1, {1, 2}, "highway=residential;oneway=yes"},
                             {2, {3, 4}, "highway=residential"},
                             {3, {1, 3}, "highway=residential"},
                             {4, {2, 4}, "highway=residential"},
                             {5, {1, 4}, "highway=footway"},
                             {6, {5}, "highway=residential"},
                             {7, {4, 6, 7, 4}, "highway=service"},
                             {8, {4, 4}, "highway=service"}};
    std::string relations =
        Restriction(20, "no_right_turn", 1, "node", 2, 4) +
        Restriction(21, "no_left_turn", 3, "node", 3, 0) +     // no "to"
        Restriction(22, "no_left_turn", 3, "node", 99, 2) +    // via missing
        Restriction(23, "only_straight_on", 3, "way", 9, 2) +  // via way missing
        Restriction(24, "no_straight_on", 3, "way", 2, 4);
};

// Compiles the extract into the map set "\\Map" of the device root.
bool CompileIntoMap(const TempFile& file, const TempDeviceRoot& root, OsmCompileResult* result,
                    std::string& error) {
    OsmCompileOptions options;
    options.input = file.Path();
    options.target = root.HostPath("\\Map");
    return CompileOsmMap(options, result, error);
}

// The graph and the map layers of the map set "\\Map" the test compiled, as
// the program opens them.
struct CompiledGraphAndMap {
    MapFolderSet folders;
    GraphManager graph{&folders, 0};
    SearchMapSetFiles files;
    std::unique_ptr<MapLayerSet> map;

    bool Open() {
        folders.Scan("\\Map");
        if (graph.LoadGraphs() != 0) return false;
        files.GetFolderSet().Scan("\\Map");
        files.SetCacheBudgets(1 << 20, 1 << 20);
        files.Load();
        map = OpenMapSet(files, {});
        return map != nullptr;
    }
};

// The map set "\\Map" as the program opens it, with the program's router on it.
struct RoutedMapSet {
    SearchMapSetFiles files;
    std::unique_ptr<MapLayerSet> map;
    std::unique_ptr<GraphRouter> router;

    bool Open() {
        files.GetFolderSet().Scan("\\Map");
        files.SetCacheBudgets(4 << 20, 4 << 20);
        files.Load();
        map = OpenMapSet(files, {});
        if (map == nullptr) return false;
        router = std::make_unique<GraphRouter>(map.get(), &files.GetFolderSet(), 0);
        return true;
    }
};

TEST(OsmGraphCompilerTest, RoutesKeepOneWaysBansAndAccessAndTheRoadLayerLinksEveryEdge) {
    const Square square;
    TempFile file("square.osm", Extract(square.nodes, square.ways, square.relations));
    TempDeviceRoot root;
    OsmCompileResult result;
    std::string error;
    ASSERT_TRUE(CompileIntoMap(file, root, &result, error)) << error;
    EXPECT_EQ(result.graph.singleNodeWays, 1u);
    EXPECT_EQ(result.graph.selfLoops, 1u);
    EXPECT_EQ(result.graph.badRestrictions, 3u);
    EXPECT_EQ(result.graph.restrictions, 2u);
    // The loop is cut at its middle node: two edges.
    EXPECT_EQ(result.graph.edges, 7u);

    OsmGraph g;
    ASSERT_TRUE(BuildOsmGraph(file.Path(), g, error)) << error;
    std::map<uint32_t, int64_t> wayOf;
    for (const OsmGraphEdge& e : g.edges) wayOf[e.edgeId] = e.wayId;
    std::set<std::vector<int64_t>> bans;
    for (const GraphInputRestriction& r : g.input.restrictions) {
        std::vector<int64_t> ways = {g.edges[size_t(r.from)].wayId, g.edges[size_t(r.to)].wayId};
        if (r.via >= 0) ways.insert(ways.begin() + 1, g.edges[size_t(r.via)].wayId);
        bans.insert(ways);
    }
    EXPECT_EQ(bans, (std::set<std::vector<int64_t>>{{1, 4}, {3, 2, 4}}));

    struct Trip {
        const char* name;
        int64_t from, to;
        bool foot;
        std::vector<int64_t> ways;
    };
    const Trip trips[] = {
        {"along the one-way street", 1, 2, false, {1}},
        {"against it: round the block", 2, 1, false, {4, 2, 3}},
        {"the banned turn is driven round", 1, 4, false, {3, 2}},
        {"walking takes the footway", 1, 4, true, {5}},
        {"walking ignores the one-way rule", 2, 1, true, {1}},
    };
    for (const Trip& t : trips) {
        SCOPED_TRACE(t.name);
        RouteRequest request;
        request.from = GraphNodeOf(g, t.from);
        request.to = GraphNodeOf(g, t.to);
        request.distance = true;
        request.pedestrian = t.foot;
        ASSERT_NE(request.from, 0u);
        ASSERT_NE(request.to, 0u);
        const std::string report = DescribeRoute("\\Map", request);
        std::vector<int64_t> ways;
        for (uint32_t id : ReportedEdges(report)) ways.push_back(wayOf[id]);
        EXPECT_EQ(ways, t.ways) << report;
    }

    // Every edge's road object carries its id and runs between its nodes.
    CompiledGraphAndMap opened;
    ASSERT_TRUE(opened.Open()) << "the written map set opens with its graph";
    RoadSnapper snapper(opened.graph, *opened.map);
    for (const OsmGraphEdge& e : g.edges) {
        SCOPED_TRACE(e.wayId);
        const RoadPosition at = snapper.LocateElement(e.edgeId);
        ASSERT_FALSE(at.Empty());
        EXPECT_EQ(at.elementId, e.edgeId);
        const std::unique_ptr<PolylineGeometry> line = snapper.ElementGeometry(at);
        ASSERT_NE(line, nullptr);
        GraphEdge edge;
        GraphNode first, second;
        ASSERT_EQ(opened.graph.GetEdge(e.edgeId, edge), 0);
        ASSERT_EQ(opened.graph.GetNode(edge.first, first), 0);
        ASSERT_EQ(opened.graph.GetNode(edge.second, second), 0);
        EXPECT_EQ(line->X(0), first.x);
        EXPECT_EQ(line->Y(0), first.y);
        EXPECT_EQ(line->X(line->PointCount() - 1), second.x);
        EXPECT_EQ(line->Y(line->PointCount() - 1), second.y);
    }
    // A car is never snapped to the footway, a pedestrian may be.
    const int32_t midX = 742060, midY = 4373055;
    snapper.SetForbiddenClasses(kCarForbidden);
    EXPECT_NE(wayOf[snapper.Snap(midX, midY, kNoHeading).elementId], 5);
    snapper.SetForbiddenClasses(kFootForbidden);
    EXPECT_EQ(wayOf[snapper.Snap(midX, midY, kNoHeading).elementId], 5);
}

// A junction J where the left turn from W into N is banned; the legal way
// goes on to K, round the one-way ring K-L-M and back through J. The other
// way round, by P and Q, is longer.
//
//        P ---------- Q
//        |            |
//        |            N        L
//        |            |      /   )
//        W ---------- J ---- K    )
//                            (  /
//                              M
TEST(OsmGraphCompilerTest, ABanThatNeedsALoopIsDrivenRoundTheLoop) {
    const std::map<int64_t, std::pair<double, double>> nodes = {
        {1, {7.4400, 43.7400}}, {2, {7.4420, 43.7400}}, {3, {7.4445, 43.7400}},
        {4, {7.4455, 43.7405}}, {5, {7.4455, 43.7395}}, {6, {7.4420, 43.7420}},
        {7, {7.4400, 43.7480}}, {8, {7.4420, 43.7480}}};
    const std::vector<Way> ways = {{40, {1, 2}, "highway=residential"},
                                   {41, {2, 3}, "highway=residential"},
                                   {42, {2, 6}, "highway=residential"},
                                   {43, {3, 4, 5, 3}, "highway=residential;junction=roundabout"},
                                   {44, {1, 7}, "highway=residential"},
                                   {45, {7, 8}, "highway=residential"},
                                   {46, {8, 6}, "highway=residential"}};
    TempFile file("loop.osm",
                  Extract(nodes, ways, Restriction(50, "no_left_turn", 40, "node", 2, 42)));
    TempDeviceRoot root;
    std::string error;
    ASSERT_TRUE(CompileIntoMap(file, root, nullptr, error)) << error;
    OsmGraph g;
    ASSERT_TRUE(BuildOsmGraph(file.Path(), g, error)) << error;
    std::map<uint32_t, int64_t> wayOf;
    std::map<uint32_t, uint32_t> metres;
    for (size_t i = 0; i < g.edges.size(); ++i) {
        wayOf[g.edges[i].edgeId] = g.edges[i].wayId;
        metres[g.edges[i].edgeId] = g.input.edges[i].length;
    }

    struct Trip {
        const char* name;
        int64_t from, to;
        std::vector<int64_t> ways;
    };
    const Trip trips[] = {
        {"the banned turn: round the ring and back through J", 1, 6, {40, 41, 43, 43, 41, 42}},
        {"coming back from K the turn is allowed", 3, 6, {41, 42}},
        {"straight on is not banned", 1, 3, {40, 41}},
    };
    for (const Trip& t : trips) {
        for (const bool distance : {true, false}) {
            SCOPED_TRACE(testing::Message() << t.name << (distance ? ", by distance" : ", by time"));
            RouteRequest request;
            request.from = GraphNodeOf(g, t.from);
            request.to = GraphNodeOf(g, t.to);
            request.distance = distance;
            const std::string report = DescribeRoute("\\Map", request);
            std::vector<int64_t> ways;
            uint32_t length = 0;
            for (uint32_t id : ReportedEdges(report)) {
                ways.push_back(wayOf[id]);
                length += metres[id];
            }
            EXPECT_EQ(ways, t.ways) << report;
            if (t.from == 1 && t.to == 6) {
                EXPECT_LT(length, 1200u) << "the way by P and Q";
            }
        }
    }
}

// A ring of streets M1..M4; service roads I1-I2-I3 that only a footway
// joins to it at M2; a one-way street from M3 into a dead end T.
//
//   M4 ---- M3 --one-way--> T
//   |       |                      I3
//   |       |                      |
//   M1 ---- M2 ~~footway~~ I1 ---- I2
TEST(OsmGraphCompilerTest, IslandsAreClosedToWhoCannotLeaveThemAndSnappingPassesThemBy) {
    const std::map<int64_t, std::pair<double, double>> nodes = {
        {1, {7.4300, 43.7300}}, {2, {7.4310, 43.7300}}, {3, {7.4310, 43.7310}},
        {4, {7.4300, 43.7310}}, {5, {7.4320, 43.7300}}, {6, {7.4330, 43.7300}},
        {7, {7.4330, 43.7306}}, {8, {7.4320, 43.7310}}};
    const std::vector<Way> ways = {{31, {1, 2}, "highway=residential"},
                                   {32, {2, 3}, "highway=residential"},
                                   {33, {3, 4}, "highway=residential"},
                                   {34, {4, 1}, "highway=residential"},
                                   {35, {2, 5}, "highway=footway"},
                                   {36, {5, 6}, "highway=service"},
                                   {37, {6, 7}, "highway=service"},
                                   {38, {3, 8}, "highway=residential;oneway=yes"}};
    TempFile file("islands.osm", Extract(nodes, ways));
    TempDeviceRoot root;
    OsmCompileResult result;
    std::string error;
    ASSERT_TRUE(CompileIntoMap(file, root, &result, error)) << error;
    EXPECT_EQ(result.graph.carIslandEdges, 3u);
    EXPECT_EQ(result.graph.footIslandEdges, 0u);

    OsmGraph g;
    ASSERT_TRUE(BuildOsmGraph(file.Path(), g, error)) << error;
    std::map<uint32_t, int64_t> wayOf;
    for (const OsmGraphEdge& e : g.edges) {
        wayOf[e.edgeId] = e.wayId;
        const bool island = e.wayId >= 36;
        EXPECT_EQ(e.car, !island && e.wayId != 35) << e.wayId;
        EXPECT_TRUE(e.foot) << e.wayId;
        const uint32_t mask = g.input.classMasks[g.input.edges[size_t(&e - g.edges.data())].classCode];
        EXPECT_EQ((mask & kCarForbidden) != 0, !e.car) << e.wayId;
    }

    CompiledGraphAndMap opened;
    ASSERT_TRUE(opened.Open()) << "the written map set opens with its graph";
    RoadSnapper snapper(opened.graph, *opened.map);
    struct Point {
        const char* name;
        double lon, lat;
        int64_t carWay, footWay;
    };
    const Point points[] = {
        {"beside the service road", 7.4331, 43.7303, 32, 37},
        {"beside the dead end", 7.4315, 43.73085, 32, 38},
        {"on the ring", 7.4305, 43.73001, 31, 31},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(p.name);
        const auto x = int32_t(std::lround(p.lon * 100000)), y = int32_t(std::lround(p.lat * 100000));
        snapper.SetForbiddenClasses(kCarForbidden);
        EXPECT_EQ(wayOf[snapper.Snap(x, y, kNoHeading).elementId], p.carWay);
        snapper.SetForbiddenClasses(kFootForbidden);
        EXPECT_EQ(wayOf[snapper.Snap(x, y, kNoHeading).elementId], p.footWay);
    }
}

// --- Monaco --------------------------------------------------------------------

// The OSM data as this test reads it, with its own reading of the tags.
struct RawWay {
    std::vector<int64_t> nodes;
    bool car = false;
    bool foot = false;
    int direction = 0;  // cars: 1 along the nodes only, -1 against them only
    std::string highway;
};

bool Refusing(const char* v) {
    return v != nullptr && (std::strcmp(v, "no") == 0 || std::strcmp(v, "private") == 0);
}

class RawOsm : public osmium::handler::Handler {
public:
    std::map<int64_t, RawWay> ways;
    std::map<int64_t, osmium::Location> locations;
    // (from way, via node) -> the to ways of the bans, and of the only_ rules.
    std::map<std::pair<int64_t, int64_t>, std::set<int64_t>> no, only;

    void way(const osmium::Way& w) {
        const osmium::TagList& t = w.tags();
        const char* h = t["highway"];
        if (h == nullptr) return;
        static const std::set<std::string> cars = {
            "motorway",     "motorway_link", "trunk",          "trunk_link", "primary",
            "primary_link", "secondary",     "secondary_link", "tertiary",   "tertiary_link",
            "residential",  "unclassified",  "living_street",  "road",       "service"};
        static const std::set<std::string> feet = {"pedestrian", "footway", "steps", "path",
                                                   "cycleway"};
        const std::string highway = h;
        if (cars.count(highway) == 0 && feet.count(highway) == 0) return;
        RawWay r;
        r.highway = highway;
        const char* general = t["access"];
        const char* motor = t["motorcar"] != nullptr        ? t["motorcar"]
                            : t["motor_vehicle"] != nullptr ? t["motor_vehicle"]
                            : t["vehicle"] != nullptr       ? t["vehicle"]
                                                            : general;
        r.car = cars.count(highway) != 0 && !Refusing(motor);
        r.foot = highway.rfind("motorway", 0) != 0 &&
                 !Refusing(t["foot"] != nullptr ? t["foot"] : general);
        const std::string oneway = t.get_value_by_key("oneway", "");
        if (oneway == "yes" || oneway == "1" || oneway == "true") r.direction = 1;
        if (oneway == "-1") r.direction = -1;
        if (oneway != "no" &&
            (t.has_tag("junction", "roundabout") || highway.rfind("motorway", 0) == 0) &&
            r.direction == 0)
            r.direction = 1;
        for (const osmium::NodeRef& n : w.nodes()) {
            if (!n.location().valid()) continue;
            if (!r.nodes.empty() && r.nodes.back() == n.ref()) continue;
            r.nodes.push_back(n.ref());
            locations[n.ref()] = n.location();
        }
        if (r.nodes.size() >= 2) ways[w.id()] = std::move(r);
    }

    void relation(const osmium::Relation& rel) {
        const osmium::TagList& t = rel.tags();
        if (!t.has_tag("type", "restriction") || t["restriction"] == nullptr) return;
        int64_t from = 0, via = 0, to = 0;
        for (const osmium::RelationMember& m : rel.members()) {
            if (std::strcmp(m.role(), "from") == 0) from = m.ref();
            if (std::strcmp(m.role(), "to") == 0) to = m.ref();
            if (std::strcmp(m.role(), "via") == 0 && m.type() == osmium::item_type::node)
                via = m.ref();
        }
        if (from == 0 || via == 0 || to == 0) return;
        const std::string kind = t["restriction"];
        (kind.rfind("only_", 0) == 0 ? only : no)[{from, via}].insert(to);
    }

    double Metres(int64_t a, int64_t b) const {
        return osmium::geom::haversine::distance(osmium::geom::Coordinates{locations.at(a)},
                                                 osmium::geom::Coordinates{locations.at(b)});
    }

    bool TurnAllowed(int64_t fromWay, int64_t via, int64_t toWay) const {
        if (const auto it = no.find({fromWay, via}); it != no.end() && it->second.count(toWay) != 0)
            return false;
        if (const auto it = only.find({fromWay, via});
            it != only.end() && it->second.count(toWay) == 0)
            return false;
        return true;
    }
};

struct Step {
    int64_t way;
    int64_t a, b;  // consecutive OSM nodes, in the order travelled
};

// A plain Dijkstra over the raw way graph: for pedestrians over the nodes,
// for cars over the directed node pairs, so that turn bans between ways
// can be kept. The length of the shortest route; infinity without one.
class RawRouter {
public:
    RawRouter(const RawOsm& osm, bool car) : osm_(osm), car_(car) {
        for (const auto& [id, w] : osm.ways) {
            if (!(car ? w.car : w.foot)) continue;
            for (size_t i = 0; i + 1 < w.nodes.size(); ++i) {
                if (!car || w.direction >= 0) arcs_.push_back({id, w.nodes[i], w.nodes[i + 1]});
                if (!car || w.direction <= 0) arcs_.push_back({id, w.nodes[i + 1], w.nodes[i]});
            }
        }
        for (size_t i = 0; i < arcs_.size(); ++i) leaving_[arcs_[i].a].push_back(i);
        const auto vertices = [this](size_t n) {
            while (boost::num_vertices(graph_) < n) boost::add_vertex(graph_);
        };
        if (car) {
            // One vertex per arc; moving on from an arc's end to an arc
            // leaving it costs that arc's length unless the turn is banned.
            vertices(arcs_.size() + 1);
            for (size_t i = 0; i < arcs_.size(); ++i) {
                for (size_t j : leaving_[arcs_[i].b]) {
                    if (arcs_[j].b == arcs_[i].a && arcs_[j].way == arcs_[i].way)
                        continue;  // U-turn
                    if (!osm.TurnAllowed(arcs_[i].way, arcs_[i].b, arcs_[j].way)) continue;
                    boost::add_edge(i, j, osm.Metres(arcs_[j].a, arcs_[j].b), graph_);
                }
            }
        } else {
            for (const Step& s : arcs_) {
                const auto [it, fresh] = vertex_.emplace(s.a, vertex_.size());
                (void)it;
                (void)fresh;
                vertex_.emplace(s.b, vertex_.size());
            }
            vertices(vertex_.size());
            for (const Step& s : arcs_)
                boost::add_edge(vertex_[s.a], vertex_[s.b], osm.Metres(s.a, s.b), graph_);
        }
    }

    double Shortest(int64_t from, int64_t to) {
        size_t source;
        Graph& g = graph_;
        if (car_) {
            // The extra vertex leads to the arcs leaving the start.
            source = arcs_.size();
            boost::clear_out_edges(source, g);
            for (size_t j : leaving_[from])
                boost::add_edge(source, j, osm_.Metres(arcs_[j].a, arcs_[j].b), g);
        } else {
            source = vertex_.at(from);
        }
        std::vector<double> distance(boost::num_vertices(g));
        boost::dijkstra_shortest_paths(g, source,
                                       boost::distance_map(boost::make_iterator_property_map(
                                           distance.begin(), boost::get(boost::vertex_index, g))));
        if (!car_) return distance[vertex_.at(to)];
        double best = std::numeric_limits<double>::max();
        for (size_t i = 0; i < arcs_.size(); ++i) {
            if (arcs_[i].b == to) best = std::min(best, distance[i]);
        }
        return best;
    }

private:
    using Graph =
        boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                              boost::property<boost::edge_weight_t, double>>;
    const RawOsm& osm_;
    bool car_;
    std::vector<Step> arcs_;
    std::map<int64_t, std::vector<size_t>> leaving_;
    std::map<int64_t, size_t> vertex_;
    Graph graph_;
};

class MonacoGraphTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (MonacoExtract().empty()) return;
        root_ = new TempDeviceRoot;
        OsmCompileOptions options;
        options.input = MonacoExtract();
        options.target = root_->HostPath("\\Map");
        OsmCompileResult result;
        compiled_ = CompileOsmMapCached(options, &result, error_);
        graph_ = new OsmGraph;
        compiled_ = compiled_ && BuildOsmGraph(MonacoExtract(), *graph_, error_);
        for (size_t i = 0; i < graph_->edges.size(); ++i) edgeIndex_[graph_->edges[i].edgeId] = i;
        osm_ = new RawOsm;
        osmium::io::Reader relations{MonacoExtract(), osmium::osm_entity_bits::relation};
        osmium::apply(relations, *osm_);
        relations.close();
        using Index =
            osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
        Index index;
        osmium::handler::NodeLocationsForWays<Index> locations{index};
        locations.ignore_errors();
        osmium::io::Reader reader{MonacoExtract(),
                                  osmium::osm_entity_bits::node | osmium::osm_entity_bits::way};
        osmium::apply(reader, locations, *osm_);
        reader.close();
    }
    static void TearDownTestSuite() {
        delete osm_;
        delete graph_;
        delete root_;
        edgeIndex_.clear();
    }
    void SetUp() override {
        if (root_ == nullptr) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
        ASSERT_TRUE(compiled_) << error_;
    }

    // Our route between two OSM junction nodes as the steps it travels;
    // a failure when there is none or the edges do not join up.
    static std::vector<Step> Route(int64_t from, int64_t to, bool foot, bool distance = true) {
        RouteRequest request;
        request.from = GraphNodeOf(*graph_, from);
        request.to = GraphNodeOf(*graph_, to);
        request.distance = distance;
        request.pedestrian = foot;
        const std::string report = DescribeRoute("\\Map", request);
        std::vector<Step> steps;
        if (report.find("status 2\n") == std::string::npos) {
            ADD_FAILURE() << report;
            return steps;
        }
        int64_t at = from;
        for (uint32_t id : ReportedEdges(report)) {
            const OsmGraphEdge& e = graph_->edges[edgeIndex_.at(id)];
            std::vector<int64_t> nodes = e.nodes;
            if (nodes.front() != at) std::reverse(nodes.begin(), nodes.end());
            EXPECT_EQ(nodes.front(), at) << "the route's edges do not join at " << at;
            for (size_t i = 0; i + 1 < nodes.size(); ++i)
                steps.push_back({e.wayId, nodes[i], nodes[i + 1]});
            at = nodes.back();
        }
        EXPECT_EQ(at, to);
        return steps;
    }

    // Checks every step against the OSM way (the nodes are neighbours on it,
    // cars keep its one-way rule and its access) and every change of way
    // against the bans; answers the length in metres.
    static double CheckedLength(const std::vector<Step>& steps, bool car) {
        double metres = 0;
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            const RawWay& w = osm_->ways.at(s.way);
            EXPECT_TRUE(car ? w.car : w.foot) << "way " << s.way << " is closed to this traveller";
            int direction = 0;
            for (size_t k = 0; k + 1 < w.nodes.size(); ++k) {
                if (w.nodes[k] == s.a && w.nodes[k + 1] == s.b) direction = 1;
                if (w.nodes[k] == s.b && w.nodes[k + 1] == s.a) direction = -1;
            }
            EXPECT_NE(direction, 0)
                << s.a << " and " << s.b << " are no neighbours on way " << s.way;
            if (car && w.direction != 0) {
                EXPECT_EQ(direction, w.direction)
                    << "way " << s.way << " driven against its one-way rule";
            }
            if (car && i > 0) {
                EXPECT_TRUE(osm_->TurnAllowed(steps[i - 1].way, s.a, s.way))
                    << "banned turn from way " << steps[i - 1].way << " at " << s.a << " into "
                    << s.way;
            }
            metres += osm_->Metres(s.a, s.b);
        }
        return metres;
    }

    // Junction nodes of the graph where the traveller may start, inside a box
    // (degrees) when one is given; in OSM id order.
    static std::vector<int64_t> Junctions(bool car, double lon0 = -180, double lat0 = -90,
                                          double lon1 = 180, double lat1 = 90,
                                          bool pathsOnly = false) {
        std::set<int64_t> out;
        for (const OsmGraphEdge& e : graph_->edges) {
            if (!(car ? e.car : e.foot) || (pathsOnly && e.roadClass != 8)) continue;
            for (int64_t n : {e.nodes.front(), e.nodes.back()}) {
                const osmium::Location at = osm_->locations.at(n);
                if (at.lon() >= lon0 && at.lon() <= lon1 && at.lat() >= lat0 && at.lat() <= lat1)
                    out.insert(n);
            }
        }
        return {out.begin(), out.end()};
    }

    static TempDeviceRoot* root_;
    static OsmGraph* graph_;
    static RawOsm* osm_;
    static bool compiled_;
    static std::string error_;
    static std::map<uint32_t, size_t> edgeIndex_;
};
TempDeviceRoot* MonacoGraphTest::root_ = nullptr;
OsmGraph* MonacoGraphTest::graph_ = nullptr;
RawOsm* MonacoGraphTest::osm_ = nullptr;
bool MonacoGraphTest::compiled_ = false;
std::string MonacoGraphTest::error_;
std::map<uint32_t, size_t> MonacoGraphTest::edgeIndex_;

TEST_F(MonacoGraphTest, FiftyCarRoutesKeepTheRulesAndMatchAPlainDijkstra) {
    EXPECT_GT(graph_->summary.restrictions, 20u);
    const std::vector<int64_t> junctions = Junctions(true);
    ASSERT_GT(junctions.size(), 1000u);
    RawRouter raw(*osm_, true);
    std::mt19937 random(59);
    std::uniform_int_distribution<size_t> pick(0, junctions.size() - 1);
    int routes = 0;
    for (int tries = 0; routes < 50 && tries < 500; ++tries) {
        const int64_t from = junctions[pick(random)], to = junctions[pick(random)];
        const double best = raw.Shortest(from, to);
        // Pairs the OSM data itself cannot join (private islands) are not asked.
        if (from == to || best == std::numeric_limits<double>::max()) continue;
        SCOPED_TRACE(testing::Message() << "from " << from << " to " << to);
        ++routes;
        // Every pair routes, the ways round banned turns included, and at
        // the rule-keeping Dijkstra's length (edge lengths are whole metres).
        const double metres = CheckedLength(Route(from, to, false), true);
        EXPECT_LE(metres, best * 1.002 + 2);
        EXPECT_GE(metres, best - 1);
        // By time the rules hold just as well.
        CheckedLength(Route(from, to, false, false), true);
    }
    EXPECT_EQ(routes, 50);
}

// At the foot of "Tunnel vers Nationale 7" (way 92627402, junction node
// 1397731778) the left turn onto the Moyenne Corniche (way 65562952) is
// banned: the legal way goes on, round a loop and back through the same
// junction.
TEST_F(MonacoGraphTest, TheBannedLeftTurnAtTheTunnelFootIsDrivenRoundTheLoop) {
    constexpr int64_t kJunction = 1397731778;
    RawRouter raw(*osm_, true);
    struct Trip {
        int64_t from, to;
        double metres;  // round the loop, as the rule-keeping Dijkstra has it
    };
    const Trip trips[] = {
        {25206507, 1699978927, 551},    // from the tunnel's last stretch
        {250260450, 1699978927, 1433},  // from the tunnel's mouth
    };
    for (const Trip& t : trips) {
        SCOPED_TRACE(testing::Message() << "from " << t.from << " to " << t.to);
        for (const bool distance : {true, false}) {
            const std::vector<Step> steps = Route(t.from, t.to, false, distance);
            const double metres = CheckedLength(steps, true);
            int passes = 0;
            double west = 180;
            for (const Step& s : steps) {
                passes += s.a == kJunction ? 1 : 0;
                west = std::min(west, osm_->locations.at(s.b).lon());
            }
            EXPECT_EQ(passes, 2) << "the junction is passed on the way round and back";
            EXPECT_GT(west, 7.400) << "a detour to the west";
            if (!distance) continue;
            EXPECT_LE(metres, raw.Shortest(t.from, t.to) * 1.002 + 2);
            EXPECT_NEAR(metres, t.metres, t.metres * 0.1);
        }
    }
}

// trovika_route between two points reports the route the program calculates
// (snapped to the nearest roads, legs cut at the points) and its length.
TEST_F(MonacoGraphTest, TheRouteCommandGivesTheProgramsRouteBetweenPoints) {
    double lon0 = 180, lat0 = 90, lon1 = -180, lat1 = -90;
    for (int64_t n : Junctions(true)) {
        const osmium::Location at = osm_->locations.at(n);
        lon0 = std::min(lon0, at.lon());
        lat0 = std::min(lat0, at.lat());
        lon1 = std::max(lon1, at.lon());
        lat1 = std::max(lat1, at.lat());
    }
    RoutedMapSet set;
    ASSERT_TRUE(set.Open());
    GraphRouter& router = *set.router;
    std::mt19937 random(96);
    std::uniform_real_distribution<double> lon(lon0, lon1), lat(lat0, lat1);
    int found = 0;
    for (int k = 0; k < 50; ++k) {
        RouteRequest request;
        request.fromX = int32_t(lon(random) * 100000);
        request.fromY = int32_t(lat(random) * 100000);
        request.toX = int32_t(lon(random) * 100000);
        request.toY = int32_t(lat(random) * 100000);
        request.distance = k % 2 == 0;
        SCOPED_TRACE(testing::Message() << request.fromX << "," << request.fromY << " -> "
                                        << request.toX << "," << request.toY);
        const std::string report = DescribeRoute("\\Map", request);
        std::vector<Waypoint> ends(2);
        ends[0].longitude = request.fromX / 100000.0;
        ends[0].latitude = request.fromY / 100000.0;
        ends[1].longitude = request.toX / 100000.0;
        ends[1].latitude = request.toY / 100000.0;
        CalculationParams params;
        params.mode = request.distance ? 0 : 100;
        const std::unique_ptr<RouteCalculation> c = router.CreateCalculation(ends, params, nullptr);
        ASSERT_NE(c, nullptr);
        if (c->Start() == 1) c->Wait();
        const int result = c->GetResultCode();
        EXPECT_NE(report.find("result " + std::to_string(result) + "\n"), std::string::npos);
        if (result != kRouteFound) continue;
        ++found;
        const std::unique_ptr<::Route> route = c->TakeResult();
        EXPECT_NE(report.find("\nlength " + std::to_string(route->GetLength()) + " m\n"),
                  std::string::npos)
            << report;
        if (k >= 10) continue;
        // A node limit below what any route needs is raised to what the
        // map set holds: the same route, not a failure.
        params.nodeLimit = 1;
        const std::unique_ptr<RouteCalculation> limited =
            router.CreateCalculation(ends, params, nullptr);
        if (limited->Start() == 1) limited->Wait();
        ASSERT_EQ(limited->GetResultCode(), kRouteFound);
        EXPECT_EQ(limited->TakeResult()->GetLength(), route->GetLength());
    }
    // One pair (its start near the extract's south-west corner) fails in
    // the program's own calculation too; the command reports that failure.
    EXPECT_GE(found, 49);
}

// The threads of this process.
size_t ThreadCount() {
    const fs::path tasks = "/proc/self/task";
    return static_cast<size_t>(std::distance(fs::directory_iterator(tasks), fs::directory_iterator()));
}

// Opening the map set as the program does and routing on it starts no
// thread but the calculation's: the objects' decoding thread is started by
// the first block a layer queues for drawing, and snapping decodes on its
// own thread. A second thread makes every later change of the process's
// mappings reach the other processors.
TEST_F(MonacoGraphTest, OpeningTheMapSetAndSnappingStartNoThread) {
    const size_t before = ThreadCount();
    RoutedMapSet set;
    ASSERT_TRUE(set.Open());
    EXPECT_EQ(ThreadCount(), before) << "threads after opening the map set";
    const std::vector<int64_t> junctions = Junctions(true);
    std::vector<Waypoint> ends(2);
    for (size_t i = 0; i < 2; ++i) {
        const osmium::Location at = osm_->locations.at(junctions[i * junctions.size() / 2]);
        ends[i].longitude = at.lon();
        ends[i].latitude = at.lat();
    }
    const std::unique_ptr<RouteCalculation> c =
        set.router->CreateCalculation(ends, CalculationParams{}, nullptr);
    ASSERT_NE(c, nullptr);
    if (c->Start() == 1) c->Wait();
    EXPECT_EQ(c->GetResultCode(), kRouteFound);
    EXPECT_FALSE(set.files.GetLayerFileSet().Decoder()->IsRunning());
}

// The calculation shows the caller the bounds of the graph it opened, once
// and before it runs, so that the route command refuses far-off points
// without opening the graph a second time; a refusal ends the report.
TEST_F(MonacoGraphTest, TheCalculationShowsTheGraphsBoundsBeforeItRuns) {
    RouteRequest request;
    request.fromX = 739401;
    request.fromY = 4374473;
    request.toX = 741364;
    request.toY = 4372722;
    std::vector<Rect> shown;
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        shown.clear();
        request.acceptEnds = [&](const Rect& bounds) {
            shown.push_back(bounds);
            return accept;
        };
        const std::string report = DescribeRoute("\\Map", request);
        ASSERT_EQ(shown.size(), 1u);
        if (accept)
            EXPECT_NE(report.find("status 2\n"), std::string::npos) << report;
        else
            EXPECT_EQ(report, "ends refused\n");
    }
    // Every car junction of the extract lies within them.
    const Rect& b = shown.front();
    for (int64_t n : Junctions(true)) {
        const osmium::Location at = osm_->locations.at(n);
        ASSERT_GE(at.lon() * 100000, b.x0 - 1) << n;
        ASSERT_LE(at.lon() * 100000, b.x1 + 1) << n;
        ASSERT_GE(at.lat() * 100000, b.y0 - 1) << n;
        ASSERT_LE(at.lat() * 100000, b.y1 + 1) << n;
    }
}

// The files this process holds open.
size_t OpenFileCount() {
    const fs::path fds = "/proc/self/fd";
    return static_cast<size_t>(std::distance(fs::directory_iterator(fds), fs::directory_iterator()));
}

// A calculation's whole report is handed over once, while the map set is
// still open (the route command writes it and ends its process there); a
// refusal of the ends hands nothing over.
TEST_F(MonacoGraphTest, TheReportIsHandedOverBeforeTheMapSetCloses) {
    RouteRequest request;
    request.fromX = 739401;
    request.fromY = 4374473;
    request.toX = 741364;
    request.toY = 4372722;
    std::vector<std::string> handed;
    size_t openWhenHanded = 0;
    request.reportReady = [&](const std::string& report) {
        handed.push_back(report);
        openWhenHanded = OpenFileCount();
    };
    const std::string report = DescribeRoute("\\Map", request);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed.front(), report);
    EXPECT_NE(report.find("status 2\n"), std::string::npos) << report;
    EXPECT_GT(openWhenHanded, OpenFileCount()) << "the map set's files were closed first";
    handed.clear();
    request.acceptEnds = [](const Rect&) { return false; };
    EXPECT_EQ(DescribeRoute("\\Map", request), "ends refused\n");
    EXPECT_TRUE(handed.empty());
}

// The program's calculation run again on the same router decodes no graph
// block again: setting the detail a leg needs and putting it back after
// changes the blocks' detail, not their content, and the search's copies
// decoded at the same detail stay good.
TEST_F(MonacoGraphTest, ACalculationRunAgainDecodesNoBlockAgain) {
    RoutedMapSet set;
    ASSERT_TRUE(set.Open());
    GraphRouter& router = *set.router;
    const std::vector<int64_t> junctions = Junctions(true);
    std::mt19937 random(125);
    std::uniform_int_distribution<size_t> pick(0, junctions.size() - 1);
    int found = 0;
    uint64_t again = 0;
    for (int k = 0; k < 10; ++k) {
        std::vector<Waypoint> ends(2);
        for (Waypoint& end : ends) {
            const osmium::Location at = osm_->locations.at(junctions[pick(random)]);
            end.longitude = at.lon();
            end.latitude = at.lat();
        }
        CalculationParams params;
        params.mode = k % 2 == 0 ? 0 : 100;
        uint64_t before = 0;
        for (int run = 0; run < 2; ++run) {
            const std::unique_ptr<RouteCalculation> c =
                router.CreateCalculation(ends, params, nullptr);
            ASSERT_NE(c, nullptr);
            if (run == 1) before = router.Graph()->DecodedBlocks();
            if (c->Start() == 1) c->Wait();
            found += run == 1 && c->GetResultCode() == kRouteFound;
        }
        again += router.Graph()->DecodedBlocks() - before;
    }
    EXPECT_GE(found, 8);
    EXPECT_GE(router.Graph()->DecodedBlocks(), 1u);
    EXPECT_EQ(again, 0u);
}

TEST_F(MonacoGraphTest, WalksThroughTheOldTownTakeItsStepsAndFootways) {
    // Monaco-Ville on the Rock.
    const std::vector<int64_t> paths = Junctions(false, 7.4185, 43.7295, 7.4245, 43.7325, true);
    ASSERT_GT(paths.size(), 20u);
    RawRouter raw(*osm_, false);
    std::mt19937 random(5);
    std::uniform_int_distribution<size_t> pick(0, paths.size() - 1);
    int routes = 0;
    size_t onPaths = 0;
    for (int tries = 0; routes < 8 && tries < 100; ++tries) {
        const int64_t from = paths[pick(random)], to = paths[pick(random)];
        const double best = raw.Shortest(from, to);
        if (from == to || best == std::numeric_limits<double>::max()) continue;
        SCOPED_TRACE(testing::Message() << "from " << from << " to " << to);
        ++routes;
        const std::vector<Step> steps = Route(from, to, true);
        const double metres = CheckedLength(steps, false);
        EXPECT_LE(metres, best * 1.02 + 1);
        EXPECT_GE(metres, best - 1);
        for (const Step& s : steps) {
            const std::string& h = osm_->ways.at(s.way).highway;
            onPaths += h == "steps" || h == "footway" || h == "pedestrian" ? 1 : 0;
        }
    }
    EXPECT_EQ(routes, 8);
    EXPECT_GT(onPaths, 0u);
}


// Priced by length (on foot, no turn bans) the search heads for the target:
// fifty walks cost what a search pricing the same lengths without a bound
// finds, with far fewer nodes labelled.
TEST_F(MonacoGraphTest, WalksHeadForTheTargetAndCostWhatTheUnboundSearchFinds) {
    MapFolderSet folders;
    folders.Scan("\\Map");
    GraphManager graph(&folders, 0);
    ASSERT_EQ(graph.LoadGraphs(), 0);
    // DistanceCost's price, from a function the search knows no bound for.
    const EdgeCostFunction unbound = +[](const GraphEdge& e, const void*) { return e.length; };
    const std::vector<int64_t> junctions = Junctions(false);
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, junctions.size() - 1);
    uint64_t labelled[2] = {0, 0};
    int found = 0;
    for (int k = 0; k < 50; ++k) {
        const uint32_t from = GraphNodeOf(*graph_, junctions[pick(random)]);
        const uint32_t to = GraphNodeOf(*graph_, junctions[pick(random)]);
        SCOPED_TRACE(testing::Message() << "from " << from << " to " << to);
        SearchStatus status[2];
        uint32_t cost[2] = {0, 0};
        for (int side = 0; side < 2; ++side) {
            RouteSearch search(graph);
            search.SetLimit(1000000);
            search.SetForbiddenClasses(8);
            search.SetTurnRestrictions(false);
            search.SetArcFlags(false);
            search.SetCostFunction(side == 0 ? &DistanceCost : unbound, nullptr);
            search.Run(from, to, 0, 0);
            status[side] = search.Status();
            if (status[side] == SearchStatus::kFound) cost[side] = search.BestCost();
            labelled[side] += search.LabelledNodes();
        }
        EXPECT_EQ(status[0], status[1]);
        EXPECT_EQ(cost[0], cost[1]);
        found += status[0] == SearchStatus::kFound ? 1 : 0;
    }
    EXPECT_GE(found, 45);
    EXPECT_LT(labelled[0] * 10, labelled[1] * 8) << labelled[0] << " against " << labelled[1];
}

// An expansion reads a node's edges in place from the block's decoded copy,
// or copies them into edge records where blockades are avoided (and where a
// turn ban is to be checked): both ways find routes of the same cost, by
// length, by time, blended and on foot, with and without bans, and the same
// routes and labels where no bound heads the search.
TEST_F(MonacoGraphTest, ReadingEdgesInPlaceFindsWhatCopyingThemFinds) {
    MapFolderSet folders;
    folders.Scan("\\Map");
    GraphManager graph(&folders, 0);
    ASSERT_EQ(graph.LoadGraphs(), 0);
    static const int kHalf = 50;
    struct Way {
        const char* name;
        EdgeCostFunction cost;
        const void* param;
        uint32_t forbidden;
        bool bans;
    };
    const Way ways[] = {
        {"length", &DistanceCost, nullptr, 1, false},
        {"time, bans", &TimeCost, nullptr, 1, true},
        {"blended, bans", &BlendedCost, &kHalf, 1, true},
        {"on foot", &DistanceCost, nullptr, 8, false},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const std::vector<int64_t> junctions = Junctions(way.forbidden != 8);
        std::mt19937 random(23);
        std::uniform_int_distribution<size_t> pick(0, junctions.size() - 1);
        int found = 0;
        for (int k = 0; k < 25; ++k) {
            const uint32_t from = GraphNodeOf(*graph_, junctions[pick(random)]);
            const uint32_t to = GraphNodeOf(*graph_, junctions[pick(random)]);
            SCOPED_TRACE(testing::Message() << "from " << from << " to " << to);
            SearchStatus status[2];
            uint32_t cost[2] = {0, 0};
            uint32_t labelled[2] = {0, 0};
            std::vector<uint32_t> path[2];
            for (int side = 0; side < 2; ++side) {
                graph.SetAvoidBlockades(side == 1);
                RouteSearch search(graph);
                search.SetLimit(1000000);
                search.SetForbiddenClasses(way.forbidden);
                search.SetTurnRestrictions(way.bans);
                search.SetArcFlags(false);
                search.SetCostFunction(way.cost, way.param);
                search.Run(from, to, 0, 0);
                status[side] = search.Status();
                labelled[side] = search.LabelledNodes();
                if (status[side] == SearchStatus::kFound) {
                    cost[side] = search.BestCost();
                    EXPECT_EQ(search.ExtractPath(path[side], false), 0);
                }
            }
            graph.SetAvoidBlockades(false);
            EXPECT_EQ(status[0], status[1]);
            EXPECT_EQ(cost[0], cost[1]);
            // Copied with blockades avoided, edges tell no far node's point,
            // so a search priced by length alone heads nowhere there (and may
            // take another way of the same cost).
            if (way.cost != &DistanceCost || way.bans) {
                EXPECT_EQ(labelled[0], labelled[1]);
                EXPECT_EQ(path[0], path[1]);
            }
            found += status[0] == SearchStatus::kFound ? 1 : 0;
        }
        EXPECT_GE(found, 20);
    }
}

// The compiled map's flag sets and overview shortcuts only speed the search
// up: between fifty random junctions by time, by distance and on foot the
// route (cost, edges, length) is the one found without them.
TEST_F(MonacoGraphTest, ArcFlagsAndTheOverviewLeaveFiftyRoutesAsTheyWere) {
    EXPECT_GT(graph_->input.shortcuts.size(), 20u);
    for (const char* set : {"gf0", "gf2", "gf9"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(
            root_->HostPath(std::string("\\Map\\fra\\d1.") + set)))
            << set;
    }
    for (const route_aids::Profile& profile : route_aids::kProfiles) {
        SCOPED_TRACE(profile.name);
        const std::vector<int64_t> junctions = Junctions(!profile.foot);
        std::mt19937 random(109);
        std::uniform_int_distribution<size_t> pick(0, junctions.size() - 1);
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        while (pairs.size() < 50) {
            const uint32_t from = GraphNodeOf(*graph_, junctions[pick(random)]);
            const uint32_t to = GraphNodeOf(*graph_, junctions[pick(random)]);
            if (from != to) pairs.push_back({from, to});
        }
        const route_aids::Totals totals = route_aids::CompareRoutes("\\Map", profile, pairs);
        // The flags keep the search to the target's side of the map.
        EXPECT_LT(totals.labelledWith, totals.labelledWithout);
        std::printf("%s: %llu nodes labelled with flags and overview, %llu without; %d "
                    "shortcuts taken\n",
                    profile.name, static_cast<unsigned long long>(totals.labelledWith),
                    static_cast<unsigned long long>(totals.labelledWithout), totals.shortcuts);
    }
}

// The map compile reads a small extract once for the graph and the
// features together; the graph it writes is, byte for byte, the one the
// graph's own reads build.
TEST_F(MonacoGraphTest, TheMapSetHoldsTheGraphTheGraphsOwnReadsBuild) {
    ASSERT_TRUE(OsmGraphRead::CarriedByFullRead(MonacoExtract()));
    std::filesystem::create_directories(root_->HostPath("\\own"));
    ASSERT_TRUE(SaveEncodedGraph("\\own\\d1", graph_->encoded));
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(root_->HostPath("\\own"))) {
        const std::string name = e.path().filename().string();
        SCOPED_TRACE(name);
        const std::string own = bytes(e.path().string());
        EXPECT_FALSE(own.empty());
        EXPECT_EQ(bytes(root_->HostPath("\\Map\\fra\\" + name)), own);
        ++files;
    }
    EXPECT_EQ(files, 5u);  // the graph, its overview and three flag sets
}

// Every word of every edge's masks, in edge order.
std::vector<uint32_t> FlagWords(const std::vector<ArcFlagMasks>& masks) {
    std::vector<uint32_t> all;
    for (const ArcFlagMasks& m : masks) {
        all.insert(all.end(), {m.forward[0], m.forward[1], m.backward[0], m.backward[1]});
    }
    return all;
}

TEST_F(MonacoGraphTest, FlagsAreTheSameOnOneThreadAndOnSeveral) {
    GraphInput in = graph_->input;
    ASSERT_EQ(in.exactFlagSets.size(), 3u);
    ASSERT_FALSE(in.restrictions.empty());
    const char* const saved = std::getenv("TROVIKA_COMPILE_THREADS");
    const std::string savedValue = saved != nullptr ? saved : "";
    for (const ExactFlagSet& set : in.exactFlagSets) {
        SCOPED_TRACE(testing::Message() << "flag set " << set.number);
        in.flagThreads = 1;
        const std::vector<uint32_t> one = FlagWords(ComputeExactFlags(in, set));
        // The directions lead into different blocks, so the flags say something.
        ASSERT_GT(std::set<uint32_t>(one.begin(), one.end()).size(), 9u);
        in.flagThreads = 5;
        EXPECT_EQ(FlagWords(ComputeExactFlags(in, set)), one);
        in.flagThreads = 0;
        setenv("TROVIKA_COMPILE_THREADS", "3", 1);
        EXPECT_EQ(FlagWords(ComputeExactFlags(in, set)), one);
    }
    if (saved != nullptr) {
        setenv("TROVIKA_COMPILE_THREADS", savedValue.c_str(), 1);
    } else {
        unsetenv("TROVIKA_COMPILE_THREADS");
    }
}

TEST_F(MonacoGraphTest, FlagsAreTheSameWhenTheCostsNeedSixtyFourBitSums) {
    // Under a cost of plain length, lengths scaled by one factor keep every
    // cheapest way and every tie; scaled so that a long way costs more than
    // 32 bits hold, the searches sum in 64 bits instead.
    GraphInput in = graph_->input;
    in.flagThreads = 2;
    uint32_t longest = 0;
    uint64_t total = 0;
    for (const GraphInputEdge& e : in.edges) {
        longest = std::max(longest, e.length);
        total += e.length;
    }
    ASSERT_GT(longest, 0u);
    const uint32_t factor = std::numeric_limits<uint32_t>::max() / longest;
    ASSERT_GT(total * factor, uint64_t{1} << 33);
    GraphInput scaled = in;
    for (GraphInputEdge& e : scaled.edges) e.length *= factor;
    int compared = 0;
    for (const ExactFlagSet& set : in.exactFlagSets) {
        if (set.cost != &DistanceCost) continue;
        SCOPED_TRACE(testing::Message() << "flag set " << set.number);
        EXPECT_EQ(FlagWords(ComputeExactFlags(scaled, set)),
                  FlagWords(ComputeExactFlags(in, set)));
        ++compared;
    }
    EXPECT_EQ(compared, 2);
}
}  // namespace
