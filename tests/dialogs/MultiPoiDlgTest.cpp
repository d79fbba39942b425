// The POI result list over the kit skin: its rows and details from result
// records, what OK, a long press, DirectGoto and ShowOnMap do with the
// chosen POI, and deleting a user POI of a real user POI database.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/MultiPoiDlg.h"
#include "mapdata/PoiInfo.h"
#include "mapdata/PoiSearch.h"
#include "search/UserPoiLayer.h"
#include "tests/dialogs/PoiFixture.h"
#include "ui/ObjectInfoRow.h"
#include "ui/PlaceRows.h"

namespace {

using Log = std::vector<std::string>;

// A result record of its own: texts in getter order.
class FakePoi : public PoiInfo {
public:
    FakePoi(std::string name, int32_t subcategory, int32_t metres, bool user)
        : user_(user) {
        texts[0] = std::move(name);
        this->subcategory = subcategory;
        category = subcategory / 10;
        brand = subcategory * 1000 + 1;
        distance = metres;
        longitude = 7.4246;
        latitude = 43.7384;
    }
    bool IsUserPoi() const override { return user_; }
    void GetShortName(std::string& out) const override { out = texts[0]; }
    void GetCity(std::string& out) const override { out = texts[1]; }
    void GetPostCode(std::string& out) const override { out = texts[2]; }
    void GetStreet(std::string& out) const override { out = texts[3]; }
    void GetHouseNumber(std::string& out) const override { out = texts[4]; }
    void GetPhone(std::string& out) const override { out = texts[5]; }
    void GetInformation(std::string& out) const override { out = texts[6]; }
    void GetWww(std::string& out) const override { out = texts[7]; }
    std::string texts[8];

private:
    bool user_;
};

class MultiPoiDlgTest : public PoiDialogTest {
public:
    MultiPoiDlgTest() {
        poi.categories = catalogue.get();
        poi.destination = services;
    }
    void Add(std::string name, int32_t subcategory, int32_t metres, bool user = false) {
        results.push_back(std::make_unique<FakePoi>(std::move(name), subcategory, metres, user));
    }
    Log RowTexts(MultiPoiDlg& d) {
        Log rows;
        for (ListRow* row : d.Rows()->Rows()) {
            auto* r = static_cast<PoiRow*>(row);
            rows.push_back(r->LabelText()->Text() + " " + r->Name()->Text() + " " +
                           r->Distance()->Text() + (r->Icon()->GetImage().IsEmpty() ? "" : " icon"));
        }
        return rows;
    }

    MultiPoiDlg::Results results;
    PoiDialogServices poi;
};

TEST_F(MultiPoiDlgTest, RowsShowNumberNameIconAndDistanceAndTheFilterLeavesGaps) {
    Add("Near", 11, 999);
    Add("Mine", 12, 1000, true);
    Add("Far", 11, 1250);
    Add("Also mine", 77, 12345, true);
    const struct {
        int32_t filter;
        Log rows;
    } cases[] = {
        {0,
         {"1. Near 999 m icon", "2. Mine 1.0 km icon", "3. Far 1.2 km icon",
          "4. Also mine 12.3 km"}},
        {1, {"1. Near 999 m icon", "3. Far 1.2 km icon"}},
        {2, {"2. Mine 1.0 km icon", "4. Also mine 12.3 km"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        MultiPoiDlg list(poi);
        list.SetResults(&results);
        list.SetRowFilter(c.filter);
        Log rows;
        bool okBefore = true;
        ui.Then([&](UiHarness&) {
            rows = RowTexts(list);
            okBefore = Enabled(list, "OK");
        });
        RunToEnd(list);
        EXPECT_EQ(rows, c.rows);
        EXPECT_FALSE(okBefore);
    }
    EXPECT_EQ(MultiPoiDlg::RowOf(3, *results[3], catalogue.get())[2], "")
        << "a kind the catalogue lacks has no name";
}

TEST_F(MultiPoiDlgTest, DetailsHoldSevenRowsWhateverThePoiHas) {
    Add("Bare", 11, 10);
    Add("Full", 12, 10, true);
    auto* full = static_cast<FakePoi*>(results[1].get());
    full->texts[1] = "Monaco";
    full->texts[2] = "98000";
    full->texts[3] = "Quai Albert 1er";
    full->texts[4] = "4";
    full->texts[5] = "+377 1";
    full->texts[6] = "Open late";
    full->texts[7] = "https://example.org";
    using Rows = std::vector<ListEntry>;
    EXPECT_EQ(MultiPoiDlg::DetailsOf(*results[0], catalogue.get()),
              (Rows{{"Bare", "0", "11001"},
                    {"Petrol", "0", "11001"},
                    {"", "6"},
                    {"", "6"},
                    {"", "6"},
                    {"", "6"},
                    {"", "6"}}));
    EXPECT_EQ(MultiPoiDlg::DetailsOf(*results[1], catalogue.get()),
              (Rows{{"Full", "0", "12001"},
                    {"Charging", "0", "12001"},
                    {"Quai Albert 1er 4", "1"},
                    {"98000 Monaco", "2"},
                    {"+377 1", "3"},
                    {"Open late", "4"},
                    {"https://example.org", "5"}}));

    // Through the detail button: the rows hide, Edit and Delete show for a
    // user POI, Back returns to the rows.
    poi.userPois = &UserPois();
    poi.editUserPoi = [](int64_t) { return 1; };
    MultiPoiDlg list(poi);
    list.SetResults(&results);
    Log seen;
    ui.Then([&](UiHarness&) {
        auto* row = static_cast<PoiRow*>(list.Rows()->Rows()[1]);
        row->OnControlEvent(row->ActionButton(), 1);
    });
    ui.Then([&](UiHarness&) {
        seen.push_back(std::to_string(list.Details()->Rows().size()) + " " +
                       std::to_string(list.Rows()->IsVisible()) + " " +
                       std::to_string(Enabled(list, "Delete")) +
                       std::to_string(Enabled(list, "Edit")));
    });
    Tap("Back").Then([&](UiHarness&) {
        seen.push_back(std::to_string(list.Details()->IsVisible()) + " " +
                       std::to_string(list.Rows()->IsVisible()) + " " +
                       std::to_string(Enabled(list, "Delete")));
    });
    EXPECT_EQ(RunToEnd(list), 4) << "Back from the details keeps the list open";
    EXPECT_EQ(seen, (Log{"7 0 11", "0 1 0"}));
}

TEST_F(MultiPoiDlgTest, ALongPressInPickModeHandsThePoiBackAndRemembersIt) {
    Add("Pump", 11, 300);
    results[0]->category = 1;
    MultiPoiDlg list(poi);
    list.SetResults(&results);
    list.SetPickMode(true);
    HoldRow(0, "List1");
    ASSERT_EQ(RunToEnd(list), 0);
    EXPECT_EQ(list.GetChosen().name, "Pump");
    EXPECT_EQ(list.GetChosen().x, 7424600);
    EXPECT_EQ(list.GetChosen().subcategory, 11);
    ASSERT_FALSE(history.Entries().empty());
    const LocationHistoryEntry e = history.Entries().front();
    EXPECT_EQ((std::vector<int32_t>{e.kind, e.poiRefs[0], e.poiRefs[1], e.poiRefs[2]}),
              (std::vector<int32_t>{kHistoryPoi, 1, 11, 11001}));
    EXPECT_EQ(historySaves, 1);
}

TEST_F(MultiPoiDlgTest, RenameModeTakesTheTypedNameOrKeepsTheShortName) {
    const struct {
        const char* typed;
        const char* name;
    } cases[] = {{"My pump", "My pump"}, {"", "Pump"}};
    Add("Pump", 11, 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ScriptTextEntry();
        poi.destination = services;
        typed = {{0, c.typed}};
        MultiPoiDlg list(poi);
        list.SetResults(&results);
        list.SetPickMode(true);
        list.SetRenameMode(true);
        HoldRow(0, "List1");
        ASSERT_EQ(RunToEnd(list), 0);
        EXPECT_EQ(list.GetChosen().name, c.name);
    }
}

// Declining to replace a route on its way keeps the old destination and
// the list open.
TEST_F(MultiPoiDlgTest, DirectGotoNavigatesUnlessTheUserKeepsTheRouteOnItsWay) {
    const struct {
        const char* name;
        int32_t state;
        int answer;
        int code;
        Log log;
    } cases[] = {
        {"no route", 0, 0, 3, {"clear 1", "dest Pump", "request 0"}},
        {"route shown, user declines", 6, 2, 4, {}},
    };
    Add("Pump", 11, 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        route.log.clear();
        route.state = c.state;
        MultiPoiDlg list(poi);
        list.SetResults(&results);
        list.SetAltLayout(true);
        TapRow(0, "List1").Tap("DirectGoto");
        if (c.answer) Answer(c.answer);
        EXPECT_EQ(RunToEnd(list), c.code);
        EXPECT_EQ(route.log, c.log);
        if (!c.log.empty()) {
            ASSERT_TRUE(route.destination);
            EXPECT_EQ(route.destination->kind, kLocationPoi);
        }
    }
}

// The user POIs of a real database, found by the POI search: deleting one
// asks first; "No" keeps it, "Yes" deletes it and ends the list.
TEST_F(MultiPoiDlgTest, DeletingAUserPoiAsksFirst) {
    ASSERT_EQ(UserPois().AddPoi(7.42, 43.73, 1, 11, "Pump", 0, "", "", "", ""), 1);
    poi.userPois = &UserPois();
    const struct {
        int answer;
        int code;
        int32_t left;
    } cases[] = {{2, 4, 1}, {1, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        PoiSearch search(nullptr, nullptr, UserPois().Layer());
        ASSERT_EQ(search.SearchNear(7.42, 43.73, 1, 0, "", 25), 1);
        boxes.clear();
        MultiPoiDlg list(poi);
        list.SetResults(&search.Results());
        ui.Then([&](UiHarness&) {
            auto* row = static_cast<PoiRow*>(list.Rows()->Rows()[0]);
            row->OnControlEvent(row->ActionButton(), 1);
        });
        Tap("Delete").Answer(c.answer);
        EXPECT_EQ(RunToEnd(list), c.code);
        EXPECT_EQ(boxes, (Log{"Delete this point of interest?"}));
        EXPECT_EQ(UserPois().PoiCount(), c.left);
    }
}

}  // namespace
