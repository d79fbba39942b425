#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "mapdata/GeometryMeasurements.h"
#include "maprender/KmPostLayer.h"
#include "tests/mapdata/FakeMapLayers.h"
#include "tests/mapdata/MapLabels.h"

namespace {

// Map units per metre along the equator's neighbourhood used here: roads
// run east along latitude 0.001 degrees, x from 1000000 (10 degrees east).
constexpr int32_t kY = 100;
constexpr int32_t kX0 = 1000000;

// Columns: roads {"mescal_id", "id_nazwy"}, posts {"id_nazwy", "stick_value"}.
constexpr int32_t kRoadName = 1;
constexpr int32_t kPostName = 0;
constexpr int32_t kPostValue = 1;

class KmPostLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        a4_ = labels_.Label("A4");
        e40_ = labels_.Label("E40");
        a2_ = labels_.Label("A2");
        b7_ = labels_.Label("B7");
        const int a4Road = labels_.Label("~1_A4");
        const int twoNumbers = labels_.Label("~1_E40*2_A2");
        const int b7Road = labels_.Label("~3_B7");
        const int threeNumbers = labels_.Label("~1_E40*2_A2*3_B7");
        const int plain = labels_.Label("Main Street");
        a4Group_ = labels_.Group({a4Road});
        twoGroup_ = labels_.Group({plain, twoNumbers});
        b7Group_ = labels_.Group({b7Road});
        plainGroup_ = labels_.Group({plain});
        threeGroup_ = labels_.Group({b7Road, threeNumbers});
        db_ = &labels_.Open();

        settings_ = std::make_unique<SettingsStore>("\\SDMMC\\Trovika\\trovika.opt",
                                                    "\\SDMMC\\Trovika\\default.opt");
        settings_->SetInt(SettingSection::Map, SettingKey::MapShowPiquet, 1);
        roads_ = new fake::Layer({"mescal_id", "id_nazwy"});
        posts_ = new fake::Layer({"id_nazwy", "stick_value"});
        map_ = fake::MakeMap(RectD{0, -1, 20, 1}, {{"drogi_wszystkie", roads_}, {"stics", posts_}});
    }

    // A road from x0 to x1 (map units, along kY) named by the label group.
    void AddRoad(int64_t id, int group, std::vector<int32_t> xs) {
        fake::Object o;
        o.id = id;
        o.shape = kGeometryPolyline;
        for (int32_t x : xs) {
            o.points.push_back(x);
            o.points.push_back(kY);
        }
        o.longs[kRoadName] = labels_.GroupOid(group);
        roads_->Add(o);
    }
    void AddPost(int64_t id, int label, int32_t value, int32_t x, int32_t y = kY) {
        fake::Object o;
        o.id = id;
        o.points = {x, y};
        o.longs[kPostName] = labels_.LabelOid(label);
        o.ints[kPostValue] = value;
        posts_->Add(o);
    }
    // The x of the point `metres` along the road `id`.
    int32_t XAt(int64_t id, int32_t metres) {
        std::unique_ptr<MapObject> road(roads_->CreateObject(id));
        std::unique_ptr<Geometry> g(road->GetGeometry());
        return PointGeometryAtDistance(*map_->GetCoordinateSystem(), *g, metres)->X(0);
    }
    std::unique_ptr<KmPostLayer> Finder() {
        return std::make_unique<KmPostLayer>(*map_, *db_, *settings_);
    }
    // The values FindPost answers; each answer must name the road searched.
    std::vector<int32_t> Find(KmPostLayer& finder, int64_t road, int32_t metres,
                              const std::string& number) {
        std::vector<KmPostResult> out;
        EXPECT_EQ(finder.FindPost(road, metres, out), 0);
        std::vector<int32_t> values;
        for (const KmPostResult& r : out) {
            EXPECT_EQ(r.road, number);
            values.push_back(r.value);
        }
        return values;
    }

    MapLabels labels_;
    LabelDatabase* db_ = nullptr;
    std::unique_ptr<SettingsStore> settings_;
    fake::Layer* roads_ = nullptr;
    fake::Layer* posts_ = nullptr;
    std::unique_ptr<MapLayerSet> map_;
    int a4_ = 0, e40_ = 0, a2_ = 0, b7_ = 0;
    int a4Group_ = 0, twoGroup_ = 0, b7Group_ = 0, plainGroup_ = 0, threeGroup_ = 0;
};

using Values = std::vector<int32_t>;

TEST_F(KmPostLayerTest, NearPostsOfTheRoadNumber) {
    // Road 1 is an A4; road 2 is both E40 and A2 (A2 first in byte order);
    // road 3 has a plain name only; road 4 is B7, then E40, A2 and B7
    // again, A2 first in byte order between the others.
    AddRoad(1, a4Group_, {kX0, kX0 + 2000});
    AddRoad(2, twoGroup_, {kX0 + 3000, kX0 + 5000});
    AddRoad(3, plainGroup_, {kX0 + 6000, kX0 + 8000});
    AddRoad(4, threeGroup_, {kX0 + 9000, kX0 + 11000});
    AddPost(10, a4_, 15, kX0 + 500);
    AddPost(11, a4_, 16, kX0 + 560);
    AddPost(12, e40_, 99, kX0 + 3500);
    AddPost(13, a2_, 7, kX0 + 3520);
    AddPost(14, a4_, 5, kX0 + 6500);  // another road's post beside road 3
    AddPost(15, b7_, 70, kX0 + 9500);
    AddPost(16, a2_, 8, kX0 + 9520);
    AddPost(17, e40_, 98, kX0 + 9540);
    auto finder = Finder();
    ASSERT_TRUE(finder->Enabled());
    struct Case {
        const char* name;
        int64_t road;
        int32_t metres;
        const char* number;
        Values values;
    } cases[] = {
        {"posts 15 and 16 nearby give 16", 1, 550, "A4", {16}},
        {"the first road number in byte order", 2, 550, "A2", {7}},
        {"no composite label", 3, 550, "", {}},
        {"the first in byte order among three, across labels", 4, 550, "A2", {8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Find(*finder, c.road, c.metres, c.number), c.values);
    }
}

TEST_F(KmPostLayerTest, SettingOffAndReleasedLayersAnswerNothing) {
    AddRoad(1, a4Group_, {kX0, kX0 + 2000});
    AddPost(10, a4_, 15, kX0 + 500);
    settings_->SetInt(SettingSection::Map, SettingKey::MapShowPiquet, 0);
    auto finder = Finder();
    settings_->AddObserver(finder.get());
    EXPECT_EQ(Find(*finder, 1, 550, "A4"), Values{});
    EXPECT_EQ(posts_->queries, 0);

    // The preferences report the Navigation section after saving the page.
    settings_->SetInt(SettingSection::Map, SettingKey::MapShowPiquet, 1);
    settings_->NotifySectionChanged(SettingSection::Map);
    EXPECT_FALSE(finder->Enabled());
    settings_->NotifySectionChanged(SettingSection::Navigation);
    EXPECT_TRUE(finder->Enabled());
    EXPECT_EQ(Find(*finder, 1, 550, "A4"), Values{15});

    finder->ReleaseLayers();
    EXPECT_EQ(Find(*finder, 1, 550, "A4"), Values{});
    finder->BindLayers();
    EXPECT_EQ(Find(*finder, 1, 550, "A4"), Values{15});
    settings_->RemoveObserver(finder.get());
}

TEST_F(KmPostLayerTest, CachedPostWithinReachWithoutSearchingAlongTheRoad) {
    AddRoad(1, a4Group_, {kX0, kX0 + 4000});
    const CoordinateSystem& cs = *map_->GetCoordinateSystem();
    const int32_t px = XAt(1, 1200);
    for (auto [metres, values] : {std::pair{999, Values{15}}, std::pair{1000, Values{}}}) {
        SCOPED_TRACE(metres);
        // A post exactly that far behind the vehicle's later position.
        int32_t postX = 0, postY = 0;
        for (int32_t k = 850; k < 950 && postX == 0; ++k) {
            for (int32_t dy = 0; dy < 4 && postX == 0; ++dy) {
                if (cs.DistanceUnits(px - k, kY + dy, px, kY) == metres) {
                    postX = px - k;
                    postY = kY + dy;
                }
            }
        }
        ASSERT_NE(postX, 0);
        posts_->objects.clear();
        AddPost(10, a4_, 15, postX, postY);
        auto finder = Finder();
        EXPECT_EQ(Find(*finder, 1, 200, "A4"), Values{15});
        posts_->queries = 0;
        EXPECT_EQ(Find(*finder, 1, 1200, "A4"), values);
        EXPECT_EQ(posts_->queries, 1) << "only the near search ran";
    }
}

TEST_F(KmPostLayerTest, FailedSearchForANewRoadDoesNotOfferTheOldRoadsPost) {
    AddRoad(1, a4Group_, {kX0, kX0 + 1000});
    AddRoad(2, b7Group_, {kX0 + 1000, kX0 + 1400});  // no B7 posts anywhere
    AddPost(10, a4_, 12, kX0 + 900);
    auto finder = Finder();
    EXPECT_EQ(Find(*finder, 1, 950, "A4"), Values{12});
    EXPECT_EQ(Find(*finder, 2, 100, "B7"), Values{});
    EXPECT_EQ(finder->CachedPost().value, -1);
    EXPECT_EQ(finder->CachedPost().road, "B7");
    // Still within 1000 m of the A4 post: nothing is offered for the B7.
    EXPECT_EQ(Find(*finder, 2, 150, "B7"), Values{});
}

TEST_F(KmPostLayerTest, SearchAlongTheRoadJoinsNeighboursOfTheSameNumber) {
    // Road 20 (A4, 300 m) meets road 21 (A4, stored the other way) at its
    // end, and road 22 (B7) there too; road 19 (A4) ends at road 20's start.
    const int32_t e = kX0 + 10000;
    AddRoad(19, a4Group_, {e - 900, e - 400, e});
    AddRoad(20, a4Group_, {e, e + 270});
    AddRoad(21, a4Group_, {e + 1200, e + 700, e + 270});
    AddRoad(22, b7Group_, {e + 270, e + 900});
    auto finder = Finder();
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> posts;  // value, metres along 20 (may pass it)
        Values values;
    } cases[] = {
        {"ahead on the next object", {{31, 700}}, {31}},
        {"behind on the previous object", {{30, -500}}, {30}},
        {"ahead lower than behind: the ahead one", {{29, 650}, {30, -500}}, {29}},
        {"ahead not lower: the behind one", {{31, 650}, {30, -500}}, {30}},
        {"beyond 900 m both ways", {{40, 1300}, {41, -1000}}, {}},
        {"another number's post ahead", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        posts_->objects.clear();
        AddPost(90, b7_, 55, e + 600);  // on road 22, ahead but not an A4 post
        int64_t id = 100;
        for (auto [value, metres] : c.posts) {
            // Metres from road 20's start, with 1.1132 m per unit on this parallel.
            AddPost(id++, a4_, value, e + static_cast<int32_t>(metres / 1.1132));
        }
        // A new road number each time so that the search along the road runs.
        EXPECT_EQ(Find(*finder, 22, 10, "B7"), Values{55});
        EXPECT_EQ(Find(*finder, 20, 100, "A4"), c.values);
    }
}

TEST_F(KmPostLayerTest, ExtendRoadAtEitherEnd) {
    AddRoad(1, a4Group_, {kX0, kX0 + 100});
    AddRoad(4, a4Group_, {kX0 + 100, kX0 + 150, kX0 + 100});  // a loop: skipped
    AddRoad(5, b7Group_, {kX0 + 100, kX0 + 900});             // another number
    AddRoad(2, a4Group_, {kX0 + 300, kX0 + 200, kX0 + 100});  // stored towards road 1
    AddRoad(3, a4Group_, {kX0 - 200, kX0});
    auto finder = Finder();
    PolylineGeometry line;
    line.AppendPoint(kX0, kY);
    line.AppendPoint(kX0 + 100, kY);
    int64_t previous = 1;
    const int32_t atEnd = finder->ExtendRoad(line, "A4", false, previous);
    EXPECT_GT(atEnd, 200);
    EXPECT_EQ(previous, 2);
    previous = 1;
    const int32_t atStart = finder->ExtendRoad(line, "A4", true, previous);
    EXPECT_GT(atStart, 200);
    EXPECT_EQ(previous, 3);
    std::vector<int32_t> xs;
    for (int32_t i = 0; i < line.PointCount(); ++i) xs.push_back(line.X(i) - kX0);
    EXPECT_EQ(xs, (std::vector<int32_t>{-200, 0, 100, 200, 300}));
    // Nothing further at the start: the previous road is not taken again.
    EXPECT_EQ(finder->ExtendRoad(line, "A4", true, previous), 0);
}

// The line runs from kX0 to kX0 + 100 and is extended at its end; road 1 is
// the previous road. Which neighbour is joined, if any:
//
//   road 1 =======E--------------- road 6 passes E without ending there
//                 E--------------- road 7 / 8 / 9 start at E
TEST_F(KmPostLayerTest, ExtendRoadJoinsOnlyARoadThatEndsThereAndCarriesTheNumber) {
    const int32_t e = kX0 + 100;
    struct Road {
        int64_t id;
        int group;
        std::vector<int32_t> xs;
    };
    struct Case {
        const char* name;
        std::vector<Road> roads;
        std::string number;
        int64_t joined;  // 1: none
    } cases[] = {
        {"a road of the number through the end, not ending there",
         {{6, a4Group_, {kX0 + 50, e + 300}}},
         "A4",
         1},
        {"the second number of the group's second label", {{7, twoGroup_, {e, e + 300}}}, "A2", 7},
        {"the first number of it", {{7, twoGroup_, {e, e + 300}}}, "E40", 7},
        {"a plain name is no road number", {{7, twoGroup_, {e, e + 300}}}, "Main Street", 1},
        {"another number first, then the number",
         {{8, b7Group_, {e, e + 300}}, {9, a4Group_, {e + 300, e}}},
         "A4",
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        roads_->objects.clear();
        AddRoad(1, a4Group_, {kX0, e});
        for (const Road& r : c.roads) AddRoad(r.id, r.group, r.xs);
        auto finder = Finder();
        PolylineGeometry line;
        line.AppendPoint(kX0, kY);
        line.AppendPoint(e, kY);
        int64_t previous = 1;
        const int32_t added = finder->ExtendRoad(line, c.number, false, previous);
        EXPECT_EQ(previous, c.joined);
        EXPECT_EQ(added > 0, c.joined != 1);
        EXPECT_EQ(line.PointCount(), c.joined != 1 ? 3 : 2);
    }
}

}  // namespace
