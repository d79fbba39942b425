/*
 * Checks a layer of named point markers: adding, replacing and removing them, and answering area
 * queries. A query passes its hits to a collector and the layer remembers them, so objects are
 * then created by hit number from the latest query. Positions are given in degrees and come back
 * as integers of 1/100000 degree.
 */
#include "maprender/AnnotationLayer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/maprender/OverlayTestSupport.h"

using namespace overlay_test;

namespace {

GeometryStyle Symbol(int32_t id) {
    GeometryStyle s;
    s.pointBitmapId = id;
    return s;
}

TEST(AnnotationLayerTest, AddingANameAgainReplacesTheMarkerAtTheEnd) {
    AnnotationLayer layer;
    layer.AddPoint("route_end", 7.0, 43.0, Symbol(190));
    layer.AddPoint("route_start", 7.1, 43.1, Symbol(188));
    layer.AddPoint("route_end", 7.2, 43.2, Symbol(191));

    ASSERT_EQ(layer.Count(), 2);
    EXPECT_EQ(layer.NameAt(0), "route_start");
    EXPECT_EQ(layer.NameAt(1), "route_end");
    EXPECT_EQ(layer.GetStyle(1)->pointBitmapId, 191);
    const Rect all{0, 0, 10000000, 10000000};
    ASSERT_EQ(HitsOf(layer, all, 100).size(), 2u);
    // Objects exist only for hits, so the query above has to come first. 7.2 and 43.2 degrees
    // become 720000 and 4320000.
    EXPECT_EQ(PointsOf(layer.CreateObject(1)), (Points{{720000, 4320000}}));

    EXPECT_EQ(layer.RemovePoint("route_end"), 1);
    EXPECT_EQ(layer.RemovePoint("route_end"), 0) << "an absent name is no error";
    EXPECT_EQ(layer.Count(), 1);
}

TEST(AnnotationLayerTest, HitsCountFromZeroAndCarryTheMarkerIndexAsKind) {
    AnnotationLayer layer;
    layer.AddPoint("A", 0.00010, 0.00010, Symbol(1));  // (10, 10)
    layer.AddPoint("B", 0.00500, 0.00500, Symbol(2));  // outside
    layer.AddPoint("C", 0.00020, 0.00030, Symbol(3));  // on the area's corner
    const Rect area{0, 0, 20, 30};

    int result = -9;
    // The first number of a hit is its place in the result, the second the marker's index. B lies
    // outside, so C is hit 1 but marker 2.
    EXPECT_EQ(HitsOf(layer, area, 100, &result), (std::vector<Hit>{{0, 0}, {1, 2}}));
    EXPECT_EQ(result, 0) << "1 would tell the renderer to draw again";
    EXPECT_EQ(layer.GetStyle(2)->pointBitmapId, 3);

    std::unique_ptr<MapObject> c(layer.CreateObject(1));
    ASSERT_NE(c, nullptr);
    std::string name;
    EXPECT_EQ(c->GetAttributeText(0, name), "C");
    // The call takes over the object, hence the release.
    EXPECT_EQ(PointsOf(c.release()), (Points{{20, 30}}));
    EXPECT_EQ(layer.CreateObject(2), nullptr);
    EXPECT_EQ(layer.CreateObject(-1), nullptr);

    layer.RemovePoint("C");
    EXPECT_EQ(layer.CreateObject(1), nullptr) << "the marker went away after the query";
}

TEST(AnnotationLayerTest, OnlyThe32FirstMarkersReachACollector) {
    AnnotationLayer layer;
    // All markers share one point and the limit of 100 is not reached, so only the layer's own
    // limit can drop the 33rd.
    for (int i = 0; i < 33; ++i) layer.AddPoint("m" + std::to_string(i), 0.0, 0.0, Symbol(i));
    const std::vector<Hit> hits = HitsOf(layer, Rect{0, 0, 0, 0}, 100);
    ASSERT_EQ(hits.size(), 32u);
    EXPECT_EQ(hits.back(), (Hit{31, 31}));
}

}  // namespace
