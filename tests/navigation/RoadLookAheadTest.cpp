#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "gps/RouteRoadSet.h"
#include "mapdata/MapFolderSet.h"
#include "navigation/RoadLookAhead.h"
#include "navigation/RouteProgress.h"
#include "platform/clock.h"
#include "routing/LayerRoadAttributeCache.h"
#include "support/TempDeviceRoot.h"
#include "tests/navigation/GuidanceWorld.h"
#include "tools/DeviceFile.h"
#include "tools/LookAheadDataWriter.h"

namespace {

using Lanes = std::vector<uint16_t>;

// A lane word: arrow and side code, bit 0 clear as stored.
constexpr uint16_t Word(uint16_t arrow, uint16_t side) { return uint16_t(arrow << 4 | side << 1); }

struct Connection {
    std::vector<uint32_t> path;
    uint32_t target = 0;
    std::vector<uint8_t> mappings;  // high nibble: lane here, low: lane there (from 1)
};

LookAheadRecord Record(Lanes words, uint32_t forward, std::vector<Connection> connections) {
    LookAheadRecord r;
    r.items = std::move(words);
    r.firstCount = forward;
    r.secondCount = uint32_t(r.items.size()) - forward;
    r.count = uint32_t(r.items.size());
    for (Connection& c : connections) {
        LookAheadEntry e;
        e.refs = c.path;
        e.ref = c.target;
        e.nibbles = c.mappings;
        r.entries.push_back(e);
    }
    return r;
}

struct RecordingLanes : LaneListener {
    void OnLanes(const Lanes& lanes, int panel) override {
        sent.push_back({panel, lanes});
        shown[panel] = lanes;
    }
    void OnLaneMode(int mode) override { modes.push_back(mode); }
    std::vector<std::pair<int, Lanes>> sent;
    Lanes shown[2];
    std::vector<int> modes;
};

struct IdleNavigator : Navigator {
    void StopNavigation(bool, bool) override {}
    MatchRoute CurrentRoute() override { return {}; }
};

// A straight road A..H in steps of 50 units (56 m) with side roads at C and
// F, so that C and F are junctions of three roads; the route drives it from
// A to H.
class RoadLookAheadTest : public ::testing::Test {
protected:
    RoadLookAheadTest() {
        world_.area = 1;  // "pol", where the lane file lies
        const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
        for (int i = 0; i < 8; ++i) world_.Node(names[i], 1000 + 50 * i, 0);
        world_.Node("X", 1100, 50);
        world_.Node("Y", 1250, 50);
        for (int i = 0; i + 1 < 8; ++i) world_.Road(names[i], names[i + 1]);
        world_.Road("C", "X");
        world_.Road("F", "Y");
        roads_ = std::make_unique<LayerRoadAttributeCache>(&world_.layer);
        route_ = world_.MakeRoute({{"A", "B", "C", "D", "E", "F", "G", "H"}});
        root_.MakeDir("\\maps\\pol");
        settings_.SetInt(SettingSection::Route, SettingKey::RouteVehicle, 0);
        settings_.SetInt(SettingSection::Navigation, SettingKey::ShowLaneAssistant, 2);
    }

    uint32_t E(const char* a, const char* b) { return uint32_t(world_.EdgeId(a, b)); }

    void AddLanes(const char* a, const char* b, LookAheadRecord record) {
        records_.push_back({E(a, b), std::move(record)});
    }
    void WriteLanes() {
        ASSERT_TRUE(WriteDeviceFile("\\maps\\pol\\la.1", WriteLookAheadDataFile(records_, {})));
    }
    // The look-ahead over the lane files written so far, in guidance.
    RoadLookAhead& Start(int32_t event = 8) {
        folders_.Scan("\\maps");
        look_ = std::make_unique<RoadLookAhead>(settings_, nullptr, &folders_);
        look_->AddLaneListener(&lanes_);
        look_->OnNaviEvent(navigator_, event);
        lanes_.sent.clear();
        return *look_;
    }
    // The cursor on the route's segment `index`.
    ObjectCursor At(int32_t index, Route* route = nullptr) {
        ObjectCursor c;
        c.Init(route != nullptr ? route : route_.get(), roads_.get());
        c.Seek({0, 0, index});
        return c;
    }
    void DriveTo(int32_t segment) {
        progress_.position = {0, 0, segment};
        look_->Update(route_.get(), roads_.get(), &progress_);
    }

    TempDeviceRoot root_;
    platform::ManualClock clock_{1000, 1'800'000'000'000};
    platform::ScopedClock scoped_{clock_};
    SettingsStore settings_{"\\trovika.opt", "\\default.opt"};
    GuidanceWorld world_;
    std::unique_ptr<LayerRoadAttributeCache> roads_;
    std::unique_ptr<Route> route_;
    std::vector<LookAheadWrittenRecord> records_;
    MapFolderSet folders_;
    IdleNavigator navigator_;
    RecordingLanes lanes_;
    RouteProgress progress_;
    std::unique_ptr<RoadLookAhead> look_;
};

TEST_F(RoadLookAheadTest, LanesOfOneElementInDrivingOrder) {
    const Lanes three = {Word(1, 1), Word(2, 2), Word(3, 3)};
    const Lanes four = {Word(1, 1), Word(2, 2), Word(3, 3), Word(4, 4)};
    // B->C: three forward lanes; lane 3 leads on to lane 2 of D->E through
    // the connector C->D (the mappings of lanes 9 and 0 name no lane), lane 1
    // turns off to X.
    AddLanes("B", "C",
             Record(three, 3,
                    {{{E("C", "D")}, E("D", "E"), {0x32, 0x92, 0x02}}, {{}, E("C", "X"), {0x11}}}));
    // C->D: two lanes into D->E, whose own lanes lead on only from lane 2.
    AddLanes("C", "D", Record({Word(1, 0), Word(2, 0)}, 2, {{{}, E("D", "E"), {0x11, 0x22}}}));
    AddLanes("D", "E", Record({Word(5, 0), Word(6, 0)}, 2, {{{}, E("E", "F"), {0x21}}}));
    // E->F: its connection follows the route, but into a lane of F->G that
    // leads nowhere on the route: the look-ahead filter would leave nothing.
    AddLanes("E", "F", Record({Word(1, 0), Word(2, 0)}, 2, {{{}, E("F", "G"), {0x12}}}));
    AddLanes("F", "G", Record({Word(1, 0), Word(2, 0)}, 2, {{{}, E("G", "H"), {0x11}}}));
    // G->H: a connection whose path leaves the route, and lanes beyond the
    // element's count.
    AddLanes("G", "H", Record(four, 2, {{{E("F", "Y")}, 999, {0x11}}}));
    // A->B: four lanes, two of each direction; the route below drives it
    // from B to A.
    AddLanes("A", "B", Record(four, 2, {{{}, 12345, {0x91, 0x0F}}}));
    WriteLanes();
    RoadLookAhead& look = Start();
    auto back = world_.MakeRoute({{"B", "A"}});
    auto side = world_.MakeRoute({{"C", "X"}});

    struct Case {
        const char* name;
        ObjectCursor cursor;
        Lanes want;
    };
    const Case cases[] = {
        {"forward lanes, marked by the connection that takes the route",
         At(1),
         {Word(1, 1), Word(2, 2), Word(3, 3) | 1}},
        {"only the lane that stays usable after the connection",
         At(2),
         {Word(1, 0), Word(2, 0) | 1}},
        {"the filter leaving nothing falls back to the mappings",
         At(4),
         {Word(1, 0) | 1, Word(2, 0)}},
        {"a path off the route marks nothing", At(6), {Word(1, 1), Word(2, 2)}},
        {"against the stored direction: the last lanes, reversed, with the side code of "
         "the lane stored before",
         At(0, back.get()),
         {Word(4, 3), Word(3, 2)}},
        {"no lane data", At(0, side.get()), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lanes lanes = {0xFFFF};
        std::vector<uint32_t> path;
        look.ComputeLanes(c.cursor, lanes, &path, true);
        EXPECT_EQ(lanes, c.want);
    }

    // The connector path of the connection taken comes back.
    Lanes lanes;
    std::vector<uint32_t> path;
    look.ComputeLanes(At(1), lanes, &path, true);
    EXPECT_EQ(path, std::vector<uint32_t>{E("C", "D")});
    // An invalid cursor leaves the list as it is.
    lanes = {7};
    look.ComputeLanes(At(99), lanes, nullptr, true);
    EXPECT_EQ(lanes, Lanes{7});
    // Depth limits the look-ahead.
    EXPECT_TRUE(look.ComputeLaneFlags(At(2), 0).empty());
    EXPECT_EQ(look.ComputeLaneFlags(At(2), 1), (std::vector<bool>{true, true}));
    EXPECT_EQ(look.ComputeLaneFlags(At(2), 2), (std::vector<bool>{false, true}));
}

TEST_F(RoadLookAheadTest, AWordZeroReversedLosesItsSideCode) {
    AddLanes("A", "B", Record({Word(1, 5), Word(2, 6)}, 0, {}));
    WriteLanes();
    RoadLookAhead& look = Start();
    auto back = world_.MakeRoute({{"B", "A"}});
    Lanes lanes;
    look.ComputeLanes(At(0, back.get()), lanes, nullptr, true);
    EXPECT_EQ(lanes, (Lanes{Word(2, 5), Word(1, 0)}));
}

// Driving past two junctions with lane data: the lanes of B->C lead through
// the connector C->D onto D->E, those of E->F into F->G.
TEST_F(RoadLookAheadTest, PanelsFollowTheDriveAndHoldOnTheConnectorPath) {
    const Lanes first = {Word(1, 0), Word(2, 0) | 1};
    const Lanes second = {Word(3, 0) | 1, Word(4, 0)};
    AddLanes("B", "C", Record({Word(1, 0), Word(2, 0)}, 2, {{{E("C", "D")}, E("D", "E"), {0x21}}}));
    AddLanes("E", "F", Record({Word(3, 0), Word(4, 0)}, 2, {{{}, E("F", "G"), {0x11}}}));
    WriteLanes();
    RoadLookAhead& look = Start();

    struct Step {
        int32_t segment;
        Lanes panel0;
        Lanes panel1;
        bool onPath;
    };
    const Step drive[] = {
        {0, first, second, false},  // A->B: B->C ahead, then E->F
        {1, first, second, false},  // on B->C
        {2, first, second, true},   // on the connector C->D: the saved lanes
        {3, second, {}, false},     // D->E: E->F next, nothing after F
        {4, second, {}, false},     // on E->F
        {5, {}, {}, false},         // past the last lanes
    };
    for (const Step& s : drive) {
        SCOPED_TRACE(s.segment);
        lanes_.sent.clear();
        DriveTo(s.segment);
        ASSERT_EQ(lanes_.sent.size(), 2u);
        EXPECT_EQ(lanes_.sent[0], (std::pair<int, Lanes>{0, s.panel0}));
        EXPECT_EQ(lanes_.sent[1], (std::pair<int, Lanes>{1, s.panel1}));
        EXPECT_EQ(!look.PathMemory().empty(), s.onPath || s.segment <= 1);
    }
    // The same position again sends nothing.
    lanes_.sent.clear();
    DriveTo(5);
    EXPECT_TRUE(lanes_.sent.empty());
}

// A road from "pol" (area 1: A..D) into "deu" (area 3: D..H), each area
// with a lane file of its own: the lanes of each road come from its area's
// file, shown when driving there and looked ahead to across the border.
TEST_F(RoadLookAheadTest, EachAreasLanesComeFromItsOwnLaneFile) {
    GuidanceWorld world;
    const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
    for (int i = 0; i < 8; ++i) world.Node(names[i], 1000 + 50 * i, 0);
    for (int i = 0; i + 1 < 8; ++i) {
        world.area = i < 3 ? 1 : 3;
        world.Road(names[i], names[i + 1]);
    }
    const auto e = [&world](const char* a, const char* b) { return uint32_t(world.EdgeId(a, b)); };
    root_.MakeDir("\\maps\\deu");
    ASSERT_TRUE(WriteDeviceFile(
        "\\maps\\pol\\la.1",
        WriteLookAheadDataFile(
            {{e("B", "C"), Record({Word(1, 0), Word(2, 0)}, 2, {{{}, e("C", "D"), {0x11}}})}},
            {.mapId = 1})));
    ASSERT_TRUE(WriteDeviceFile(
        "\\maps\\deu\\la.1",
        WriteLookAheadDataFile(
            {{e("E", "F"), Record({Word(3, 0), Word(4, 0)}, 2, {{{}, e("F", "G"), {0x21}}})}},
            {.mapId = 3})));
    LayerRoadAttributeCache roads(&world.layer);
    const std::unique_ptr<Route> route = world.MakeRoute({{"A", "B", "C", "D", "E", "F", "G", "H"}});
    RoadLookAhead& look = Start();

    const Lanes inPoland = {Word(1, 0) | 1, Word(2, 0)};
    const Lanes inGermany = {Word(3, 0), Word(4, 0) | 1};
    const struct {
        int32_t segment;
        Lanes panel0, panel1;
    } drive[] = {
        {1, inPoland, inGermany},  // on B->C, E->F ahead across the border
        {4, inGermany, {}},        // on E->F
    };
    for (const auto& s : drive) {
        SCOPED_TRACE(s.segment);
        progress_.position = {0, 0, s.segment};
        look.Update(route.get(), &roads, &progress_);
        EXPECT_EQ(lanes_.shown[0], s.panel0);
        EXPECT_EQ(lanes_.shown[1], s.panel1);
    }
    const auto keys = look.CachedKeys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), std::make_pair(e("B", "C"), 1u)), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), std::make_pair(e("E", "F"), 3u)), 1);
}

TEST_F(RoadLookAheadTest, OnThePathOnlyLanesRecommendedBeforeAndNowStayRecommended) {
    // B->C recommends lanes 1 and 2 through C->D; C->D itself has lanes
    // that recommend lanes 2 and 3.
    AddLanes("B", "C",
             Record({Word(1, 1), Word(2, 2), Word(3, 3)}, 3,
                    {{{E("C", "D")}, E("D", "E"), {0x11, 0x21}}}));
    AddLanes("C", "D",
             Record({Word(1, 4), Word(6, 5), Word(3, 6)}, 3, {{{}, E("D", "E"), {0x21, 0x31}}}));
    WriteLanes();
    RoadLookAhead& look = Start();
    DriveTo(1);
    EXPECT_EQ(look.SavedLanes(), (Lanes{Word(1, 1) | 1, Word(2, 2) | 1, Word(3, 3)}));
    DriveTo(2);
    // Lane 2: recommended in both, arrow bits of both combined, side of now.
    EXPECT_EQ(lanes_.shown[0], (Lanes{Word(1, 4), Word(2 & 6, 5) | 1, Word(3, 6)}));
}

TEST_F(RoadLookAheadTest, NothingOrEmptyPanelsWithoutLanesStateOrCar) {
    // No lane file at all: empty panels, no error.
    Start();
    DriveTo(0);
    EXPECT_EQ(lanes_.sent, (std::vector<std::pair<int, Lanes>>{{0, {}}, {1, {}}}));
    EXPECT_EQ(lanes_.modes, std::vector<int>{2}) << "the mode is announced once";
    DriveTo(1);
    EXPECT_EQ(lanes_.modes, std::vector<int>{2});

    // Outside guidance nothing happens.
    Start(10);
    DriveTo(1);
    EXPECT_TRUE(lanes_.sent.empty());

    // The vehicle setting takes effect at the next navigator event.
    Start(8);
    settings_.SetInt(SettingSection::Route, SettingKey::RouteVehicle, 1);
    DriveTo(1);
    EXPECT_EQ(lanes_.sent.size(), 2u);
    look_->OnNaviEvent(navigator_, 8);
    lanes_.sent.clear();
    DriveTo(2);
    EXPECT_TRUE(lanes_.sent.empty());
}

TEST_F(RoadLookAheadTest, ModesOneAndZeroAndTheirChange) {
    AddLanes("B", "C", Record({Word(1, 0)}, 1, {{{}, E("C", "D"), {0x11}}}));
    WriteLanes();
    RoadLookAhead& look = Start();
    settings_.SetInt(SettingSection::Navigation, SettingKey::ShowLaneAssistant, 1);
    look.OnSectionChanged(settings_, SettingSection::Route);
    EXPECT_EQ(look.Mode(), 2) << "another section is not read";
    look.OnSectionChanged(settings_, SettingSection::Navigation);
    EXPECT_EQ(lanes_.modes, std::vector<int>{1});
    look.OnSectionChanged(settings_, SettingSection::Navigation);
    EXPECT_EQ(lanes_.modes, std::vector<int>{1}) << "an unchanged mode is not told again";

    for (int32_t segment : {0, 1}) {
        lanes_.sent.clear();
        DriveTo(segment);
        ASSERT_EQ(lanes_.sent.size(), 2u);
        EXPECT_EQ(lanes_.sent[0].second, Lanes{Word(1, 0) | 1});
        EXPECT_EQ(lanes_.sent[1], (std::pair<int, Lanes>{1, {}}));
    }
    settings_.SetInt(SettingSection::Navigation, SettingKey::ShowLaneAssistant, 0);
    look.OnSectionChanged(settings_, SettingSection::Navigation);
    lanes_.sent.clear();
    DriveTo(1);
    EXPECT_EQ(lanes_.sent, (std::vector<std::pair<int, Lanes>>{{0, {}}, {1, {}}}));
}

TEST_F(RoadLookAheadTest, TheCacheDropsExpiredThenLeastRecentlyUsedEntries) {
    for (uint32_t k = 0; k < 22; ++k) records_.push_back({100 + k, Record({Word(1, 0)}, 1, {})});
    WriteLanes();
    RoadLookAhead& look = Start();
    const uint32_t area = 1;
    for (uint32_t k = 0; k < 20; ++k) {
        ASSERT_TRUE(look.LookupLanes(100 + k, area));
        clock_.Advance(1000);
    }
    ASSERT_TRUE(look.LookupLanes(100, area));  // 100 used again: 101 is now the oldest
    EXPECT_FALSE(look.LookupLanes(5, area)) << "a miss is not cached";
    ASSERT_TRUE(look.LookupLanes(120, area));
    auto keys = look.CachedKeys();
    ASSERT_EQ(keys.size(), 20u);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), std::make_pair(101u, area)), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), std::make_pair(100u, area)), 1);

    // Ten minutes on, every entry older than that goes at once.
    clock_.Advance(600 * 1000 - 5000);
    ASSERT_TRUE(look.LookupLanes(121, area));
    keys = look.CachedKeys();
    EXPECT_EQ(keys.size(), 7u) << "entries used in the last ten minutes stay";
}

}  // namespace
