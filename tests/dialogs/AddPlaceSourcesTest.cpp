// The address and POI sources of the favourite and route-point menus: the
// address entry (over the small written geocoder) and the POI search (over
// a real user POI database) open from the menus, and what they hand back
// lands in the favourites file or acts on the route as the purpose wants:
// a via point must be exact or goes through the location actions, a POI
// becomes a via point at once (one the route refuses leaves the menu open)
// and a destination replacing a route on its way is asked about first.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/AddToFavDlg.h"
#include "dialogs/AddToRouteDlg.h"
#include "dialogs/FavMainDlg.h"
#include "dialogs/LocationActionDlg.h"
#include "dialogs/MultiPoiDlg.h"
#include "dialogs/PoiMainDlg.h"
#include "gps/NaviListener.h"
#include "search/UserPoiLayer.h"
#include "tests/dialogs/KeyboardFixture.h"
#include "tests/dialogs/PoiFixture.h"

namespace {

using Log = std::vector<std::string>;

// "name x y description" of each favourite a fresh reader of the file
// finds besides "Work".
Log AddedFavourites() {
    FavouritesList reread(DestinationTest::kFolder, false, nullptr);
    Log found;
    for (int i = 0; i < reread.GetCount(); ++i) {
        const FavouriteLocation& f = reread.GetLocationAt(i);
        if (f.name == "Work") continue;
        found.push_back(f.name + " " + std::to_string(f.x) + " " + std::to_string(f.y) + " " +
                        f.description);
    }
    return found;
}

class AddressSourceTest : public KeyboardTest {
protected:
    AddressSourceTest() {
        services.addresses = db.get();
        services.addressSearch = controller.get();
        MakeFavourites({FavRecord("Work", 7420000, 43730000, "Office")});
        ScriptTextEntry();
    }
    // Steps: the address entry from the menu on top, the town and street
    // typed on the keys, then the number when there is one, then OK.
    void EnterAddress(const std::string& number) {
        Tap("Address");
        Enter("CityFrame", "MONAC");
        Enter("StreetFrame", "BOULEVARD");
        if (!number.empty()) Enter("NumberFrame", number);
        Tap("OK");
    }
};

// With both searches there, each takes its place in page order: for the
// start the POI search moves to the second page, before the coordinates
// and the map.
TEST_F(AddressSourceTest, BothSearchesAreOfferedInPageOrder) {
    services.pickPoi = [](bool, PoiLocation&) { return 1; };
    const struct {
        int purpose;
        Pages pages;
    } cases[] = {
        {AddToRouteDlg::kStart,
         {{"GPS", "OneHistory", "Address", "FromFav"}, {"Poi", "Coordinates", "FromMap"}}},
        {AddToRouteDlg::kVia,
         {{"OneHistory", "Address", "FromFav", "Poi"}, {"FromMap", "Coordinates"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.purpose);
        AddToRouteDlg menu(services);
        menu.SetPurpose(c.purpose);
        Then([&](UiHarness&) { EXPECT_EQ(PageNames(menu), c.pages); });
        RunToEnd(menu);
    }
    AddToFavDlg favourite(services);
    Then([&](UiHarness&) {
        EXPECT_EQ(PageNames(favourite), (Pages{{"Address", "Poi", "FromMap"}, {"Coordinates"}}));
    });
    RunToEnd(favourite);
}

TEST_F(AddressSourceTest, AnAddressLandsInTheFavouritesFileUnderItsName) {
    const struct {
        const char* name;
        std::string number;
        std::pair<int, std::string> typed;  // the keyboard's answer to the name
        int favouritesEnd;
        Log added;
    } cases[] = {
        {"typed name", "3", {0, "Home"}, 4,
         {"Home 7425000 43740000 Boulevard des Moulins 3 , Monaco"}},
        {"empty name: the default", "", {0, ""}, 4, {"2 7425000 43740000 Monaco"}},
        {"back to the map from the name", "3", {3, ""}, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFavourites({FavRecord("Work", 7420000, 43730000, "Office")});
        typed = {c.typed};
        FavMainDlg favourites(services);
        Tap("Plus");
        EnterAddress(c.number);
        EXPECT_EQ(RunToEnd(favourites), c.favouritesEnd);
        EXPECT_EQ(AddedFavourites(), c.added);
    }
}

TEST_F(AddressSourceTest, AnAddressActsOnTheRouteByPurpose) {
    const struct {
        const char* name;
        int purpose;
        std::string number;
        int32_t state;      // the navigator's state
        int answer;         // to the question, 0 for none
        bool viaActions;    // the location actions come up
        int endCode;
        Log route;
        const char* handedBack;  // "" for nothing
    } cases[] = {
        {"start", AddToRouteDlg::kStart, "", 0, 0, false, 0, {}, "Monaco, Boulevard des Moulins"},
        {"destination", AddToRouteDlg::kDestination, "3", 0, 0, false, 0, {},
         "Monaco, Boulevard des Moulins 3"},
        {"destination over a guided route, kept", AddToRouteDlg::kDestination, "3",
         kNaviGuidanceWithGps, 2, false, 4, {}, ""},
        {"destination over a guided route, replaced", AddToRouteDlg::kDestination, "3",
         kNaviGuidanceWithGps, 1, false, 0, {}, "Monaco, Boulevard des Moulins 3"},
        {"exact via point, for the opener", AddToRouteDlg::kVia, "3", 0, 0, false, 0, {},
         "Monaco, Boulevard des Moulins 3"},
        {"inexact via point through the actions", AddToRouteDlg::kVia, "", 0, 0, true, 0,
         {"via Monaco, Boulevard des Moulins 0"}, "Monaco, Boulevard des Moulins"},
        {"other use", AddToRouteDlg::kOther, "", 0, 0, false, 0, {},
         "Monaco, Boulevard des Moulins"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        route.log.clear();
        route.state = c.state;
        boxes.clear();
        AddToRouteDlg menu(services);
        menu.SetPurpose(c.purpose);
        EnterAddress(c.number);
        if (c.viaActions) Tap("GoToViaNear");
        if (c.answer != 0) Answer(c.answer);
        EXPECT_EQ(RunToEnd(menu), c.endCode);
        EXPECT_EQ(route.log, c.route);
        EXPECT_EQ(boxes.size(), c.answer != 0 ? 1u : 0u);
        if (*c.handedBack) {
            EXPECT_EQ(menu.GetLocation().kind, kLocationAddress);
            EXPECT_EQ(menu.GetLocation().name, c.handedBack);
            EXPECT_EQ(menu.GetLocation().GetExact(), !c.number.empty());
        } else {
            EXPECT_EQ(menu.GetLocation().kind, kLocationMapPoint) << "nothing handed back";
        }
    }
}

// The POI search over user POIs around the GPS position, run in pick mode
// by the menus as the program runs it.
class PoiSourceTest : public PoiDialogTest {
protected:
    PoiSourceTest() {
        MakeFavourites({FavRecord("Work", 7420000, 43730000, "Office")});
        ScriptTextEntry();
        EXPECT_EQ(UserPois().AddPoi(7.4246, 43.7384, 1, 11, "Pump", 0, "", "", "", ""), 1);
        poi.categories = catalogue.get();
        poi.userPois = &UserPois();
        poi.userPoiLayer = UserPois().Layer();
        poi.gpsPosition = [](int32_t& x, int32_t& y) {
            x = 7425000;
            y = 43738000;
        };
        services.pickPoi = [this](bool rename, PoiLocation& chosen) {
            poi.destination = services;
            PoiMainDlg search(poi);
            search.SetPickMode(true);
            search.SetRenameMode(rename);
            const int code = search.DoModal();
            if (code == Dialog::kEndOk) chosen.Assign(search.GetChosen());
            return code;
        };
    }
    // Steps: the POI search from the menu on top, its nearest POI taken.
    void PickNearestPoi() {
        Tap("Poi").Tap("OK");
        AwaitResults();
        TapRow(0, "List1").Tap("OK");
    }

    PoiDialogServices poi;
};

TEST_F(PoiSourceTest, APoiLandsInTheFavouritesFileUnderTheNameGivenIt) {
    const struct {
        const char* name;
        std::string typed;
        Log added;
    } cases[] = {
        {"renamed", "Fill up", {"Fill up 7424600 43738400 11"}},
        {"its own name kept", "", {"Pump 7424600 43738400 11"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFavourites({FavRecord("Work", 7420000, 43730000, "Office")});
        typed = {{0, c.typed}};
        entered.clear();
        FavMainDlg favourites(services);
        Tap("Plus");
        PickNearestPoi();
        EXPECT_EQ(RunToEnd(favourites), 4);
        EXPECT_EQ(AddedFavourites(), c.added);
        EXPECT_EQ(entered, (Log{"Pump"})) << "the POI's name is offered";
    }
}

TEST_F(PoiSourceTest, APoiActsOnTheRouteByPurpose) {
    const struct {
        const char* name;
        int purpose;
        int viaAnswer;  // the route's answer to a via point
        int endCode;
        Log route;
        bool handedBack;
    } cases[] = {
        {"start", AddToRouteDlg::kStart, 1, 0, {}, true},
        {"destination", AddToRouteDlg::kDestination, 1, 0, {}, true},
        {"via point, added at once", AddToRouteDlg::kVia, 1, 0, {"via Pump 1"}, true},
        {"via point refused", AddToRouteDlg::kVia, 0, 4, {"via Pump 1"}, false},
        {"other use", AddToRouteDlg::kOther, 1, 0, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        route.log.clear();
        route.viaAnswer = c.viaAnswer;
        AddToRouteDlg menu(services);
        menu.SetPurpose(c.purpose);
        if (c.purpose == AddToRouteDlg::kStart) Tap("PageNext");
        PickNearestPoi();
        ui.Wait(2);
        Then([&](UiHarness& h) {
            EXPECT_EQ(h.TopDialog() == &menu, !c.handedBack)
                << (h.TopDialog() ? h.TopDialog()->GetLayoutName() : "none");
        });
        EXPECT_EQ(RunToEnd(menu), c.endCode);
        EXPECT_EQ(route.log, c.route);
        EXPECT_EQ(menu.GetLocation().kind, c.handedBack ? kLocationPoi : kLocationMapPoint);
        if (c.handedBack) {
            EXPECT_EQ(menu.GetLocation().name, "Pump");
            EXPECT_EQ(menu.GetLocation().x, 7424600);
        }
        EXPECT_TRUE(entered.empty()) << "no renaming for a route point";
    }
}

}  // namespace
