#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "gps/RouteRoadSet.h"
#include "search/PoiCategories.h"
#include "search/PoiWarner.h"
#include "support/TempDeviceRoot.h"
#include "tests/search/CorridorWorld.h"
#include "tools/PoiCategoryWriter.h"

using namespace corridor_world;

namespace {

constexpr int32_t kPoiWarnerCamera = 23;
constexpr int32_t kPoiWarnerFixed = 1;
constexpr int32_t kMobile = 2;

struct PoiWarnerRecorder : PoiWarningListener {
    std::vector<std::vector<PoiWarningItem>> rounds;
    void OnPoiWarnings(const std::vector<PoiWarningItem>& items) override {
        rounds.push_back(items);
    }
    std::vector<uint64_t> LastIds() const {
        std::vector<uint64_t> ids;
        if (!rounds.empty())
            for (const PoiWarningItem& i : rounds.back()) ids.push_back(i.objectId);
        return ids;
    }
};

struct QuietNavigator : Navigator {
    void StopNavigation(bool, bool) override {}
    MatchRoute CurrentRoute() override { return {}; }
};

// The route the warner follows, switched by the test.
struct TestWarnerRoute : WarnerRoute {
    Route* route = nullptr;
    RoadAttributeCache* roads = nullptr;
    CursorPosition position{0, 0, 0};
    Route* CalculatedRoute() override { return route; }
    RoadAttributeCache* RoadSource() override { return roads; }
    CursorPosition VehiclePosition() override { return position; }
};

struct PoiWarnerAnyTexts : PoiTextSource {
    std::string GetText(int32_t id) const override { return "text " + std::to_string(id); }
};

PoiSubcategory Sub(int32_t category, int32_t subcategory, int32_t visibility,
                   int32_t warningMetres = 1000, int32_t corridorMetres = 800) {
    PoiSubcategory s;
    s.categoryId = category;
    s.subcategoryId = subcategory;
    s.categoryTextId = 100 + category;
    s.subcategoryTextId = 200 + subcategory;
    s.visibility = visibility;
    s.warningMetres = warningMetres;
    s.corridorMetres = corridorMetres;
    return s;
}

}  // namespace

class PoiWarnerTest : public testing::Test {
protected:
    PoiWarnerTest() {
        root_.MakeDir("\\app");
        settings_.SetString(SettingSection::PoiVizCategory, SettingKey::LoookupWidth, "0.002");
        settings_.SetString(SettingSection::PoiVizCategory, SettingKey::LoookupLength, "0.03");
        SetTraffic(false);
    }
    ~PoiWarnerTest() override {
        if (warner_ != nullptr) settings_.RemoveObserver(warner_.get());
    }

    // The catalogue: fixed cameras (visibility given) and mobile ones (1).
    void Catalogue(int32_t fixedVisibility) {
        WritePoiDefinitions("\\app\\poi_VIZ.def",
                            {Sub(kPoiWarnerCamera, kPoiWarnerFixed, fixedVisibility), Sub(kPoiWarnerCamera, kMobile, 1)});
        catalogue_ = std::make_unique<PoiCategories>("\\app\\poi_VIZ.txt", texts_);
    }
    void SetTraffic(bool on) {
        settings_.SetString(SettingSection::Map, SettingKey::MapWarnTrafficEvents, on ? "1" : "0");
    }
    // As the program makes it: listener of the settings, catalogue, sources,
    // traffic layer.
    PoiWarner& Make() {
        warner_ = std::make_unique<PoiWarner>(settings_, &route_);
        settings_.AddObserver(warner_.get());
        warner_->AddListener(&recorder_);
        warner_->SetCatalogue(catalogue_.get());
        warner_->ReloadWarnedSubcategories();
        warner_->ApplyShowType(nullptr, nullptr, &pois_.layer);
        warner_->SetTrafficSource(&events_.layer);
        return *warner_;
    }
    // A fix at (x, y) in units, course in compass degrees.
    void Fix(int32_t x, int32_t y, int32_t course = 90) { warner_->OnFix(x * 10, y * 10, course); }
    // Six fixes at one place: exactly one of them is processed.
    void Round(int32_t x, int32_t y, int32_t course = 90) {
        for (int i = 0; i < 6; ++i) Fix(x, y, course);
    }
    void Event(int32_t event) { warner_->OnNaviEvent(navigator_, event); }

    TempDeviceRoot root_;
    SettingsStore settings_{"\\trovika.opt", "\\default.opt"};
    PoiWarnerAnyTexts texts_;
    std::unique_ptr<PoiCategories> catalogue_;
    TestWarnerRoute route_;
    PoiLayer pois_;
    EventLayer events_;
    PoiWarnerRecorder recorder_;
    QuietNavigator navigator_;
    std::unique_ptr<PoiWarner> warner_;
};

TEST_F(PoiWarnerTest, OneFixInSixIsProcessedFromTheFirstOn) {
    Catalogue(2);
    Make();
    std::vector<int> told;
    for (int fix = 1; fix <= 14; ++fix) {
        const size_t before = recorder_.rounds.size();
        Fix(0, 0);
        if (recorder_.rounds.size() != before) told.push_back(fix);
    }
    EXPECT_EQ(told, (std::vector<int>{1, 7, 13}));

    // In route mode without a route the count goes on, but nobody is told.
    Event(kNaviGuidanceWithGps);
    recorder_.rounds.clear();
    for (int fix = 15; fix <= 19; ++fix) Fix(0, 0);  // 19 is a processed one
    EXPECT_TRUE(recorder_.rounds.empty());
    Event(kNaviRouteRemoved);
    Fix(0, 0);  // 20
    EXPECT_TRUE(recorder_.rounds.empty());
    for (int fix = 21; fix <= 25; ++fix) Fix(0, 0);  // 25 is
    EXPECT_EQ(recorder_.rounds.size(), 1u);

    // Paused: nothing.
    warner_->SetPaused(true);
    Round(0, 0);
    EXPECT_EQ(recorder_.rounds.size(), 1u);
}

TEST_F(PoiWarnerTest, ListenersAreToldOnlyWhenSomethingIsWarnedOf) {
    pois_.Add(1, {500, 0}, kPoiWarnerCamera, kMobile);  // shown, not warned of
    WorldRoute r({{0, 0}, {5000, 0}}, {1});
    events_.Add(9, {2000, 0}, 100);
    route_.route = &r.route;
    route_.roads = &r.roads;
    struct Case {
        const char* what;
        int32_t fixedVisibility;
        bool traffic;
        size_t rounds;
        std::vector<uint64_t> ids;
    };
    const Case cases[] = {
        {"nothing warned, traffic off", 1, false, 0, {}},
        {"nothing warned, traffic on: the events", 1, true, 1, {9}},
        {"cameras warned, traffic off", 2, false, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Catalogue(c.fixedVisibility);
        SetTraffic(c.traffic);
        recorder_.rounds.clear();
        Make();
        EXPECT_EQ(warner_->NothingWarned(), c.fixedVisibility != 2);
        Event(kNaviRouteSimulation);
        Round(1000, 0);
        ASSERT_EQ(recorder_.rounds.size(), c.rounds);
        EXPECT_EQ(recorder_.LastIds(), c.ids);
        settings_.RemoveObserver(warner_.get());
    }
}

// The course (compass, clockwise from north) turns the free cone: its axis
// ends L ahead in the direction 90 - course.
TEST_F(PoiWarnerTest, CourseTurnsTheFreeCorridor) {
    Catalogue(2);
    Make();
    struct Case {
        int32_t course;
        double dx, dy;
    };
    const Case cases[] = {{0, 0, 0.03}, {90, 0.03, 0}, {180, 0, -0.03}, {270, -0.03, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.course);
        Round(100000, 200000, c.course);
        const std::vector<PointD>& axis = warner_->Corridor().Axis();
        ASSERT_EQ(axis.size(), 4u);
        EXPECT_NEAR(axis[3].x - 1.0, c.dx, 1e-9);
        EXPECT_NEAR(axis[3].y - 2.0, c.dy, 1e-9);
    }
}

TEST_F(PoiWarnerTest, CorridorSizeInMapUnitsOrDegrees) {
    struct Case {
        const char* width;
        double degrees;
    };
    const Case cases[] = {{"50", 0.0005}, {"0.002", 0.002}, {"10", 10}, {"wide", 0}};
    Catalogue(2);
    Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        settings_.SetString(SettingSection::PoiVizCategory, SettingKey::LoookupWidth, c.width);
        warner_->RebuildProviders();
        EXPECT_DOUBLE_EQ(warner_->Corridor().Width(), c.degrees);
        EXPECT_DOUBLE_EQ(warner_->Corridor().Length(), 0.03);
        // A new warner reads it too.
        PoiWarner fresh(settings_, nullptr);
        EXPECT_DOUBLE_EQ(fresh.Corridor().Width(), c.degrees);
    }
}

// Changes of the catalogue's visibility, the corridor width and the show type
// count from the next processed fix on.
TEST_F(PoiWarnerTest, SettingsChangesTakeEffectAtTheNextProcessedFix) {
    Catalogue(2);
    // A user camera 100 units ahead and 100 to the side.
    pois_.Add(1, {100, 100}, kPoiWarnerCamera, kPoiWarnerFixed);
    Make();
    Round(0, 0);
    EXPECT_EQ(recorder_.LastIds(), (std::vector<uint64_t>{1}));

    catalogue_->SetSubcategoryVisibility(kPoiWarnerFixed, 1);
    settings_.NotifySectionChanged(SettingSection::Map);
    recorder_.rounds.clear();
    Round(0, 0);
    EXPECT_TRUE(recorder_.rounds.empty());  // nothing warned, traffic off

    catalogue_->SetSubcategoryVisibility(kPoiWarnerFixed, 2);
    settings_.NotifySectionChanged(SettingSection::Map);
    Round(0, 0);
    EXPECT_EQ(recorder_.LastIds(), (std::vector<uint64_t>{1}));

    // Another section changes nothing.
    catalogue_->SetSubcategoryVisibility(kPoiWarnerFixed, 1);
    settings_.NotifySectionChanged(SettingSection::PoiVizCategory);
    Round(0, 0);
    EXPECT_EQ(recorder_.LastIds(), (std::vector<uint64_t>{1}));
    catalogue_->SetSubcategoryVisibility(kPoiWarnerFixed, 2);

    // 50 map units: the boxes grow by 0.001 degrees, 100 units; the camera
    // 100 units behind the vehicle and 100 to the side is just inside.
    settings_.SetString(SettingSection::PoiVizCategory, SettingKey::LoookupWidth, "50");
    warner_->RebuildProviders();
    Round(200, 0);
    EXPECT_EQ(recorder_.LastIds(), (std::vector<uint64_t>{1}));
    settings_.SetString(SettingSection::PoiVizCategory, SettingKey::LoookupWidth, "20");
    warner_->RebuildProviders();
    Round(200, 0);
    EXPECT_TRUE(recorder_.LastIds().empty());

    // The show type: 0 both, 1 map POIs only, 2 user POIs only.
    for (const auto& [type, seen] :
         std::vector<std::pair<const char*, bool>>{{"1", false}, {"2", true}, {"0", true}}) {
        SCOPED_TRACE(type);
        settings_.SetString(SettingSection::PoiVizCategory, SettingKey::PoiShowType, type);
        warner_->ApplyShowType(nullptr, nullptr, &pois_.layer);
        Round(0, 0);
        EXPECT_EQ(recorder_.LastIds().size(), seen ? 1u : 0u);
    }
}

TEST_F(PoiWarnerTest, ListenersJoinOnceAndLeave) {
    Catalogue(2);
    Make();
    PoiWarnerRecorder other;
    EXPECT_TRUE(warner_->AddListener(&other));
    EXPECT_FALSE(warner_->AddListener(&other));
    Round(0, 0);
    EXPECT_EQ(other.rounds.size(), 1u);
    EXPECT_EQ(warner_->RemoveListener(&other), 1);
    EXPECT_EQ(warner_->RemoveListener(&other), 0);
    Round(0, 0);
    EXPECT_EQ(other.rounds.size(), 1u);
    EXPECT_EQ(recorder_.rounds.size(), 2u);
}

// A route east along the equator in stretches of 5000 units (5566 m), the
// vehicle 1000 units along the first. Events lie on edges 100 (the vehicle's
// stretch), 102 (one of them beyond 15000 m along the route), 103 (in the box
// but beyond the reach) and on an edge off the route.
TEST_F(PoiWarnerTest, TrafficEventsAlongTheRouteWithinTheReach) {
    Catalogue(1);
    SetTraffic(true);
    WorldRoute r({{0, 0}, {5000, 0}, {10000, 0}, {15000, 0}, {20000, 0}}, {2, 2});
    events_.Add(1, {2000, 10}, 100, 42, 5);
    events_.Add(2, {12000, 0}, 102);
    events_.Add(3, {15050, 0}, 103);
    events_.Add(5, {14900, 0}, 102);  // 15471 m: its edge starts within the reach
    events_.Add(4, {3000, 0}, 999);
    Make();
    route_.route = &r.route;
    route_.roads = &r.roads;

    // Free mode: no events, though a route exists.
    Round(1000, 0);
    ASSERT_EQ(recorder_.rounds.size(), 1u);
    EXPECT_TRUE(recorder_.LastIds().empty());

    Event(kNaviGuidanceWithGps);
    Round(1000, 0);
    ASSERT_EQ(recorder_.LastIds(), (std::vector<uint64_t>{1, 2}));
    const PoiWarningItem& near = recorder_.rounds.back()[0];
    EXPECT_NEAR(near.distance, Metres({1000, 0}, {2000, 10}), 0.01);
    EXPECT_EQ(near.categoryId, 99);
    EXPECT_EQ(near.subcategoryId, 9999);
    EXPECT_EQ(near.iconId, 5);
    EXPECT_EQ(near.name, "42");
    EXPECT_EQ(near.trafficFlag, 1);
    EXPECT_EQ(near.threshold, 15000);
    // The rest of the vehicle's stretch, the next stretch, then from the
    // start of edge 102.
    const double far =
        Metres({1000, 0}, {5000, 0}) + r.route.At(0, 0, 1).length + Metres({10000, 0}, {12000, 0});
    EXPECT_NEAR(recorder_.rounds.back()[1].distance, far, 0.01);

    // Switched off in the settings: gone at the next processed fix.
    SetTraffic(false);
    settings_.NotifySectionChanged(SettingSection::Map);
    recorder_.rounds.clear();
    Round(1000, 0);
    EXPECT_TRUE(recorder_.rounds.empty());
}

// A drive along a route with two via points, one fix every 20 units (22 m),
// every sixth processed:
//
//   A(0,0) - 2000 - B(4000,0)           legs A-B, B-C, C-D of two stretches
//                     |                 each; C-D runs on to x = 16000.
//                   C(4000,4000) - D(16000,4000)
//
// Cameras (warned 1000 m ahead, 800 m to the side): 1 beside A-B, 2 inside
// the corner at B (nearer B-C), 3 beside B-C, 5 beside C-D, 4 far off the
// route, 6 a mobile camera (not warned) on the road. Traffic events on edge
// 103 (the second stretch of B-C) and on edge 105 near the end.
TEST_F(PoiWarnerTest, ScriptedDriveAlongARouteWithViaPoints) {
    Catalogue(2);
    SetTraffic(true);
    const std::vector<Units> points = {{0, 0},       {2000, 0},     {4000, 0},    {4000, 2000},
                                       {4000, 4000}, {10000, 4000}, {16000, 4000}};
    WorldRoute r(points, {2, 2, 2});
    pois_.Add(1, {1500, 150}, kPoiWarnerCamera, kPoiWarnerFixed);
    pois_.Add(2, {3950, 100}, kPoiWarnerCamera, kPoiWarnerFixed);
    pois_.Add(3, {4100, 3000}, kPoiWarnerCamera, kPoiWarnerFixed);
    pois_.Add(5, {5000, 4300}, kPoiWarnerCamera, kPoiWarnerFixed);
    pois_.Add(4, {7000, -300}, kPoiWarnerCamera, kPoiWarnerFixed);
    pois_.Add(6, {1000, 0}, kPoiWarnerCamera, kMobile);
    events_.Add(7, {4000, 3500}, 103);
    events_.Add(8, {15000, 4000}, 105);
    Make();
    route_.route = &r.route;
    route_.roads = &r.roads;
    Event(kNaviGuidanceWithGps);

    // Units along the route at which each item's foot lies.
    const std::map<uint64_t, int32_t> footAlong = {{1, 1500}, {2, 4100}, {3, 7000},
                                                   {5, 9000}, {7, 7500}, {8, 19000}};
    struct Seen {
        std::vector<int> rounds;
        std::vector<double> distances;
        std::vector<int32_t> along;
    };
    std::map<uint64_t, Seen> seen;
    size_t maxCached = 0;
    int round = 0;
    int32_t along = 0;
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        const Units a = points[k];
        const Units b = points[k + 1];
        const int32_t length = std::abs(b.first - a.first) + std::abs(b.second - a.second);
        route_.position = {0, int32_t(k / 2), int32_t(k % 2)};
        for (int32_t s = 0; s < length; s += 20, along += 20) {
            const Units at{a.first + (b.first - a.first) * s / length,
                           a.second + (b.second - a.second) * s / length};
            const size_t before = recorder_.rounds.size();
            Fix(at.first, at.second);
            if (recorder_.rounds.size() == before) continue;
            ++round;
            const std::vector<PoiWarningItem>& items = recorder_.rounds.back();
            for (size_t i = 0; i < items.size(); ++i) {
                const PoiWarningItem& item = items[i];
                SCOPED_TRACE(testing::Message() << "item " << item.objectId << " at " << along);
                if (i > 0) {
                    EXPECT_TRUE(WarningItemOrder()(items[i - 1], item));  // ordered, no twins
                }
                EXPECT_LE(item.distance, item.threshold);
                Seen& it = seen[item.objectId];
                it.rounds.push_back(round);
                it.distances.push_back(item.distance);
                it.along.push_back(along);
                if (item.objectId == 2) {
                    EXPECT_NEAR(item.projectionX, Deg(4000), 1e-12);  // from B-C
                }
            }
            maxCached = std::max(maxCached, size_t(warner_->Corridor().Cache().Size()));
            EXPECT_LE(warner_->Corridor().Cache().Size(), int(warner_->Corridor().Boxes().size()));
        }
    }
    EXPECT_GT(round, 150);
    EXPECT_GE(maxCached, 2u);

    std::vector<uint64_t> reported;
    for (const auto& [id, s] : seen) reported.push_back(id);
    EXPECT_EQ(reported, (std::vector<uint64_t>{1, 2, 3, 5, 7, 8}));
    for (const auto& [id, s] : seen) {
        SCOPED_TRACE(id);
        // One unbroken run of rounds.
        EXPECT_EQ(s.rounds.back() - s.rounds.front() + 1, int(s.rounds.size()));
        // Nearer at every round while the vehicle approaches the foot.
        for (size_t i = 1; i < s.rounds.size() && s.along[i] < footAlong.at(id); ++i) {
            EXPECT_LT(s.distances[i], s.distances[i - 1]);
        }
    }
    // Cameras come into the list at their warning distance (a round covers
    // 120 units, 134 m), traffic events at 15000 m or where the route's
    // stretch came within the reach.
    EXPECT_NEAR(seen[1].distances.front(), 1000, 140);
    EXPECT_NEAR(seen[3].distances.front(), 1000, 140);
    EXPECT_GT(seen[7].distances.front(), 8000);
    EXPECT_GT(seen[8].distances.front(), 14000);
}
