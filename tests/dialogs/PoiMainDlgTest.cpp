// The POI search dialog over the kit skin, the small catalogue and user
// POIs of a real user POI database, with a route source of its own: the
// criteria it opens with, the choices, the search on its thread and the
// search along the route.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/MultiPoiDlg.h"
#include "dialogs/PoiMainDlg.h"
#include "mapdata/PoiSearch.h"
#include "search/UserPoiLayer.h"
#include "tests/dialogs/PoiFixture.h"
#include "ui/PlaceRows.h"

namespace {

using Log = std::vector<std::string>;

// A route between two points whose corridor is one box around the segment
// between them; notes the margins it was asked for and the matching pauses.
class FakeRoute : public PoiRouteSource {
public:
    bool HasRoute() const override { return route; }
    int32_t LastEvent() const override { return event; }
    bool RouteEnd(int32_t& x, int32_t& y) const override {
        x = 7430000;
        y = 43740000;
        return route;
    }
    bool RouteStart(int32_t& x, int32_t& y) const override {
        x = 7410000;
        y = 43730000;
        return route;
    }
    std::vector<RectD> Corridor(double x, double y, double margin) override {
        log.push_back("corridor " + std::to_string(margin).substr(0, 5));
        from = {x, y};
        return {RectD{7.4095 - margin, 43.7295 - margin, 7.4105 + margin, 43.7305 + margin}};
    }
    void PauseMatching() override { log.push_back("pause"); }
    void ResumeMatching() override { log.push_back("resume"); }

    bool route = false;
    int32_t event = 0;
    Log log;
    std::pair<double, double> from;
};

class PoiMainDlgTest : public PoiDialogTest {
public:
    PoiMainDlgTest() {
        history.AddPlace(kHistoryPoint, 1, 1, "not an address");
        poi.categories = catalogue.get();
        poi.userPois = &UserPois();
        poi.userPoiLayer = UserPois().Layer();
        poi.route = &route_;
        poi.gpsPosition = [](int32_t& x, int32_t& y) {
            x = 7410000;
            y = 43730000;
        };
        poi.destination = services;
    }
    Log ListedNames() {
        Log names;
        auto* list = dynamic_cast<MultiPoiDlg*>(ui.TopDialog());
        if (!list) return {"no list"};
        for (ListRow* row : list->Rows()->Rows())
            names.push_back(static_cast<PoiRow*>(row)->Name()->Text());
        return names;
    }

    FakeRoute route_;
    PoiDialogServices poi;
};

TEST_F(PoiMainDlgTest, TheStoredCriteriaDecideWhatTheDialogOpensWith) {
    const struct {
        const char* name;
        int32_t byGps;
        bool route;
        std::string centre;
        int32_t mode;
        int32_t storedAfter;
    } cases[] = {
        {"defaults", 1, false, "Around my position", 0, 1},
        {"last address but none in the history", 0, false, "Around my position", 0, 1},
        {"along the route without a route", 3, false, "Around my position", 0, 1},
        {"route end without a route", 4, false, "Around my position", 0, 1},
        {"route end", 4, true, "Around the route's end", 2, 4},
        {"along the route", 3, true, "Along the route", 3, 3},
        {"typed coordinates", 2, false, "Around the typed position", 4, 2},
    };
    settings.SetString(SettingSection::LastAddress, SettingKey::LastAddrX, "7.5");
    settings.SetString(SettingSection::LastAddress, SettingKey::LastAddrY, "43.5");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.SetInt(SettingSection::LastPoi, SettingKey::PoiSearchByGps, c.byGps);
        route_.route = c.route;
        PoiMainDlg search(poi);
        Log texts;
        ui.Then([&](UiHarness&) {
            for (const char* n : {"cat", "subcat", "name", "srch_center"})
                texts.push_back(FindNamed(&search, n)->Text());
        });
        RunToEnd(search);
        EXPECT_EQ(texts, (Log{"Fuel", "All kinds", "Any name", c.centre}));
        EXPECT_EQ(search.CentreMode(), c.mode);
        EXPECT_EQ(settings.GetInt(SettingSection::LastPoi, SettingKey::PoiSearchByGps),
                  c.storedAfter);
        if (c.mode == 4 || c.mode == 0) {
            EXPECT_EQ(search.CentreX(), c.mode == 4 ? 7500000 : 7410000);
        }
    }
}

TEST_F(PoiMainDlgTest, AnotherCategoryResetsTheKindAndAnEmptyNameClearsTheFilter) {
    settings.SetString(SettingSection::LastPoi, SettingKey::PoiName, "Pu");
    settings.SetInt(SettingSection::LastPoi, SettingKey::PoiSubcategory, 12);
    poi.enterPoiName = [](std::string& text) {
        text.clear();
        return 0;
    };
    PoiMainDlg search(poi);
    Log seen;
    const auto note = [&](UiHarness&) {
        seen.push_back(FindNamed(&search, "cat")->Text() + "/" +
                       FindNamed(&search, "subcat")->Text() + "/" +
                       FindNamed(&search, "name")->Text());
    };
    Then(note).Tap("cat").TapRow(1).Tap("OK").Then(note);
    Tap("name").Then(note);
    RunToEnd(search);
    EXPECT_EQ(seen, (Log{"Fuel/Charging/Pu", "Sights/All kinds/Pu", "Sights/All kinds/Any name"}));
    EXPECT_EQ(search.SubcategoryIdChosen(), 0);
}

// Around the GPS position on the search thread: the list shows the nearest
// first, Back returns to the search with its criteria, and the choices are
// stored.
TEST_F(PoiMainDlgTest, TheSearchRunsOnItsThreadAndListsTheNearestFirst) {
    for (const auto& [name, x] : {std::pair{"Far", 7.43}, {"Near", 7.411}, {"Mid", 7.42}})
        ASSERT_EQ(UserPois().AddPoi(x, 43.73, 1, 11, name, 0, "", "", "", ""), 1);
    settings.SetInt(SettingSection::LastPoi, SettingKey::PoiSearchCount, 10);
    PoiMainDlg search(poi);
    bool busy = false;
    Log names;
    Tap("OK").Then([&](UiHarness&) { busy = search.Searching(); });
    AwaitResults(search).Then([&](UiHarness&) { names = ListedNames(); }).Tap("Back");
    std::string after;
    ui.Then([&](UiHarness& h) { after = h.TopDialog()->GetLayoutName(); });
    RunToEnd(search);
    EXPECT_TRUE(busy);
    EXPECT_EQ(names, (Log{"Near", "Mid", "Far"}));
    EXPECT_EQ(after, "PoiMainDlg");
    EXPECT_EQ(route_.log, (Log{"pause", "resume"}));
    EXPECT_EQ(settings.GetInt(SettingSection::LastPoi, SettingKey::PoiSearchCount), 25);
    EXPECT_EQ(settings.GetInt(SettingSection::LastPoi, SettingKey::PoiCategory), 1);
    EXPECT_EQ(settings.GetString(SettingSection::LastPoi, SettingKey::PoiName), "");
}

TEST_F(PoiMainDlgTest, MoreThanTwentyFiveMatchesListTwentyFive) {
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(UserPois().AddPoi(7.41 + i * 0.0001, 43.73, 1, 11, "P" + std::to_string(i), 0,
                                    "", "", "", ""),
                  1);
    PoiMainDlg search(poi);
    size_t listed = 0;
    Tap("OK");
    AwaitResults(search).Then([&](UiHarness&) { listed = ListedNames().size(); }).Tap("Back");
    RunToEnd(search);
    EXPECT_EQ(listed, 25u);
}

TEST_F(PoiMainDlgTest, RouteModesNeedARouteAndNoMatchSaysSo) {
    const struct {
        const char* name;
        int32_t byGps;
        bool route;
    } cases[] = {{"nothing around", 1, false}, {"along a route that went away", 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        settings.SetInt(SettingSection::LastPoi, SettingKey::PoiSearchByGps, c.byGps);
        route_.route = c.route;
        PoiMainDlg search(poi);
        ui.Then([&](UiHarness&) { route_.route = false; });
        Tap("OK");
        if (c.byGps == 1) AwaitResults(search);
        Answer(1);
        RunToEnd(search);
        EXPECT_EQ(boxes, (Log{"No place of this kind was found."}));
    }
}

// Along the route the corridor is built on the UI thread from the route's
// first point while the route is only shown, with twice the stored width
// as margin, and only POIs in its boxes are listed.
TEST_F(PoiMainDlgTest, AlongTheRouteOnlyPoisInTheCorridorAreListed) {
    ASSERT_EQ(UserPois().AddPoi(7.4101, 43.7301, 1, 11, "Inside", 0, "", "", "", ""), 1);
    ASSERT_EQ(UserPois().AddPoi(7.4200, 43.7301, 1, 11, "Outside", 0, "", "", "", ""), 1);
    settings.SetInt(SettingSection::LastPoi, SettingKey::PoiSearchByGps, 3);
    settings.SetString(SettingSection::PoiVizCategory, SettingKey::LoookupWidth, "0.002");
    route_.route = true;
    route_.event = 6;
    PoiMainDlg search(poi);
    Log names;
    Tap("OK").Then([&](UiHarness&) { names = ListedNames(); }).Tap("Back");
    RunToEnd(search);
    EXPECT_EQ(names, (Log{"Inside"}));
    EXPECT_EQ(route_.log, (Log{"corridor 0.004"})) << "no thread, no pause";
    EXPECT_NEAR(route_.from.first, 7.41, 1e-6);
}

}  // namespace
