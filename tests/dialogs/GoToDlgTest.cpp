// The destination menu: the sources it offers, the end codes of the source
// dialogs (the route menu comes from the start menu's factory), and a route
// chosen in a source starting once the menu closes.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/AddFromMapDlg.h"
#include "dialogs/GoToDlg.h"
#include "mapscreen/MapView.h"
#include "mapscreen/SubDialogFactory.h"
#include "tests/dialogs/DestinationFixture.h"

namespace {

using Log = std::vector<std::string>;

// Route menus that end with the queued codes, one per opening; none when
// no code is left.
class ScriptedRouteMenus : public SubDialogFactory {
public:
    explicit ScriptedRouteMenus(UiHarness& ui) : ui_(ui) {}
    std::unique_ptr<Dialog> Make(SubDialog which) override {
        if (which != SubDialog::RouteMain || codes.empty()) return nullptr;
        const int code = codes.front();
        codes.pop_front();
        ++opened;
        auto menu = std::make_unique<Dialog>("Route");
        Dialog* d = menu.get();
        ui_.Then([d, code](UiHarness&) {
            d->SetEndCode(code);
            d->Close();
        });
        return menu;
    }
    std::deque<int> codes;
    int opened = 0;

private:
    UiHarness& ui_;
};

class GoToDlgTest : public DestinationTest {
protected:
    GoToDlgTest() { MakeFavourites({FavRecord("Harbour", 7425000, 43735000)}); }
    ScriptedRouteMenus menus{ui};
};

}  // namespace

TEST_F(GoToDlgTest, OnlySourcesWithAScreenAreOffered) {
    GoToDlg dialog(services, &menus);
    ui.Then([&](UiHarness&) {
        EXPECT_TRUE(Enabled(dialog, "OneHistory"));
        EXPECT_TRUE(Enabled(dialog, "Favorites"));
        EXPECT_NE(FindNamed(&dialog, "Coordinates"), nullptr);
        // Without the map's address search there is no address entry.
        for (const char* absent : {"Address", "Poi", "FromMap"})
            EXPECT_EQ(FindNamed(&dialog, absent), nullptr) << absent;
        // The fleet contacts have no service to fill them: made, not shown.
        ASSERT_NE(FindNamed(&dialog, "Dorvalix"), nullptr);
        EXPECT_FALSE(FindNamed(&dialog, "Dorvalix")->IsVisible());
        // The position entry keeps the second page.
        EXPECT_EQ(dialog.PageCount(), 2);
        EXPECT_TRUE(dialog.NextButton()->IsVisible());
    });
    RunToEnd(dialog);
}

TEST_F(GoToDlgTest, AFavouriteChosenThroughTheMenuStartsItsRouteWhenTheMenuCloses) {
    settings.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 0);
    GoToDlg dialog(services, &menus);
    Tap("Favorites").Then([](UiHarness& h) {
        EXPECT_EQ(h.TopDialog()->GetLayoutName(), "FavMainDlg_2");
    });
    // The route is asked for in the favourites and starts as the menu closes.
    TapRow(0).Tap("GoTo").Answer(1);
    EXPECT_EQ(RunToEnd(dialog), 3);
    EXPECT_EQ(route.log, (Log{"clear 1", "dest Harbour", "request 1", "start"}));
    EXPECT_EQ(history.Entries().front().name, "Harbour");
}

TEST_F(GoToDlgTest, RecentPlacesOpenInTheGoToVariant) {
    history.AddPlace(kHistoryPoint, 7424600, 43738400, "Rock");
    GoToDlg dialog(services, &menus);
    Tap("OneHistory").Then([](UiHarness& h) {
        EXPECT_EQ(h.TopDialog()->GetLayoutName(), "RecentPlacesDlg_2");
    });
    TapRow(0).Tap("GoTo");
    EXPECT_EQ(RunToEnd(dialog), 3);
    EXPECT_EQ(route.log, (Log{"clear 1", "dest Rock", "request 0", "start"}));
}

TEST_F(GoToDlgTest, EndCodesOfTheSourcesDecideWhetherTheMenuStaysOpen) {
    const struct {
        const char* name;
        int code;
        std::deque<int> routeMenu;
        bool stillOpen;
        int codeAfter;  // the menu's end code right after (7 before)
        int routeMenus;
    } cases[] = {
        {"place handed back", 0, {}, true, 0, 0},
        {"back", 1, {}, true, 7, 0},
        {"route dialog wanted, it goes back", 2, {1}, true, 7, 1},
        {"route dialog wanted, it closes everything", 2, {3}, false, 3, 1},
        {"route dialog wanted, chained", 2, {2, 4}, false, 4, 2},
        {"route dialog wanted but absent", 2, {}, true, 7, 0},
        {"back to the map", 3, {}, false, 3, 0},
        {"window closed", 4, {}, false, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        menus.codes = c.routeMenu;
        menus.opened = 0;
        GoToDlg dialog(services, &menus);
        bool stillOpen = false;
        int codeAfter = -1;
        ui.Then([&](UiHarness&) {
            dialog.SetEndCode(7);
            dialog.HandleSubDialogResult(c.code);
            codeAfter = dialog.EndCode();
        });
        ui.Wait(2).Then([&](UiHarness&) { stillOpen = dialog.IsRunning(); });
        RunToEnd(dialog);
        EXPECT_EQ(codeAfter, c.codeAfter);
        EXPECT_EQ(stillOpen, c.stillOpen);
        EXPECT_EQ(menus.opened, c.routeMenus);
    }
}

// With a map to draw, the point picked from the menu becomes the
// destination: the via points go, the route is calculated at once
// (simulated without a receiver in use, without asking) and the menu
// closes itself back to the map.
TEST_F(GoToDlgTest, APointPickedFromTheMenuIsNavigatedToAndClosesTheMenu) {
    MapViewServices view;
    services.mapView = &view;
    services.describePosition = [](double, double) { return std::string("Quai"); };
    int actions = 0;
    services.mapPointActions = [&](double, double, double, double, double, double) {
        ++actions;
        return 0;
    };
    for (const int gpsUsed : {0, 1}) {
        SCOPED_TRACE(gpsUsed);
        settings.SetInt(SettingSection::Gps, SettingKey::GpsUsed, gpsUsed);
        route.log.clear();
        GoToDlg dialog(services, &menus);
        bool openAfterPick = true;
        Tap("PageNext").Tap("FromMap").Then([](UiHarness& h) {
            auto* map = dynamic_cast<AddFromMapDlg*>(h.TopDialog());
            ASSERT_NE(map, nullptr);
            map->TakePoint(7.4246, 43.7384);
        });
        ui.Wait(2).Then([&](UiHarness&) { openAfterPick = dialog.IsRunning(); });
        EXPECT_EQ(RunToEnd(dialog), Dialog::kEndBackToMap);
        EXPECT_FALSE(openAfterPick) << "the menu stayed open over the map";
        EXPECT_EQ(route.log, (std::vector<std::string>{"dest Quai", "clear 0", "dest Quai",
                                                       "request " + std::to_string(!gpsUsed),
                                                       "start"}));
    }
    EXPECT_EQ(actions, 0) << "the map-point actions are not offered";
}
