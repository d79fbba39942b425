// The show-on-map screen and the search-centre choice on the kit skin: the
// scale each kind of place opens at, its marker, the route drawn and taken
// off as the navigator announces it, Back putting the place back, a map
// tap whose actions asked for a route; the centre taken from the GPS, the
// route or typed coordinates, with the route buttons waiting for a route.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/SearchAroundDlg.h"
#include "dialogs/ShowOnMapDlg.h"
#include "gps/NaviListener.h"
#include "maprender/AnnotationLayer.h"
#include "mapscreen/MapView.h"
#include "tests/dialogs/KeyboardFixture.h"
#include "tests/mapscreen/FakeMainViewServices.h"

namespace {

// The fake map services with the navigator's listener kept, a route drawn
// as its markers and a map-point action that answers what the test sets.
class MapServices : public FakeMainViewServices {
public:
    // The base call comes along because the listener count the tests read lives in the base class;
    // skipping it would leave that count untouched.
    void AddListeners(GpsListener* p, GpsStatusListener* s, MainViewNaviEvents* n) override {
        FakeMainViewServices::AddListeners(p, s, n);
        navi = n;
    }
    void RemoveListeners(GpsListener* p, GpsStatusListener* s, MainViewNaviEvents* n) override {
        FakeMainViewServices::RemoveListeners(p, s, n);
        navi = nullptr;
    }
    // An empty route draws nothing and answers false, so a test decides whether a route exists
    // just by filling or clearing the route points.
    bool ShowRoute(MapView& view) override {
        if (route.empty()) return false;
        view.ShowRoute(nullptr, route);
        return true;
    }
    // The request flag is set here and not earlier, so HasRequestedCalculation follows the test's
    // choice only once a map-point action has run.
    int RunMapPointAction(double, double, double, double, double, double) override {
        ++actions;
        requested = actionAsksRoute;
        return actionCode;
    }
    bool HasRequestedCalculation() override { return requested; }

    // Null except between AddListeners and RemoveListeners, so tests can raise navigator events
    // only while a dialog is registered.
    MainViewNaviEvents* navi = nullptr;
    int actions = 0;
    int actionCode = 1;
    bool actionAsksRoute = false;
    bool requested = false;
};

class ShowOnMapDlgTest : public KeyboardSteps {
protected:
    // A map point in La Condamine.
    static Location Place() {
        // Places hold millionths of a degree: 7424600 is longitude 7.4246 and 43738400 is latitude
        // 43.7384.
        Location place = Location::MakePoint(true);
        place.x = 7424600;
        place.y = 43738400;
        return place;
    }
    // Names come back in layer order. The layer must already exist in the dialog's view, since the
    // looked-up pointer is used unchecked.
    static std::vector<std::string> Markers(ShowOnMapDlg& d) {
        auto* layer = static_cast<AnnotationLayer*>(d.View()->Layers().Get("annotation_layer"));
        std::vector<std::string> names;
        for (int32_t i = 0; i < layer->Count(); ++i) names.push_back(layer->NameAt(i));
        return names;
    }

    MapServices map;
};

TEST_F(ShowOnMapDlgTest, EachKindOfPlaceOpensCentredAtItsScaleWithItsMarker) {
    AddressLocation town;
    town.SetCityName("Monaco");
    town.SetHouseNumber("");  // no house number: not exact
    // The copy keeps the city name, so the street and the non-empty house number are what set this
    // case apart from the town.
    AddressLocation house = town;
    house.SetStreetName("Boulevard Albert 1er");
    house.SetHouseNumber("4");
    PoiLocation poi;
    Location point = Location::MakePoint(true);
    const struct {
        const char* name;
        Location* place;
        int32_t scale;
    } cases[] = {
        {"town", &town, ShowOnMapDlg::kTownScale},
        {"house", &house, ShowOnMapDlg::kPlaceScale},
        {"poi", &poi, ShowOnMapDlg::kPlaceScale},
        {"point", &point, ShowOnMapDlg::kPlaceScale},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.place->x = 7424600;
        c.place->y = 43738400;
        ShowOnMapDlg dialog(map);
        dialog.SetLocation(c.place);
        // The step runs inside ui.Run, while the dialog is open, and has to be queued ahead of the
        // Back tap that closes it.
        Then([&](UiHarness&) {
            EXPECT_EQ(dialog.View()->GetScale(), c.scale);
            // The view reports degrees while the place holds millionths, so 7424600 is compared as
            // 7.4246; the tolerance of 1e-5 equals ten millionths.
            EXPECT_NEAR(dialog.View()->GetCentreX(), 7.4246, 1e-5);
            EXPECT_NEAR(dialog.View()->GetCentreY(), 43.7384, 1e-5);
            EXPECT_EQ(Markers(dialog), std::vector<std::string>{"point_loc"});
            EXPECT_EQ(map.listeners, 1);
            // Only Back is offered over the map.
            EXPECT_FALSE(dialog.OkButton()->IsVisible());
        });
        Tap("Back");
        EXPECT_EQ(ui.Run(dialog), 1);
        // The count was 1 while the dialog was open; back at 0, it shows that closing takes the
        // listeners off, so the next case starts from none.
        EXPECT_EQ(map.listeners, 0);
    }
}

TEST_F(ShowOnMapDlgTest, ARouteIsDrawnWhenReadyAndTakenOffWhenRemoved) {
    Location place = Place();
    ShowOnMapDlg dialog(map);
    dialog.SetLocation(&place);
    Then([&](UiHarness&) {
        EXPECT_TRUE(dialog.View()->RouteMarkerNames().empty());
        // A failed assertion leaves only this lambda, so the queued Back tap still follows.
        ASSERT_NE(map.navi, nullptr);
        // The route is filled in only after the dialog has opened, so the markers that appear come
        // from the ready event. Two points give two markers.
        map.route = {{7.42, 43.73}, {7.43, 43.74}};
        map.navi->OnNaviEvent(kNaviRouteReady);
        EXPECT_EQ(dialog.View()->RouteMarkerNames().size(), 2u);
        // The services still hold both points here, so the markers vanish because of the event and
        // not for want of a route.
        map.navi->OnNaviEvent(kNaviRouteRemoving);
        EXPECT_TRUE(dialog.View()->RouteMarkerNames().empty());
        // The place's own marker stays.
        EXPECT_EQ(Markers(dialog), std::vector<std::string>{"point_loc"});
    });
    Tap("Back");
    EXPECT_EQ(ui.Run(dialog), 1);
}

TEST_F(ShowOnMapDlgTest, BackPutsThePlaceBackWhereItWasHandedOver) {
    Location place = Place();
    ShowOnMapDlg dialog(map);
    dialog.SetLocation(&place);
    Then([&](UiHarness&) {
        // Changes the caller's own object after the handover, so the values checked at the end can
        // only come from what the dialog kept when SetLocation was called.
        place.x = 1;
        place.y = 2;
    });
    Tap("Back");
    EXPECT_EQ(ui.Run(dialog), 1);
    EXPECT_EQ(place.x, 7424600);
    EXPECT_EQ(place.y, 43738400);
}

TEST_F(ShowOnMapDlgTest, AMapTapWhoseActionsAskedForARouteClosesBackToTheMap) {
    // The middle case matters most: the action answers 1, as in the first case, yet the route
    // request alone turns the result into 3.
    const struct {
        const char* name;
        int actionCode;
        bool asksRoute;
        int endCode;  // -1: stays open
    } cases[] = {
        {"back from the actions", 1, false, -1},
        {"a route asked for", 1, true, 3},
        {"everything closed", 3, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        map.actionCode = c.actionCode;
        map.actionAsksRoute = c.asksRoute;
        // The services are shared by all cases, so a request left by an earlier case is cleared
        // before the next dialog opens.
        map.requested = false;
        Location place = Place();
        ShowOnMapDlg dialog(map);
        dialog.SetLocation(&place);
        Then([&](UiHarness&) {
            // The tap is played by hand: the view is put into selection mode, then its moved
            // notice is sent straight to the dialog.
            dialog.View()->SetMode(MapView::kModeSelection);
            dialog.OnControlEvent(dialog.View(), MapView::kNotifyMoved);
        });
        // Back is queued only when the dialog is expected to stay open; in the other cases the
        // action itself ends it. Back then gives 1, which is what -1 stands for below.
        if (c.endCode < 0) Tap("Back");
        const int code = ui.Run(dialog);
        EXPECT_EQ(code, c.endCode < 0 ? 1 : c.endCode);
    }
    // The counter runs on across the cases: one action for each of the three.
    EXPECT_EQ(map.actions, 3);
}

class SearchAroundDlgTest : public ShowOnMapDlgTest {
protected:
    // A name that is not found counts as disabled, the same as a greyed button.
    bool Enabled(Dialog& d, const char* name) {
        UiElement* e = FindNamed(&d, name);
        return e != nullptr && e->IsEnabled();
    }
};

TEST_F(SearchAroundDlgTest, TheCentreComesFromTheGpsOrTheRouteAsTheNavigationStands) {
    map.fix.x = 7420000;
    map.fix.y = 43730000;
    const std::vector<RoutePointDegrees> route = {{7.4246, 43.7384}, {7.4180, 43.7310}};
    // With the route shown but no guidance, the centre is the first route point, 7.4246 becoming
    // 7424600. Under guidance with GPS the same button gives the GPS fix, 7420000. The route end
    // is the last point, 7.4180 becoming 7418000.
    const struct {
        const char* name;
        const char* button;
        bool withRoute;
        int32_t state;
        int32_t x, y;
        int mode;
    } cases[] = {
        {"gps", "Gps", false, 0, 7420000, 43730000, SearchAroundDlg::kCentreGps},
        {"route shown", "Route", true, kNaviRouteShownWithoutGuidance, 7424600, 43738400,
         SearchAroundDlg::kCentreAlongRoute},
        {"route guided", "Route", true, kNaviGuidanceWithGps, 7420000, 43730000,
         SearchAroundDlg::kCentreAlongRoute},
        {"route end", "RouteEnd", true, kNaviGuidanceWithGps, 7418000, 43731000,
         SearchAroundDlg::kCentreRouteEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        map.route = c.withRoute ? route : std::vector<RoutePointDegrees>{};
        map.state = c.state;
        SearchAroundDlg dialog(services, map);
        Then([&](UiHarness&) {
            EXPECT_EQ(Enabled(dialog, "Route"), c.withRoute);
            EXPECT_EQ(Enabled(dialog, "RouteEnd"), c.withRoute);
        });
        // The route-end button is reached only after turning the page.
        if (std::string(c.button) == "RouteEnd") Tap("PageNext");
        Tap(c.button);
        ASSERT_EQ(ui.Run(dialog), 0);
        EXPECT_EQ(dialog.CentreX(), c.x);
        EXPECT_EQ(dialog.CentreY(), c.y);
        EXPECT_EQ(dialog.CentreMode(), c.mode);
    }
}

TEST_F(SearchAroundDlgTest, TypedCoordinatesBecomeTheCentre) {
    SearchAroundDlg dialog(services, map);
    Tap("Pos");
    // The letter d stands for the decimal separator, so 7d4246 is typed as 7, separator, 4246 and
    // becomes 7424600.
    for (const auto& [button, keys] : {std::pair{"posX", "7d4246"}, std::pair{"posY", "43d7384"}}) {
        Tap(button);
        for (char ch : std::string(keys)) {
            // Each character is its own step because the keyboard exists only once the button tap
            // has run. The character is captured by value, as the loop variable is gone by then.
            Then([ch](UiHarness& h) {
                KeyboardDlg* k = Top(h);
                ASSERT_NE(k, nullptr);
                TapOn(h, ch == 'd' ? SeparatorKey(*k)
                                   : k->Key(KeyboardDlg::kModeDigits, std::string(1, ch)));
            });
        }
        // This OK closes the keyboard for one coordinate; the one after the loop accepts both.
        Tap("OK");
    }
    Tap("OK");
    ASSERT_EQ(ui.Run(dialog), 0);
    // One millionth of slack allows for rounding when typed degrees are converted to whole
    // millionths.
    EXPECT_NEAR(dialog.CentreX(), 7424600, 1);
    EXPECT_NEAR(dialog.CentreY(), 43738400, 1);
    EXPECT_EQ(dialog.CentreMode(), SearchAroundDlg::kCentreTyped);
}

}  // namespace
