// The recent places over a location history: which entries are listed and
// how, the place rebuilt from a chosen row, handing it back or navigating to
// it (both move it to the front of the history), deleting one entry and
// clearing them all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/RecentPlacesDlg.h"
#include "tests/dialogs/DestinationFixture.h"
#include "ui/TextRows.h"

namespace {

using Log = std::vector<std::string>;

LocationHistoryEntry Entry(int32_t kind, int32_t x, int32_t y, std::string name) {
    LocationHistoryEntry e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.name = std::move(name);
    return e;
}

LocationHistoryEntry AddressEntry(std::string city, std::string street, std::string house,
                                  std::string area, int32_t x = 7424600, int32_t y = 43738400) {
    LocationHistoryEntry e = Entry(kHistoryAddress, x, y, "");
    e.address.cityName = std::move(city);
    e.address.streetName = std::move(street);
    e.address.houseNumber = std::move(house);
    e.address.areaName = std::move(area);
    return e;
}

class RecentPlacesDlgTest : public DestinationTest {
protected:
    // Added oldest first, so that the first given ends up last.
    void Fill(const std::vector<LocationHistoryEntry>& newestFirst) {
        for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) history.Add(*it);
    }
    static std::vector<std::string> Titles(RecentPlacesDlg& d) {
        std::vector<std::string> titles;
        for (ListRow* row : d.List()->Rows())
            titles.push_back(static_cast<RecentPlaceRow*>(row)->Title()->Text());
        return titles;
    }
    std::vector<std::string> HistoryNames() const {
        std::vector<std::string> names;
        for (const LocationHistoryEntry& e : history.Entries()) names.push_back(e.name);
        return names;
    }
};

}  // namespace

TEST_F(RecentPlacesDlgTest, RowTextsByKind) {
    LocationHistoryEntry poi = Entry(kHistoryPoi, 7428000, 43739000, "Casino");
    poi.poiRefs[0] = 2;
    poi.poiRefs[1] = 20402;
    poi.poiRefs[2] = 341;
    const std::string monaco = "E 7.424600\xC2\xB0 N 43.738400\xC2\xB0";
    const struct {
        const char* name;
        LocationHistoryEntry entry;
        bool listed;
        ListEntry row;
    } cases[] = {
        {"address with area",
         AddressEntry("Monaco", "Quai Albert 1er", "4", "Monte-Carlo"),
         true,
         {"Monaco, Quai Albert 1er 4 (Monte-Carlo)", monaco, "1", "7424600", "43738400"}},
        {"address whose area is its city",
         AddressEntry("Monaco", "Quai Albert 1er", "4", "Monaco"),
         true,
         {"Monaco, Quai Albert 1er 4", monaco, "1", "7424600", "43738400"}},
        {"address without street or house",
         AddressEntry("Monaco", "", "", "Monte-Carlo"),
         true,
         {"Monaco ", monaco, "1", "7424600", "43738400"}},
        {"address without city", AddressEntry("", "Quai Albert 1er", "4", ""), false, {}},
        {"named point",
         Entry(kHistoryPoint, 7424600, 43738400, "Rock"),
         true,
         {"Rock", monaco, "2", "7424600", "43738400"}},
        {"point without name on the equator and the meridian",
         Entry(kHistoryPoint, 0, 0, ""),
         true,
         {"W 0.000000\xC2\xB0 S 0.000000\xC2\xB0", "W 0.000000\xC2\xB0 S 0.000000\xC2\xB0", "2", "0",
          "0"}},
        {"point west and south",
         Entry(kHistoryPoint, -58381600, -34603700, "Obelisco"),
         true,
         {"Obelisco", "W 58.381600\xC2\xB0 S 34.603700\xC2\xB0", "2", "-58381600", "-34603700"}},
        {"favourite",
         Entry(kHistoryFavourite, 7424600, 43738400, "Home"),
         true,
         {"Home", monaco, "3", "7424600", "43738400"}},
        {"POI with its icon",
         poi,
         true,
         {"Casino", "E 7.428000\xC2\xB0 N 43.739000\xC2\xB0", "4", "7428000", "43739000", "341"}},
        {"empty kind", Entry(kHistoryEmpty, 1, 1, "x"), false, {}},
        {"unknown kind", Entry(5, 1, 1, "x"), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListEntry row;
        EXPECT_EQ(RecentPlacesDlg::RowOf(c.entry, 0, row), c.listed);
        if (c.listed) {
            EXPECT_EQ(row, c.row);
        }
    }
    // The position follows the notation setting.
    EXPECT_EQ(RecentPlacesDlg::PositionText(7500000, 43500000, 1),
              "E 7\xC2\xB0"
              "30.0000' N 43\xC2\xB0"
              "30.0000'");
}

TEST_F(RecentPlacesDlgTest, OnlyPlacesAreListedAndNothingIsEnabledBeforeARowIsChosen) {
    LocationHistoryEntry invalid = Entry(kHistoryPoint, 3, 3, "Invalid but listed");
    invalid.state = 2;
    Fill({Entry(kHistoryFavourite, 1, 1, "Home"), AddressEntry("", "Nowhere", "", ""),
          Entry(5, 2, 2, "Odd"), invalid});
    RecentPlacesDlg dialog(services);
    dialog.SetGoToVariant(true);
    ui.Then([&](UiHarness&) {
        EXPECT_EQ(dialog.GetLayoutName(), "RecentPlacesDlg_2");
        EXPECT_EQ(Titles(dialog), (std::vector<std::string>{"Home", "Invalid but listed"}));
        for (const char* name : {"OK", "GoTo", "ClearHist"})
            EXPECT_FALSE(Enabled(dialog, name)) << name;
    });
    TapRow(0).Then([&](UiHarness&) {
        for (const char* name : {"OK", "GoTo", "ClearHist"})
            EXPECT_TRUE(Enabled(dialog, name)) << name;
    });
    RunToEnd(dialog);

    history.Clear();
    Fill({Entry(5, 2, 2, "Odd")});
    RecentPlacesDlg empty(services);
    ui.Then([&](UiHarness&) {
        EXPECT_TRUE(empty.List()->Rows().empty());
        EXPECT_FALSE(Enabled(empty, "OK"));
        EXPECT_FALSE(Enabled(empty, "ClearHist"));
    });
    RunToEnd(empty);
}

TEST_F(RecentPlacesDlgTest, OkHandsBackThePlaceRebuiltFromTheHistoryAndMovesItToTheFront) {
    // The point shares its position with an older address entry that has no
    // city: the place comes from the next entry there that is a place.
    LocationHistoryEntry poi = Entry(kHistoryPoi, 7428000, 43739000, "Casino");
    poi.poiRefs[0] = 2;
    poi.poiRefs[1] = 20402;
    poi.poiRefs[2] = 341;
    Fill({Entry(kHistoryFavourite, 1, 1, "Home"), AddressEntry("", "Ghost", "", "", 5, 5), poi,
          Entry(kHistoryPoint, 5, 5, "")});
    RecentPlacesDlg dialog(services);
    TapRow(2).Then([&](UiHarness&) {
        const Location* place = dialog.GetLocation();
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place->kind, kLocationMapPoint);
        EXPECT_TRUE(place->GetExact());
        EXPECT_EQ(place->x, 5);
    });
    TapRow(1).Tap("OK");
    EXPECT_EQ(RunToEnd(dialog), 0);
    const auto* casino = dynamic_cast<const PoiLocation*>(dialog.GetLocation());
    ASSERT_NE(casino, nullptr);
    EXPECT_EQ(casino->name, "Casino");
    EXPECT_EQ(casino->subcategory, 20402);
    EXPECT_EQ(HistoryNames(), (std::vector<std::string>{"Casino", "Home", "", ""}));
    EXPECT_TRUE(route.log.empty());
    EXPECT_EQ(historySaves, 0);  // the owner writes the file
}

TEST_F(RecentPlacesDlgTest, GoToNavigatesToTheChosenPlace) {
    Fill({Entry(kHistoryFavourite, 1, 1, "Home"),
          AddressEntry("Monaco", "Quai Albert 1er", "4", "")});
    RecentPlacesDlg dialog(services);
    dialog.SetGoToVariant(true);
    TapRow(1).Tap("GoTo");
    EXPECT_EQ(RunToEnd(dialog), 3);
    EXPECT_EQ(route.log, (Log{"clear 1", "dest Monaco, Quai Albert 1er 4", "request 0"}));
    EXPECT_EQ(route.destination->kind, kLocationAddress);
    EXPECT_EQ(history.Entries().front().kind, kHistoryAddress);
}

TEST_F(RecentPlacesDlgTest, OkInTheGoToVariantOpensTheActionsForThePlace) {
    Fill({AddressEntry("Monaco", "Quai Albert 1er", "", "")});
    const struct {
        const char* name;
        bool viaOnly;
        const char* action;
        int code;
        Log log;
    } cases[] = {
        {"navigate", false, "GoTo", 3, {"clear 1", "dest Monaco, Quai Albert 1er", "request 0"}},
        {"via point passed near", true, "GoToViaNear", 2, {"via Monaco, Quai Albert 1er 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        route.log.clear();
        RecentPlacesDlg dialog(services);
        dialog.SetViaOnly(c.viaOnly);
        dialog.SetGoToVariant(!c.viaOnly);
        TapRow(0).Tap("OK").Tap(c.action);
        EXPECT_EQ(RunToEnd(dialog), c.code);
        EXPECT_EQ(route.log, c.log);
    }
}

TEST_F(RecentPlacesDlgTest, ClearHistDeletesTheChosenEntryOrHeldEverything) {
    Fill({Entry(kHistoryFavourite, 1, 1, "Home"), Entry(kHistoryPoint, 2, 2, "Bay"),
          Entry(kHistoryPoint, 3, 3, "Rock")});
    RecentPlacesDlg dialog(services);
    TapRow(2).Tap("ClearHist").Answer(2);
    ui.Then([&](UiHarness&) { EXPECT_EQ(history.Count(), 3); });
    TapRow(2).Tap("ClearHist").Answer(1);
    ui.Then([&](UiHarness&) {
        EXPECT_EQ(Titles(dialog), (std::vector<std::string>{"Home", "Bay"}));
        EXPECT_FALSE(Enabled(dialog, "ClearHist"));
    });
    TapRow(0);
    Hold("ClearHist").Answer(2);
    ui.Then([&](UiHarness&) { EXPECT_EQ(history.Count(), 2); });
    Hold("ClearHist").Answer(1);
    ui.Then([&](UiHarness&) {
        EXPECT_EQ(history.Count(), 0);
        EXPECT_TRUE(dialog.List()->Rows().empty());
        EXPECT_FALSE(static_cast<LabelButton*>(FindNamed(&dialog, "ClearHist"))->IsPressed());
    });
    RunToEnd(dialog);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Remove Rock from the recent places?",
                                               "Remove Rock from the recent places?",
                                               "Clear the whole list of recent places?",
                                               "Clear the whole list of recent places?"}));
}

// The go-to menu's variant: five buttons on the bottom bar, none cut ("Show
// on map" was) at either landscape size.
TEST_F(RecentPlacesDlgTest, EveryButtonOfTheGoToVariantShowsItsWholeTextAtBothLandscapeSizes) {
    services.showOnMap = [](const Location&) { return 1; };
    RecentPlacesDlg dialog(services);
    dialog.SetGoToVariant(true);
    ExpectWholeButtonTexts(dialog, {"Back", "ClearHist", "GoTo", "ShowOnMap", "OK"});
}
