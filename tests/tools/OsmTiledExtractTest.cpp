#include <gtest/gtest.h>

#include "tools/OsmTiledExtract.h"
// libosmium's builders trip a false -Wstringop-overread once inlined (a gcc
// warning that clang does not know).
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <osmium/io/any_input.hpp>
#include <osmium/osm.hpp>
#pragma GCC diagnostic pop

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "OsmGraphProbes.h"
#include "support/CachedOsmMap.h"
#include "support/SharedData.h"
#include "support/TempDeviceRoot.h"
#include "tests/tools/ExtractCut.h"
#include "tests/tools/RouteAidsCheck.h"
#include "tests/tools/UntypedBlock.h"
#include "tools/GraphInfo.h"
#include "tools/OsmGraphCompiler.h"
#include "tools/OsmMapCompiler.h"
#include "tools/OsmSampleExtract.h"
#include "tools/RouteReport.h"

namespace {

// A 2 x 2 country of Monaco copies, written, compiled as "\Map" and its
// graph built again for the OSM side of each edge (same input, same graph).
// The graph's limits are lowered so that it is cut as a country's is: as
// few blocks as the format allows, each near the most elements it takes.
class TiledCountryTest : public testing::Test {
protected:
    static constexpr GraphBlockLimits kLimits{6, 4200};

    static void SetUpTestSuite() {
        if (MonacoExtract().empty()) return;
        root_ = new TempDeviceRoot;
        extract_ = root_->HostPath("\\country.osm.pbf");
        ok_ = WriteTiledExtract(MonacoExtract(), extract_, 2, &summary_, error_);
        OsmCompileOptions options;
        options.input = extract_;
        options.target = root_->HostPath("\\Map");
        options.graphLimits = kLimits;
        ok_ = ok_ && CompileOsmMapCached(options, &result_, error_);
        graph_ = new OsmGraph;
        ok_ = ok_ && BuildOsmGraph(extract_, *graph_, error_, kLimits);
    }
    static void TearDownTestSuite() {
        delete graph_;
        delete root_;
    }
    void SetUp() override {
        if (root_ == nullptr) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
        ASSERT_TRUE(ok_) << error_;
    }

    // The tile (row * 2 + column) of a longitude and latitude.
    static int TileOf(double lon, double lat) {
        const int column = static_cast<int>((lon - summary_.west) / summary_.tileWidth);
        const int row = static_cast<int>((lat - summary_.south) / summary_.tileHeight);
        return std::clamp(row, 0, 1) * 2 + std::clamp(column, 0, 1);
    }

    static TempDeviceRoot* root_;
    static std::string extract_;
    static TiledExtractSummary summary_;
    static OsmCompileResult result_;
    static OsmGraph* graph_;
    static bool ok_;
    static std::string error_;
};
TempDeviceRoot* TiledCountryTest::root_ = nullptr;
std::string TiledCountryTest::extract_;
TiledExtractSummary TiledCountryTest::summary_;
OsmCompileResult TiledCountryTest::result_;
OsmGraph* TiledCountryTest::graph_ = nullptr;
bool TiledCountryTest::ok_ = false;
std::string TiledCountryTest::error_;

TEST_F(TiledCountryTest, TilesAreShiftedCopiesWithTheirOwnIdsAndNames) {
    // Read back: sorted unique ids, four copies of every source object, and
    // the towns' names carry their tile.
    std::map<osmium::item_type, size_t> sourceCounts, counts;
    std::set<std::string> places;
    osmium::Box sourceBox, box;
    {
        osmium::io::Reader reader{MonacoExtract()};
        while (osmium::memory::Buffer buffer = reader.read()) {
            for (const osmium::OSMObject& o : buffer.select<osmium::OSMObject>()) {
                ++sourceCounts[o.type()];
                if (o.type() == osmium::item_type::node) {
                    sourceBox.extend(static_cast<const osmium::Node&>(o).location());
                }
            }
        }
    }
    osmium::io::Reader reader{extract_};
    std::map<osmium::item_type, osmium::object_id_type> last;
    bool sorted = true;
    size_t coastlines = 0, seas = 0;
    const auto copiedNodes =
        static_cast<osmium::object_id_type>(4 * sourceCounts[osmium::item_type::node]);
    const auto copiedRelations =
        static_cast<osmium::object_id_type>(4 * sourceCounts[osmium::item_type::relation]);
    while (osmium::memory::Buffer buffer = reader.read()) {
        for (const osmium::OSMObject& o : buffer.select<osmium::OSMObject>()) {
            ++counts[o.type()];
            sorted = sorted && o.id() > last[o.type()];
            last[o.type()] = o.id();
            coastlines += o.tags().has_tag("natural", "coastline") ? 1 : 0;
            if (o.type() == osmium::item_type::relation && o.id() > copiedRelations) {
                seas += o.tags().has_tag("natural", "water") ? 1 : 0;
            }
            // The copies' nodes; the seas' corners lie on the tiles' edges.
            if (o.type() == osmium::item_type::node && o.id() <= copiedNodes) {
                box.extend(static_cast<const osmium::Node&>(o).location());
                const char* place = o.tags()["place"];
                const char* name = o.tags()["name"];
                if (place != nullptr && name != nullptr && std::string(place) == "city") {
                    places.insert(name);
                }
            }
        }
    }
    EXPECT_TRUE(sorted);
    // A copy's coastline closed along the country's edges would flood its
    // neighbours' land: each copy has its sea as a water area instead, closed
    // by a way along its tile's south and east edges (two corners).
    EXPECT_EQ(coastlines, 0u);
    EXPECT_EQ(seas, 4u);
    EXPECT_EQ(summary_.seas, 4u);
    EXPECT_EQ(counts[osmium::item_type::node], 4 * sourceCounts[osmium::item_type::node] + 4 * 2);
    EXPECT_EQ(counts[osmium::item_type::way], 4 * sourceCounts[osmium::item_type::way] + 4 + 4);
    EXPECT_EQ(counts[osmium::item_type::relation],
              4 * sourceCounts[osmium::item_type::relation] + 4);
    EXPECT_EQ(counts[osmium::item_type::node], summary_.nodes);
    EXPECT_EQ(counts[osmium::item_type::way], summary_.ways);
    EXPECT_EQ(counts[osmium::item_type::relation], summary_.relations);
    EXPECT_EQ(places, (std::set<std::string>{"Monaco A1", "Monaco A2", "Monaco B1", "Monaco B2"}));
    // The north-east tile is the source shifted by one tile each way.
    EXPECT_EQ(box.bottom_left(), sourceBox.bottom_left());
    EXPECT_NEAR(box.top_right().lon(), sourceBox.top_right().lon() + summary_.tileWidth, 1e-7);
    EXPECT_NEAR(box.top_right().lat(), sourceBox.top_right().lat() + summary_.tileHeight, 1e-7);

    ASSERT_EQ(summary_.links.size(), 4u);
    for (const TiledExtractLink& link : summary_.links) {
        EXPECT_EQ(TileOf(link.fromLon, link.fromLat), link.fromTile);
        EXPECT_EQ(TileOf(link.toLon, link.toLat), link.toTile);
        EXPECT_TRUE(link.toTile == link.fromTile + 1 || link.toTile == link.fromTile + 2);
    }
}

TEST_F(TiledCountryTest, CarRoutesBetweenTilesCrossTheLinks) {
    // One network: no tile's roads are closed as an island, and routes
    // between junctions of different tiles are found over the joining roads.
    std::set<int64_t> linkWays;
    for (const TiledExtractLink& link : summary_.links) linkWays.insert(link.way);
    std::map<uint32_t, const OsmGraphEdge*> edgeOf;
    std::vector<std::pair<int64_t, int>> junctions;  // OSM node, tile
    std::map<int64_t, std::pair<double, double>> at;
    for (size_t i = 0; i < graph_->edges.size(); ++i) {
        const OsmGraphEdge& e = graph_->edges[i];
        edgeOf[e.edgeId] = &e;
        if (linkWays.count(e.wayId) != 0) {
            EXPECT_TRUE(e.car) << "link way " << e.wayId;
        }
        if (!e.car) continue;
        const GraphInputNode& n = graph_->input.nodes[static_cast<size_t>(graph_->input.edges[i].from)];
        junctions.push_back({e.nodes.front(), TileOf(n.x / 1e5, n.y / 1e5)});
    }
    ASSERT_GT(junctions.size(), 4000u);

    std::mt19937 random(109);
    std::uniform_int_distribution<size_t> pick(0, junctions.size() - 1);
    int routes = 0;
    for (int tries = 0; routes < 12 && tries < 200; ++tries) {
        const auto [from, fromTile] = junctions[pick(random)];
        const auto [to, toTile] = junctions[pick(random)];
        if (fromTile == toTile) continue;
        ++routes;
        SCOPED_TRACE(testing::Message() << "from " << from << " (tile " << fromTile << ") to "
                                        << to << " (tile " << toTile << ")");
        RouteRequest request;
        request.from = GraphNodeOf(*graph_, from);
        request.to = GraphNodeOf(*graph_, to);
        const std::string report = DescribeRoute("\\Map", request);
        ASSERT_NE(report.find("status 2\n"), std::string::npos) << report;
        size_t links = 0;
        for (uint32_t id : ReportedEdges(report)) links += linkWays.count(edgeOf.at(id)->wayId);
        // A1 and B2 lie two links apart, the others one.
        const size_t apart = fromTile + toTile == 3 ? 2 : 1;
        EXPECT_GE(links, apart);
    }
    EXPECT_EQ(routes, 12);
}

TEST_F(TiledCountryTest, TheGraphFillsItsFewBlocksEvenlyWithinTheirLimit) {
    // Halving the largest block each time would leave two blocks of a
    // whole tile beside four of half a tile, beyond the limit; cut by the
    // blocks' shares, each holds about a sixth of the country, and the
    // compiled set holds those blocks.
    const GraphInput& in = graph_->input;
    const std::vector<int> blockOf = PartitionGraphNodes(in);
    std::map<int, size_t> edges;
    std::map<int, std::set<int>> nodes;
    for (const GraphInputEdge& e : in.edges) {
        const int block = blockOf[static_cast<size_t>(e.from)];
        ++edges[block];
        nodes[block].insert({e.from, e.to});
    }
    ASSERT_EQ(edges.size(), 6u);
    for (const auto& [block, count] : edges) {
        SCOPED_TRACE(block);
        EXPECT_LE(count, kLimits.elements);
        EXPECT_LE(nodes[block].size(), kLimits.elements);
    }
    const std::string report = DescribeGraphSet("\\Map", 0);
    for (int block = 1; block <= 6; ++block) {
        EXPECT_NE(report.find("block " + std::to_string(block) + " "), std::string::npos)
            << report;
    }
    EXPECT_EQ(report.find("block 7 "), std::string::npos) << report;

    // Routes between tiles are the same with the arc flags and the overview.
    std::vector<std::pair<uint32_t, int>> junctions;
    for (size_t i = 0; i < graph_->edges.size(); ++i) {
        if (!graph_->edges[i].car) continue;
        const GraphInputNode& n = in.nodes[static_cast<size_t>(in.edges[i].from)];
        junctions.push_back({graph_->encoded.nodeIds[static_cast<size_t>(in.edges[i].from)],
                             TileOf(n.x / 1e5, n.y / 1e5)});
    }
    std::mt19937 random(20);
    std::uniform_int_distribution<size_t> pick(0, junctions.size() - 1);
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    while (pairs.size() < 12) {
        const auto [from, fromTile] = junctions[pick(random)];
        const auto [to, toTile] = junctions[pick(random)];
        if (fromTile != toTile) pairs.push_back({from, to});
    }
    const route_aids::Totals totals =
        route_aids::CompareRoutes("\\Map", route_aids::kProfiles[0], pairs);
    for (const std::string& route : totals.reports)
        EXPECT_EQ(route_aids::ReportValue(route, "status"), "2") << route;
}

TEST_F(TiledCountryTest, AGraphBeyondItsLimitsIsRefusedWithTheReason) {
    OsmGraph g;
    std::string error;
    EXPECT_FALSE(BuildOsmGraph(extract_, g, error, {2, 1000}));
    EXPECT_NE(error.find("more than 1000"), std::string::npos) << error;
    EXPECT_TRUE(g.input.nodes.empty());
}

// A cut in the orders extracts come in, given to the command as a user gives
// it: the same country, byte for byte, as from the cut sorted, whatever its
// header says; a cut holding its nodes twice is refused with the reason and
// leaves nothing behind. One tile of the sorted cut is copied as it is read,
// the other forms are held whole (also where the order fails only after
// the copy has begun): the same bytes from each way.
TEST(OsmTiledExtractTest, ACutInAnyOrderGivesTheSortedCutsCountry) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    namespace fs = std::filesystem;
    TempDeviceRoot root;
    const osmium::Box box{7.415, 43.728, 7.430, 43.740};
    const ExtractCut cut = CutOfMonaco(box);
    const osmium::object_id_type firstNode = cut.kinds[0].select<osmium::Node>().begin()->id();
    const std::string program = std::string(BinaryDir()) + "/tools/trovika_tile_extract";
    const auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    struct Form {
        const char* file;
        std::vector<int> order;
        bool saysSorted;
        bool waysFalling;
        std::string refused;  // on standard error, after the file's name
    };
    const Form forms[] = {
        {"sorted.osm.pbf", {0, 1, 2}, true, false, ""},
        {"ways-first.osm.pbf", {1, 0, 2}, false, false, ""},
        {"ways-first.osm", {1, 0, 2}, false, false, ""},
        {"ways-first-said-sorted.osm.pbf", {1, 0, 2}, true, false, ""},
        {"ways-falling-said-sorted.osm.pbf", {0, 1, 2}, true, true, ""},
        {"nodes-twice.osm.pbf",
         {0, 1, 2, 0},
         false,
         false,
         "node " + std::to_string(firstNode) +
             " more than once: join extracts with osmium merge, which keeps one of each"},
        {"nodes-twice-in-a-row.osm.pbf",
         {0, 0, 1, 2},
         true,
         false,
         "node " + std::to_string(firstNode) +
             " more than once: join extracts with osmium merge, which keeps one of each"},
    };
    for (const char* tiles : {"1", "2"}) {
        std::string sortedCountry;
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(form.file) + ", " + tiles + " tiles a side");
            const std::string input = root.HostPath(std::string("\\") + form.file);
            WriteCut(cut, box, input, form.order, form.saysSorted, form.waysFalling);
            const fs::path out = root.HostPath("\\out");
            fs::remove_all(out);
            fs::create_directories(out);
            const fs::path target = out / "country.osm.pbf";
            const std::string errors = root.HostPath("\\errors.txt");
            const int status =
                std::system(("'" + program + "' '" + input + "' '" + target.string() + "' " +
                             tiles + " >/dev/null 2>'" + errors + "'")
                                .c_str());
            ASSERT_TRUE(WIFEXITED(status));
            const bool refused = !form.refused.empty();
            EXPECT_EQ(WEXITSTATUS(status), refused ? 1 : 0);
            EXPECT_EQ(bytes(errors),
                      refused ? program + ": " + input + ": " + form.refused + "\n" : "");
            if (refused) {
                EXPECT_TRUE(fs::is_empty(out)) << "something was left behind";
                continue;
            }
            const std::string country = bytes(target);
            ASSERT_FALSE(country.empty());
            if (sortedCountry.empty()) sortedCountry = country;
            EXPECT_TRUE(country == sortedCountry) << "not the sorted cut's country";
        }
    }
}

// A damaged source is refused with the reader's reason after its name, over
// and over without a file descriptor kept each time (libosmium's PBF reader
// keeps its own after a failed read), and nothing is written.
TEST(OsmTiledExtractTest, ADamagedSourceIsRefusedAndKeepsNoDescriptor) {
    namespace fs = std::filesystem;
    TempDeviceRoot root;
    const std::string whole = OsmXmlToPbf(SmallOsmExtract());
    ASSERT_FALSE(whole.empty());
    const std::string untyped = WithUntypedFirstBlock(whole);
    const struct {
        const char* file;
        std::string bytes;
    } sources[] = {
        {"half.osm.pbf", whole.substr(0, whole.size() / 2)},
        {"untyped.osm.pbf", untyped},
        {"half.osm", SmallOsmExtract().substr(0, SmallOsmExtract().size() / 2)},
    };
    const auto descriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    const fs::path out = root.HostPath("\\out");
    fs::create_directories(out);
    const auto before = descriptors();
    for (const auto& source : sources) {
        SCOPED_TRACE(source.file);
        const std::string input = root.HostPath(std::string("\\") + source.file);
        std::ofstream(input, std::ios::binary) << source.bytes;
        // One tile is copied as the source is read: the refusal comes when
        // part of the copy is written.
        for (int i = 0; i < 6; ++i) {
            std::string error;
            EXPECT_FALSE(WriteTiledExtract(input, (out / "country.osm.pbf").string(), 1 + i % 2,
                                           nullptr, error));
            EXPECT_EQ(error.rfind(input + ": ", 0), 0u) << error;
        }
        EXPECT_TRUE(fs::is_empty(out)) << "something was left behind";
    }
    EXPECT_EQ(descriptors(), before);
}

}  // namespace
