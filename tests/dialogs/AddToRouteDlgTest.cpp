// The route-point menu and the pick on the map: which sources each purpose
// offers and on which page, what each purpose does with a picked point, and
// the places handed back from the favourites, the coordinates and the GPS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/AddFromMapDlg.h"
#include "dialogs/AddToRouteDlg.h"
#include "gps/NaviListener.h"
#include "tests/dialogs/DestinationFixture.h"
#include "ui/Panel.h"

namespace {

using Log = std::vector<std::string>;

class AddToRouteDlgTest : public DestinationTest {
protected:
    AddToRouteDlgTest() {
        MakeFavourites({FavRecord("Work", 7420000, 43730000, "Office"),
                        FavRecord("Beach", 7430000, 43740000)});
        services.describePosition = [](double, double) { return std::string("Quai Antoine 1er"); };
    }
    // Takes the point in the map dialog on top.
    DestinationTest& Pick(double lon, double lat) {
        return Then([lon, lat](UiHarness& h) {
            auto* map = dynamic_cast<AddFromMapDlg*>(h.TopDialog());
            ASSERT_NE(map, nullptr);
            map->TakePoint(lon, lat);
        });
    }
};

TEST_F(AddToRouteDlgTest, OnlyTheStartOffersTheGpsFirstAndPicksOnTheMapLast) {
    const struct {
        int purpose;
        std::string title;
        Pages pages;
    } cases[] = {
        {AddToRouteDlg::kStart,
         "Set the start",
         {{"GPS", "OneHistory", "FromFav"}, {"Coordinates", "FromMap"}}},
        {AddToRouteDlg::kVia, "Add via point", {{"OneHistory", "FromFav"}, {"FromMap", "Coordinates"}}},
        {AddToRouteDlg::kDestination,
         "Set the destination",
         {{"OneHistory", "FromFav"}, {"FromMap", "Coordinates"}}},
        {AddToRouteDlg::kOther, "??Pozycja POI??", {{"OneHistory", "FromFav"}, {"FromMap", "Coordinates"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.purpose);
        AddToRouteDlg dialog(services);
        EXPECT_EQ(dialog.SetPurpose(c.purpose), 1);
        Then([&](UiHarness&) {
            EXPECT_EQ(dialog.Title()->Text(), c.title);
            EXPECT_EQ(PageNames(dialog), c.pages);
            EXPECT_EQ(dialog.SetPurpose(AddToRouteDlg::kVia), 0) << "refused while running";
        });
        EXPECT_EQ(RunToEnd(dialog), Dialog::kEndWindowClosed);
    }
}

TEST_F(AddToRouteDlgTest, APointPickedOnTheMapActsByPurpose) {
    // 7.4246, 43.7384 in millionths, named by the map.
    // Over a guided route the destination is replaced only when the user
    // agrees; refused, the map stays open and Back leaves both dialogs.
    const struct {
        const char* name;
        int purpose;
        int32_t state;  // the navigator's state
        int answer;     // to the question, 0 for none
        int endCode;
        Log route;
        bool handedBack;
    } cases[] = {
        {"start", AddToRouteDlg::kStart, 0, 0, 1, {"from Quai Antoine 1er"}, false},
        {"destination", AddToRouteDlg::kDestination, 0, 0, 1, {"dest Quai Antoine 1er"}, false},
        {"destination over a guided route, replaced", AddToRouteDlg::kDestination,
         kNaviGuidanceWithGps, 1, 1, {"dest Quai Antoine 1er"}, false},
        {"destination over a guided route, kept", AddToRouteDlg::kDestination,
         kNaviGuidanceWithGps, 2, 1, {}, false},
        {"other use", AddToRouteDlg::kOther, 0, 0, 0, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        route.log.clear();
        route.state = c.state;
        boxes.clear();
        history = LocationHistory();
        AddToRouteDlg dialog(services);
        dialog.SetPurpose(c.purpose);
        Tap("PageNext").Tap("FromMap");
        Pick(7.4246, 43.7384);
        if (c.answer != 0) Answer(c.answer);
        if (c.answer == 2) Tap("Back").Tap("Back");
        EXPECT_EQ(RunToEnd(dialog), c.endCode);
        EXPECT_EQ(route.log, c.route);
        EXPECT_EQ(boxes.size(), c.answer != 0 ? 1u : 0u);
        ASSERT_EQ(history.Entries().size(), 1u);
        EXPECT_EQ(history.Entries()[0].x, 7424600);
        EXPECT_EQ(history.Entries()[0].y, 43738400);
        if (c.handedBack) {
            EXPECT_EQ(dialog.GetLocation().kind, kLocationMapPoint);
            EXPECT_EQ(dialog.GetLocation().x, 7424600);
            EXPECT_EQ(dialog.GetLocation().name, "Quai Antoine 1er");
        } else {
            EXPECT_EQ(dialog.GetLocation().x, 0) << "nothing handed back: the map acted";
        }
    }
}

TEST_F(AddToRouteDlgTest, AViaPointPickedOnTheMapGoesThroughTheLocationActionsNotExact) {
    AddToRouteDlg dialog(services);
    dialog.SetPurpose(AddToRouteDlg::kVia);
    Tap("PageNext").Tap("FromMap");
    Pick(7.4246, 43.7384).Then([this](UiHarness& h) {
        EXPECT_TRUE(Enabled(*h.TopDialog(), "GoToViaNear")) << "the point is not exact";
    });
    Tap("GoToViaNear");
    EXPECT_EQ(RunToEnd(dialog), 1);
    EXPECT_EQ(route.log, (Log{"via Quai Antoine 1er 0"}));
}

TEST_F(AddToRouteDlgTest, TheMapDialogEndsOrStaysByPurpose) {
    std::vector<std::string> actions;
    int actionsAnswer = 1;
    services.mapPointActions = [&](double x, double y, double, double, double, double) {
        actions.push_back(std::to_string(int(x * 1e6)) + " " + std::to_string(int(y * 1e6)));
        return actionsAnswer;
    };
    const struct {
        const char* name;
        int purpose;
        int actionsAnswer;
        bool stays;
        int endCode;
        size_t historyEntries;
    } cases[] = {
        {"map actions, taken", AddFromMapDlg::kMapActions, 0, false, 0, 0},
        {"map actions, back", AddFromMapDlg::kMapActions, 1, true, 4, 0},
        {"map actions, to the map", AddFromMapDlg::kMapActions, 3, false, 3, 0},
        {"favourite", AddFromMapDlg::kFavourite, 1, false, 0, 1},
        {"other use", AddFromMapDlg::kOther, 1, false, 0, 1},
        {"unknown purpose", 6, 1, true, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        actions.clear();
        actionsAnswer = c.actionsAnswer;
        history = LocationHistory();
        route.log.clear();
        AddFromMapDlg dialog(services);
        dialog.SetPurpose(c.purpose);
        Pick(7.4246, 43.7384).Then([&](UiHarness&) { EXPECT_EQ(dialog.IsRunning(), c.stays); });
        EXPECT_EQ(RunToEnd(dialog), c.endCode);
        EXPECT_EQ(actions, c.purpose == 0 ? Log{"7424600 43738400"} : Log{});
        EXPECT_EQ(history.Entries().size(), c.historyEntries);
        EXPECT_TRUE(route.log.empty());
    }
}

TEST_F(AddToRouteDlgTest, FavouritesAreHandedBackOrInViaModeAddedThroughTheirActions) {
    {
        AddToRouteDlg dialog(services);
        dialog.SetPurpose(AddToRouteDlg::kDestination);
        Tap("FromFav").TapRow(1).Tap("OK");
        EXPECT_EQ(RunToEnd(dialog), 0);
        EXPECT_EQ(dialog.GetLocation().kind, kLocationFavourite);
        EXPECT_EQ(dialog.GetLocation().name, "Work");
        EXPECT_TRUE(route.log.empty());
    }
    AddToRouteDlg dialog(services);
    dialog.SetPurpose(AddToRouteDlg::kVia);
    Tap("FromFav").TapRow(0).Tap("OK").Tap("GoToVia");
    // The via point is already added when the menu hands the favourite back.
    EXPECT_EQ(RunToEnd(dialog), 0);
    EXPECT_EQ(route.log, (Log{"via Beach 1"}));
    EXPECT_EQ(dialog.GetLocation().name, "Beach");
}

TEST_F(AddToRouteDlgTest, TheGpsStartStandsForTheCurrentPositionAndALostFixOffersTheSettings) {
    int fix = 2, configured = 0;
    services.gpsFix = [&](int32_t& x, int32_t& y) {
        x = 7420000;
        y = 43730000;
        return fix;
    };
    services.configureGps = [&] {
        ++configured;
        return 1;
    };
    for (int state : {2, 3}) {
        SCOPED_TRACE(state);
        fix = state;
        boxes.clear();
        AddToRouteDlg dialog(services);
        dialog.SetPurpose(AddToRouteDlg::kStart);
        Tap("GPS");
        if (state == 3) Answer(1);
        EXPECT_EQ(RunToEnd(dialog), 0);
        EXPECT_EQ(dialog.GetLocation().kind, kLocationGps);
        EXPECT_EQ(dialog.GetLocation().x, 0) << "position 0: taken at calculation";
        EXPECT_EQ(boxes.size(), state == 3 ? 1u : 0u);
    }
    EXPECT_EQ(configured, 1);
}

}  // namespace
