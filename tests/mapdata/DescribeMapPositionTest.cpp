#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FakeMapLayers.h"
#include "MapLabels.h"
#include "mapdata/DescribeMapPosition.h"

namespace {

using fake::Layer;
using fake::Object;

// Distances below: at the tapped position (kX, kY) a unit is 1.11 m
// north-south and about 0.80 m east-west.

constexpr int32_t kName = 0;    // "id_nazwy"
constexpr int32_t kMescal = 1;  // "mescal_id"

// A road id whose name key (low word) is key.
int64_t RoadId(int32_t key) { return int64_t{5} << 32 | key; }

// A horizontal road dy units north of the position.
Object Road(int32_t key, int32_t dy, int64_t names, int32_t mescal = 0) {
    Object o;
    o.id = RoadId(key);
    o.kind = 3;
    o.shape = kGeometryPolyline;
    o.points = {kPx - 200, kPy + dy, kPx, kPy + dy, kPx + 200, kPy + dy};
    o.longs[kName] = names;
    o.ints[kMescal] = mescal;
    return o;
}

// A square built-up area of half side h around the position.
Object Area(int64_t id, int32_t h, int64_t name) {
    Object o;
    o.id = id;
    o.kind = 5;
    o.shape = kGeometryPolygon;
    o.points = {kPx - h, kPy - h, kPx + h, kPy - h, kPx + h, kPy + h, kPx - h, kPy + h};
    o.longs[kName] = name;
    return o;
}

Object Shifted(Object o, int32_t dx) {
    for (size_t i = 0; i < o.points.size(); i += 2) o.points[i] += dx;
    return o;
}

class DescribeMapPositionTest : public testing::Test {
protected:
    DescribeMapPositionTest() {
        main_ = labels_.Label("Main Street");
        composite_ = labels_.Label("~1_A4*2_E40*3_DK7");
        town_ = labels_.Label("Monaco-Ville");
        group_ = labels_.Group({main_, composite_});
        onlyComposite_ = labels_.Group({composite_});
        db_ = &labels_.Open();
    }

    std::string Describe(std::vector<Object> roads, std::vector<Object> areas) {
        return Describe(std::move(roads), std::move(areas), &address_);
    }
    std::string Describe(std::vector<Object> roads, std::vector<Object> areas,
                         AddressDatabase* mapData) {
        auto* roadLayer = new Layer({"id_nazwy", "mescal_id"});
        for (Object& o : roads) roadLayer->Add(o);
        auto* areaLayer = new Layer({"id_nazwy"});
        areaLayer->classes[5] = 8;
        areaLayer->classes[6] = 8;
        areaLayer->classes[2] = 1;
        for (Object& o : areas) areaLayer->Add(o);
        auto map =
            fake::MakeMap(kWorld, {{"drogi_wszystkie", roadLayer}, {"background1", areaLayer}});
        std::string text = "stale";
        DescribeMapPosition(text, map.get(), mapData, db_, kX, kY);
        return text;
    }

    MapLabels labels_;
    LabelDatabase* db_ = nullptr;
    fake::RoadNames address_;
    int main_ = 0, composite_ = 0, town_ = 0, group_ = 0, onlyComposite_ = 0;
};

TEST_F(DescribeMapPositionTest, NearestRoadAndItsNamesWhenClose) {
    const int64_t names = labels_.GroupOid(group_);
    const int64_t composite = labels_.GroupOid(onlyComposite_);
    const int64_t town = labels_.LabelOid(town_);
    const struct {
        const char* what;
        std::vector<Object> roads;
        std::vector<Object> areas;
        std::string expected;
    } cases[] = {
        // 27 units north is 30 m: the names follow, each composite part too.
        {"30 m", {Road(77, 27, names)}, {Area(9, 400, town)}, "road 77, Main Street, A4, E40, DK7"},
        // 54 units is 60 m: the description alone.
        {"60 m", {Road(77, 54, names)}, {}, "road 77"},
        {"composite only", {Road(78, -20, composite)}, {}, "road 78, A4, E40, DK7"},
        {"no names", {Road(79, 10, 0)}, {}, "road 79"},
        // The nearer of two roads wins, whichever comes first.
        {"nearest", {Road(80, 90, names), Road(81, -40, 0)}, {}, "road 81"},
        // Roads more than 300 units away are not seen: the area names the place.
        {"area", {Road(82, 320, names)}, {Area(9, 400, town)}, "Monaco-Ville"},
        {"unnamed area", {}, {Area(9, 400, 0)}, ""},
        // An area that does not contain the position is passed over.
        {"outside area", {}, {Shifted(Area(9, 100, town), 300)}, ""},
        {"nothing", {}, {}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(c.roads, c.areas), c.expected) << c.what;
}

// Without an address description the names stand alone, with no separator
// before the first (a picked point once read ", Boulevard Charles III").
TEST_F(DescribeMapPositionTest, NamesWithoutADescriptionStartWithTheFirstName) {
    const int64_t names = labels_.GroupOid(group_);
    const int64_t composite = labels_.GroupOid(onlyComposite_);
    EXPECT_EQ(Describe({Road(77, 27, names)}, {}, nullptr), "Main Street, A4, E40, DK7");
    EXPECT_EQ(Describe({Road(78, -20, composite)}, {}, nullptr), "A4, E40, DK7");
}

TEST_F(DescribeMapPositionTest, FirstContainingAreaEndsTheSearchEvenWithoutName) {
    const int64_t town = labels_.LabelOid(town_);
    EXPECT_EQ(Describe({}, {Area(9, 50, 0), Area(10, 400, town)}), "");
    EXPECT_EQ(Describe({}, {Area(10, 400, town), Area(9, 50, 0)}), "Monaco-Ville");
}

TEST_F(DescribeMapPositionTest, RoadLookupsById) {
    auto* roads = new Layer({"id_nazwy", "mescal_id"});
    roads->Add(Road(77, 30, 0, 123456));
    Object segment;
    segment.id = RoadId(90);
    segment.shape = kGeometrySegment;
    segment.points = {kPx - 100, kPy + 10, kPx + 100, kPy + 10};
    roads->Add(segment);
    Object point;
    point.id = RoadId(91);
    point.points = {kPx, kPy};
    roads->Add(point);
    auto map = fake::MakeMap(kWorld, {{"drogi_wszystkie", roads}});

    EXPECT_EQ(RoadMescalId(map.get(), RoadId(77)), 123456);
    EXPECT_EQ(RoadMescalId(map.get(), RoadId(404)), 0);

    int32_t qx = 0;
    int32_t qy = 0;
    EXPECT_EQ(NearestPointOnRoad(map.get(), RoadId(77), kPx + 150, kPy, qx, qy), 1);
    EXPECT_EQ(qx, kPx + 150);
    EXPECT_EQ(qy, kPy + 30);
    EXPECT_EQ(NearestPointOnRoad(map.get(), RoadId(90), kPx - 300, kPy, qx, qy), 1);
    EXPECT_EQ(qx, kPx - 100);
    EXPECT_EQ(qy, kPy + 10);
    EXPECT_EQ(NearestPointOnRoad(map.get(), RoadId(91), kPx, kPy, qx, qy), 0);
    EXPECT_EQ(NearestPointOnRoad(map.get(), RoadId(404), kPx, kPy, qx, qy), 0);

    auto empty = fake::MakeMap(kWorld, {});
    EXPECT_EQ(RoadMescalId(empty.get(), RoadId(77)), 0);
}

}  // namespace
