/*
 * Checks the list of traffic events lying along a route, first through its text, id and bounds
 * helpers, then through full builds. The fixture lays out a straight road, a label file and one
 * named road object. Its Build helper writes events to a traffic file, reads them back through the
 * engine and a traffic layer, and returns the finished rows keyed by event x. The tests set
 * sources, then the route with the vehicle's position, then build; the build is refused while
 * either is lacking or the traffic layer is suspended.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/CoordinateSystem.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/MapFolderSet.h"
#include "navigation/NaviEnvironment.h"
#include "navigation/RouteTrafficList.h"
#include "routing/LayerRoadAttributeCache.h"
#include "routing/TrafficEngine.h"
#include "support/TempDeviceRoot.h"
#include "tests/mapdata/FakeMapLayers.h"
#include "tests/navigation/GuidanceWorld.h"
#include "tools/LabelFileWriter.h"
#include "tools/TrafficFileWriter.h"

namespace {

// Goes into both the event file and the engine that reads it back, so the two stay in step.
constexpr uint32_t kMapId = 0x00ABCD00;
constexpr uint32_t kArea = 1;
constexpr uint32_t kLabelFile = 3;
// Ten more than the 100 passed to the list, which leaves route edges past its reach for events to
// sit on.
constexpr int32_t kSegments = 110;

struct TextIds : NaviEnvironment {
    std::string Text(int32_t id) override { return "text " + std::to_string(id); }
};

TEST(RouteTrafficHelpersTest, DistancesCategoriesIdsAndBounds) {
    // Fractions are cut, not rounded: 1999 m gives 1,9 km and 25600 m gives 25 km.
    const std::pair<int32_t, const char*> distances[] = {
        {0, "0 m"},       {999, "999 m"},   {1000, "1,0 km"}, {1999, "1,9 km"},
        {9999, "9,9 km"}, {10000, "10 km"}, {25600, "25 km"},
    };
    for (auto [metres, text] : distances) {
        // Starts non-empty because the formatter has to replace old text, not append to it.
        std::string out = "old";
        FormatRouteDistance(out, metres);
        EXPECT_EQ(out, text) << metres;
    }
    // 13 and 0 share the fallback 11448, and 11424 is skipped between codes 9 and 10.
    const std::pair<int32_t, int32_t> categories[] = {{9, 11423},  {10, 11425}, {11, 11426},
                                                      {12, 11427}, {13, 11448}, {0, 11448}};
    for (auto [code, id] : categories) EXPECT_EQ(CategoryTextId(code), id) << code;
    TextIds env;
    std::string text;
    CategoryCodeText(text, 10, &env);
    EXPECT_EQ(text, "text 11425");

    EXPECT_EQ(PackMapObjectId(1, 2, 3, 4),
              1 + 2 * 256 + 3 * (int64_t(1) << 32) + 4 * (int64_t(1) << 38));

    // The ends are out of order on x only, 50 to 10, so minimum and maximum must be taken for each
    // axis separately.
    EdgeSegment backwards;
    backwards.firstX = 50;
    backwards.firstY = 9;
    backwards.secondX = 10;
    backwards.secondY = 20;
    Rect box;
    GetMapObjectBounds(backwards, box);
    EXPECT_EQ(box, (Rect{10, 9, 50, 20}));
}

// A straight route of 110 segments of 100 units (111 m) along the equator
// from x = 1000, the vehicle 30 units into the first; traffic events in a
// "tj.1" of the area, the road named by a label file.
class RouteTrafficListTest : public ::testing::Test {
protected:
    RouteTrafficListTest() {
        std::vector<std::string> names;
        for (int32_t i = 0; i <= kSegments; ++i) {
            names.push_back("n" + std::to_string(i));
            world_.Node(names.back(), 1000 + 100 * i, 0);
            if (i > 0) world_.Road(names[size_t(i) - 1], names.back());
        }
        route_ = world_.MakeRoute({names});
        world_.layer.SetCoordinateSystem(&units_);
        roads_ = std::make_unique<LayerRoadAttributeCache>(&world_.layer);

        // Of these three, the rows must show the first plain label as second name and the one with
        // ~ marks as street name; Old Name must not turn up.
        const int plain = labelWriter_.AddLabel("Warsaw Road");
        const int composite = labelWriter_.AddLabel("~1Main~2Street");
        const int later = labelWriter_.AddLabel("Old Name");
        const int group = labelWriter_.AddGroup({plain, composite, later});
        const std::vector<uint8_t> labels = labelWriter_.Build();
        root_.WriteFile("\\maps\\pol\\labels.mdf", std::string(labels.begin(), labels.end()));
        uint32_t low = 0;
        uint32_t high = 0;
        LabelDatabase::MakeOid(kLabelFile, labelWriter_.GroupOffset(group), low, high);
        // The road the events refer to, by record number 0x1234 of the area.
        namedRoad_ = PackMapObjectId(0x34, 0x12, kArea, uint32_t(world_.layer.GetLayerIndex()));
        // Events reach this road by id alone, as it lies at y = 500, off the route.
        world_.layer.Add({.objectId = namedRoad_,
                          .nameId = int64_t(uint64_t(high) << 32 | low),
                          .points = {{0, 500}, {10, 500}}});
        root_.MakeDir("\\addins");
    }

    // An event of the category at x on the edge, its road record 0x1234.
    static TrafficEvent Event(int32_t x, int32_t y, uint32_t edge, uint8_t category,
                              uint32_t roadRecord = 0x1234) {
        // The category argument goes into type, which decides the row's text, while
        // record.category stays 7 and comes out in the row's number.
        TrafficEvent e;
        e.record.x = x;
        e.record.y = y;
        e.record.roadObject = roadRecord;
        e.record.type = category;
        e.record.category = 7;
        e.record.start = {26, 1, 1, 0};
        e.record.end = {30, 12, 31, 0};
        e.road = {edge, RoadStateEntry::kNotClosure};
        return e;
    }
    uint32_t Edge(int32_t segment) {
        return uint32_t(
            world_.EdgeId("n" + std::to_string(segment), "n" + std::to_string(segment + 1)));
    }

    // The entries of a list built over the events, by event x.
    std::map<int32_t, RouteTrafficEvent> Build(const std::vector<TrafficEvent>& events) {
        EventFileContents file;
        file.area = kArea;
        file.mapId = kMapId;
        file.events = events;
        const std::vector<uint8_t> bytes = WriteEventFile(file);
        root_.WriteFile("\\maps\\pol\\tj.1", std::string(bytes.begin(), bytes.end()));
        folders_.Scan("\\maps");
        TrafficEngine engine(&folders_, kMapId);
        TrafficJamLayer traffic(&engine, "\\addins");
        traffic.SetOptions(1, 0, 0, 0);
        LabelDatabase labels("\\maps", {"pol"});
        TextIds env;
        RouteTrafficList list(100, &env);
        // ASSERT macros cannot be used in a function that returns a value, so a failed step is
        // reported and the rest still runs.
        EXPECT_TRUE(list.SetSources(&labels, &traffic, &places_));
        // 0.0103 degrees at 100000 units per degree is x = 1030, inside segment 0, which runs from
        // 1000 to 1100.
        EXPECT_TRUE(list.SetRoute(route_.get(), roads_.get(), {0, 0, 0}, 0.0103, 0.0));
        EXPECT_TRUE(list.Build());
        std::map<int32_t, RouteTrafficEvent> out;
        // Rows with the same x would fall together here, which the size check below catches;
        // events in one call need different x values.
        for (const RouteTrafficEvent& e : list.Entries()) out[e.x] = e;
        EXPECT_EQ(out.size(), list.Entries().size());
        return out;
    }

    // Members are destroyed in reverse order, so the attribute cache goes before the layer in
    // world_ that it was given, and world_ before the coordinate system set on that layer.
    TempDeviceRoot root_;
    UnitCoordinateSystem units_{100000};
    GuidanceWorld world_;
    std::unique_ptr<Route> route_;
    std::unique_ptr<LayerRoadAttributeCache> roads_;
    LabelFileWriter labelWriter_{kLabelFile};
    int64_t namedRoad_ = 0;
    MapFolderSet folders_;
    fake::RoadNames places_;
};

TEST_F(RouteTrafficListTest, EventsAlongTheFirstHundredSegmentsWithDistancesAndNames) {
    // Being listed depends on the edge id, not on the place: the event at 1200 lies beside the
    // near segments but is tied to edge 100, so it is left out.
    const auto rows = Build({
        Event(1080, 0, Edge(0), 9),         // the vehicle's segment: 50 units straight
        Event(1550, 0, Edge(5), 12),        // 77 m + 4 x 111 m + 56 m
        Event(3050, 5, Edge(20), 13, 999),  // 77 m + 19 x 111 m + 56 m; no such road
        Event(11050, 0, Edge(99), 10),      // the 100th segment
        Event(1200, 10, Edge(100), 9),      // the 101st, inside the box
        Event(1300, 20, 77777, 9),          // an edge off the route
    });
    ASSERT_EQ(rows.size(), 4u);
    struct Want {
        int32_t x;
        const char* distance;
        const char* category;
    };
    const Want wants[] = {{1080, "55 m", "text 11423"},
                          {1550, "576 m", "text 11427"},
                          {3050, "2,2 km", "text 11448"},
                          {11050, "11 km", "text 11425"}};
    for (const Want& w : wants) {
        SCOPED_TRACE(w.x);
        // rows.at throws on a missing key, so this check has to stop the test first.
        ASSERT_EQ(rows.count(w.x), 1u);
        const RouteTrafficEvent& row = rows.at(w.x);
        EXPECT_EQ(row.distanceText, w.distance);
        EXPECT_EQ(row.categoryText, w.category);
        EXPECT_EQ(row.number, 7 + 9999000);
    }
    const RouteTrafficEvent& named = rows.at(1080);
    EXPECT_EQ(named.roadObjectId, namedRoad_);
    EXPECT_EQ(named.secondName, "Warsaw Road") << "the first plain label";
    EXPECT_EQ(named.streetName, "~1Main~2Street");
    // The low half of the packed id is 0x1234, so the place reads "road 4660".
    EXPECT_EQ(named.place, "road " + std::to_string(int32_t(uint32_t(namedRoad_))));
    const RouteTrafficEvent& unnamed = rows.at(3050);
    EXPECT_EQ(unnamed.roadObjectId, 0);
    EXPECT_EQ(unnamed.secondName, "");
    EXPECT_EQ(unnamed.place, "");
}

TEST_F(RouteTrafficListTest, NothingWithoutSourcesRouteOrTrafficData) {
    RouteTrafficList list(100);
    EXPECT_FALSE(list.Build()) << "no sources";
    EXPECT_FALSE(list.SetRoute(nullptr, roads_.get(), {}, 0, 0));
    // Segments count from 0, so 109 is the last valid index and 110 the first one refused.
    EXPECT_FALSE(list.SetRoute(route_.get(), roads_.get(), {0, 0, kSegments}, 0, 0))
        << "a position past the route";

    folders_.Scan("\\maps");
    TrafficEngine engine(&folders_, kMapId);
    TrafficJamLayer traffic(&engine, "\\addins");
    traffic.SetOptions(1, 0, 0, 0);
    LabelDatabase labels("\\maps", {"pol"});
    ASSERT_TRUE(list.SetSources(&labels, &traffic, &places_));
    EXPECT_FALSE(list.SetSources(&labels, nullptr, &places_));
    // Valid sources are set again after the refused call, which leaves the missing route as the
    // reason for the next failure.
    ASSERT_TRUE(list.SetSources(&labels, &traffic, &places_));
    EXPECT_FALSE(list.Build()) << "no route";
    ASSERT_TRUE(list.SetRoute(route_.get(), roads_.get(), {0, 0, 0}, 0.0103, 0.0));
    traffic.Suspend();
    EXPECT_FALSE(list.Build()) << "suspended";
    EXPECT_TRUE(list.Entries().empty());
}

}  // namespace
