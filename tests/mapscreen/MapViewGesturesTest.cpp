/*
 * Drives a map view with pointer, button, key and gesture calls and checks its scale, centre,
 * rotation, mode and selection marker. The fixture builds the view over a fake layer and a
 * hand-driven clock, so no test waits for real time. Elapse moves that clock and then runs the
 * timers that are due. A Recorder listens to the view and stores each notification with the mode
 * in force at that moment, which shows modes that are over again when the call returns. Cases that
 * share a view run in table order, and some build on what the one before left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "base/TimerQueue.h"
#include "graphics/Bitmap.h"
#include "mapdata/MapLayer.h"
#include "mapdata/MapManager.h"
#include "maprender/MapRenderer.h"
#include "mapscreen/Compass.h"
#include "mapscreen/MapView.h"
#include "platform/clock.h"
#include "tests/mapdata/FakeMapLayers.h"
#include "tests/mapscreen/FakeMapSet.h"
#include "ui/ImageButton.h"

using platform::ManualClock;
using platform::ScopedClock;

namespace {

constexpr int kGestureW = 200, kGestureH = 150;
constexpr int kClick = 1, kPressed = 3, kReleased = 4;

// Notifications as the owner sees them: the code and the mode at that time.
struct Recorder : ControlListener {
    // Takes a reference to the pointer, not the pointer itself, because the recorder is a fixture
    // member and is built before the view exists. The fixture fills the pointer in its constructor
    // body.
    explicit Recorder(MapView*& v) : view(v) {}
    void OnControlEvent(UiElement*, int code) override {
        // The mode is read here and not by the test afterwards: a marker tap enters the selection
        // mode and is back at idle before OnPointerUp returns.
        events.emplace_back(code, view->GetMode());
    }
    // Looks for the pair anywhere in the list; neither the order nor the number of notifications
    // is checked. A test that repeats a gesture has to clear events first.
    bool Saw(int code, int32_t mode) const {
        for (const auto& e : events) {
            if (e.first == code && e.second == mode) return true;
        }
        return false;
    }
    MapView*& view;
    std::vector<std::pair<int, int32_t>> events;
};

struct GestureVehicle : VehicleSource {
    bool GetPosition(int32_t&, int32_t&, int32_t&) const override { return false; }
    int32_t Heading() const override { return heading; }
    bool IsStandingStill() const override { return false; }
    int32_t heading = 0;
};

struct FakeNavigation : NavigationStateSource {
    int32_t State() const override { return state; }
    int32_t state = 0;
};

// A 200 x 150 map view over a one-layer fake map at scale 200, the whole
// scale ladder (40 m .. 1000 km) usable, a 20 x 20 selection marker.
class MapViewGesturesTest : public ::testing::Test {
protected:
    MapViewGesturesTest() {
        manager.GetScaleSteps().SetMaxLength(1000000);
        layers = MakeLayerSet({{"roads", new fake::Layer()}});  // the set owns it
        services.manager = &manager;
        services.settings = &settings;
        services.timers = &timers;
        services.vehicle = &vehicle;
        services.navigation = &navigation;
        // In seconds: a marker goes once more than 5000 ms have passed. Set before the view is
        // built, so it holds from the first tap.
        settings.SetInt(SettingSection::Map, SettingKey::MapPointerDelay, 5);
        view = std::make_unique<MapView>("", MapView::kViewId, layers.get(), "MapView", true, false,
                                         services);
        raw = view.get();
        view->SetSize(kGestureW, kGestureH);
        view->OnResize({kGestureW, kGestureH});
        view->SetCentreAndScale(7.42, 43.73, 200);
        view->SelBox().SetAutoSize(false);
        view->SelBox().SetSize(20, 20);
        static_cast<UiElement&>(*view).AddListener(&recorder);
        // Any pen-up an earlier test recorded lies far behind.
        clock_.Advance(10000);
    }

    void Tap(int x0, int y0, int x1, int y1) {
        view->OnPointerDown(1, x0, y0);
        view->OnPointerUp(1, x1, y1);
    }
    // Places the marker at a screen point, as a tap there does.
    void MarkerAt(int x, int y) {
        double lon = 0, lat = 0;
        view->ScreenToMap(x, y, lon, lat);
        view->ShowSelectionAt(lon, lat);
        Paint();
    }
    // The bitmap is thrown away. What counts is the state painting leaves, such as a renderer that
    // is no longer dirty, against which a later change shows.
    void Paint() {
        Bitmap target(kGestureW, kGestureH);
        view->Paint(target, {0, 0, kGestureW, kGestureH});
    }
    // Calls the view's handler directly, in the order given, without a pen position. ASSERT_NE
    // leaves only this helper when the button is missing; the test that called it goes on.
    void Button(const char* name, std::initializer_list<int> codes) {
        UiElement* b = view->FindChild(name);
        ASSERT_NE(b, nullptr) << name;
        for (int code : codes) view->OnControlEvent(b, code);
    }
    void Elapse(uint32_t ms) {
        clock_.Advance(ms);
        timers.Dispatch();
    }

    // Members are built from top to bottom and destroyed in reverse. The clock is in place before
    // the timers, the settings exist before the manager that takes them, and the view goes before
    // the layers, timers and settings it was given.
    ManualClock clock_;
    ScopedClock scoped_{clock_};
    TimerQueue timers;
    SettingsStore settings{"\\prog\\trovika.opt", "\\prog\\default.opt"};
    MapManager manager{settings};
    std::unique_ptr<MapLayerSet> layers;
    GestureVehicle vehicle;
    FakeNavigation navigation;
    MapViewServices services;
    std::unique_ptr<MapView> view;
    MapView* raw = nullptr;
    Recorder recorder{raw};
};

TEST_F(MapViewGesturesTest, PenUpWithin200SquarePixelsIsATapFartherIsADragEnd) {
    struct Case {
        int dx;
        bool tap;
    } cases[] = {{14, true}, {15, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        view->SetCentreAndScale(7.42, 43.73, 200);
        view->SelBox().SetVisible(false);
        Elapse(6000);  // the marker of the last case times out
        Tap(100, 75, 100 + c.dx, 75);
        EXPECT_EQ(view->IsSelectionShown(), c.tap);
        EXPECT_EQ(view->SelBox().IsVisible(), c.tap);
        EXPECT_EQ(view->GetCentreX() != 7.42, !c.tap) << "a drag end pans";
        EXPECT_EQ(view->GetMode(), MapView::kModeIdle);
    }
}

TEST_F(MapViewGesturesTest, TappedMarkerHoldsThePositionUntilItsDelayRunsOut) {
    Tap(120, 40, 120, 40);
    double lon = 0, lat = 0, x = 0, y = 0;
    view->ScreenToMap(120, 40, x, y);
    view->GetSelectionPosition(lon, lat);
    EXPECT_DOUBLE_EQ(lon, x);
    EXPECT_DOUBLE_EQ(lat, y);
    Elapse(5000);
    EXPECT_TRUE(view->SelBox().IsVisible());
    // The delay must be exceeded, not just reached: at 5000 ms the marker still stands, at 5001 it
    // is gone and the position reads as 0, 0.
    Elapse(1);
    EXPECT_FALSE(view->SelBox().IsVisible());
    view->GetSelectionPosition(lon, lat);
    EXPECT_EQ(lon, 0.0);
    EXPECT_EQ(lat, 0.0);
}

TEST_F(MapViewGesturesTest, MovesInsideTheDeadZoneKeepTheViewStill) {
    view->OnPointerDown(1, 100, 75);
    EXPECT_EQ(view->OnPointerMove(1, 110, 85), 0);  // 200 square pixels
    EXPECT_EQ(view->GetCentreX(), 7.42);
    EXPECT_FALSE(view->IsInteractive());
    EXPECT_EQ(view->OnPointerMove(1, 110, 75), 0);
    // Measured from the press at (100, 75), not from the previous move: 20 squared plus 1 is 401,
    // while the step from (110, 75) gives just 101 and would stay inside the zone.
    EXPECT_EQ(view->OnPointerMove(1, 120, 76), 1);  // 401: the pan starts
    EXPECT_TRUE(view->IsInteractive());
    EXPECT_LT(view->GetCentreX(), 7.42) << "the map follows the pointer to the right";
    // Once dragging, small moves pan too.
    const double x = view->GetCentreX();
    EXPECT_EQ(view->OnPointerMove(1, 121, 76), 1);
    EXPECT_LT(view->GetCentreX(), x);
    view->OnPointerUp(1, 121, 76);
    EXPECT_FALSE(view->IsInteractive());
    EXPECT_TRUE(recorder.Saw(MapView::kNotifyMoved, MapView::kModeIdle));
}

TEST_F(MapViewGesturesTest, TapAboveTheHorizonPlacesNoMarker) {
    view->Set3D(true);
    view->SetTilt(20);
    Paint();
    Tap(100, 1, 100, 1);
    EXPECT_FALSE(view->IsSelectionShown());
    Tap(100, 140, 100, 140);
    EXPECT_TRUE(view->IsSelectionShown());
}

TEST_F(MapViewGesturesTest, MarkerTapTakesTheSelectionOnlyAfter300Ms) {
    // The limit runs from the last pen-up. At 300 ms the second tap is still too quick and moves
    // the marker to (102, 76); at 301 it selects, and the marker stays at (100, 75).
    struct Case {
        uint32_t after;
        bool taken;
    } cases[] = {{300, false}, {301, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        recorder.events.clear();
        // In the second case the old marker still stands at (102, 76), but no time has passed
        // since the pen-up there, so this tap moves it instead of selecting.
        Tap(100, 75, 100, 75);  // places the marker and records the pen-up
        Paint();
        ASSERT_TRUE(view->IsSelectionShown());
        clock_.Advance(c.after);
        Tap(102, 76, 102, 76);
        EXPECT_EQ(recorder.Saw(MapView::kNotifyMode, MapView::kModeSelection), c.taken);
        EXPECT_EQ(view->GetMode(), MapView::kModeIdle);
        double lon = 0, lat = 0, x = 0, y = 0;
        view->GetSelectionPosition(lon, lat);
        view->ScreenToMap(c.taken ? 100 : 102, c.taken ? 75 : 76, x, y);
        EXPECT_DOUBLE_EQ(lon, x) << "a second quick tap moves the marker";
    }
}

// The marker's time runs out: it leaves the screen at once, and a tap where
// it was places a new one instead of taking the old.
TEST_F(MapViewGesturesTest, AnExpiredMarkerIsRedrawnAwayAndNoLongerTaken) {
    struct Screen : UiElement {
        Screen() : UiElement("", 0, "Screen") {}
        void Invalidate(const UiRect& rect) override { invalidated.push_back(rect); }
        std::vector<UiRect> invalidated;
    };
    // Owns the view while it is its child: handed back before either goes.
    Screen screen;
    screen.SetSize(kGestureW, kGestureH);
    auto* shown = view.release();
    screen.AddChild(shown);
    view.reset(shown);
    Tap(100, 75, 100, 75);
    Paint();
    EXPECT_TRUE(view->IsSelectionShown());
    Elapse(4999);
    EXPECT_TRUE(view->IsSelectionShown());
    screen.invalidated.clear();
    Elapse(2);
    EXPECT_FALSE(view->IsSelectionShown());
    EXPECT_FALSE(view->SelBox().IsVisible());
    EXPECT_FALSE(screen.invalidated.empty()) << "the marker stays drawn";
    if (!screen.invalidated.empty()) {
        EXPECT_EQ(screen.invalidated.back().width, kGestureW);
    }
    recorder.events.clear();
    // This tap comes more than 300 ms after the last pen-up and on the old spot, so it would
    // select if the marker still counted. Its expiry alone makes the tap place a new one.
    Tap(100, 75, 100, 75);
    EXPECT_FALSE(recorder.Saw(MapView::kNotifyMode, MapView::kModeSelection));
    EXPECT_TRUE(view->IsSelectionShown());
    // The local screen is destroyed before the fixture's view; once detached here, the view is
    // deleted by the fixture alone.
    screen.RemoveChild(shown);
}

// A change of what the map shows, made while nothing else happens, draws
// the picture again and asks the screen for the view's whole box at once:
// frames are painted only when asked for.
TEST_F(MapViewGesturesTest, AChangeOfTheMapsLookDrawsAndPaintsItAgain) {
    struct Screen : UiElement {
        Screen() : UiElement("", 0, "Screen") {}
        void Invalidate(const UiRect& rect) override { invalidated.push_back(rect); }
        std::vector<UiRect> invalidated;
    };
    // Run in this order on one view: the traffic layer can be hidden because the case before
    // showed it. The before step sets up a state the change can leave, as with the gesture that
    // must be running before it can end.
    const struct {
        const char* what;
        std::function<void(MapView&)> before, change;
    } cases[] = {
        {"the day or night style", nullptr, [](MapView& v) { v.RefreshDayNight(); }},
        {"the POI kinds shown", nullptr,
         [](MapView& v) { v.OnPoiVisibility({{1, false}, {2, true}}); }},
        {"the quick picture of a gesture ended", [](MapView& v) { v.SetInteractive(true); },
         [](MapView& v) { v.SetInteractive(false); }},
        {"the traffic layer shown", nullptr, [](MapView& v) { v.ShowTrafficJams(true); }},
        {"the traffic layer hidden", nullptr, [](MapView& v) { v.ShowTrafficJams(false); }},
    };
    // A view that has a traffic layer to show.
    AnsweringLayer jams(0);
    services.trafficLayer = &jams;
    view = std::make_unique<MapView>("", MapView::kViewId, layers.get(), "MapView", true, false,
                                     services);
    view->SetSize(kGestureW, kGestureH);
    view->OnResize({kGestureW, kGestureH});
    view->SetCentreAndScale(7.42, 43.73, 200);
    Screen screen;
    screen.SetSize(kGestureW, kGestureH);
    auto* shown = view.release();
    screen.AddChild(shown);
    view.reset(shown);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before) c.before(*view);
        Paint();
        ASSERT_FALSE(view->Renderer().IsDirty());
        screen.invalidated.clear();
        c.change(*view);
        EXPECT_TRUE(view->Renderer().IsDirty()) << "the old picture would be shown again";
        const bool whole = std::any_of(screen.invalidated.begin(), screen.invalidated.end(),
                                       [](const UiRect& r) { return r.width == kGestureW; });
        EXPECT_TRUE(whole) << "the screen is not asked to paint the map";
    }
    screen.RemoveChild(shown);
    view.reset();  // before the layer it shows
}

TEST_F(MapViewGesturesTest, ZoomBoxSetsTheScaleFromItsWidth) {
    // The new scale is the old one times box width over view width: 1000 * 100 / 200 is 500. A box
    // 5 pixels wide would give 5, so widths below 10 halve instead, 200 to 100. In the last case
    // half of 60 is 30, which the minimum lifts to 40.
    struct Case {
        const char* name;
        int32_t scale;
        int x0, x1;
        int32_t expected;
    } cases[] = {
        {"narrower than 10 halves", 200, 100, 105, 100},
        {"as wide as the view keeps", 200, 5, 205, 200},
        {"half the view halves", 1000, 50, 150, 500},
        {"never below 40", 60, 100, 103, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->SetCentreAndScale(7.42, 43.73, c.scale);
        MarkerAt(c.x0, 75);
        recorder.events.clear();
        view->OnPointerDown(1, c.x0, 75);
        view->OnPointerMove(1, c.x0 + 2, 120);  // out of the marker: the box starts
        EXPECT_EQ(view->GetMode(), MapView::kModeZoomBox);
        view->OnPointerUp(1, c.x1, 120);
        EXPECT_EQ(view->GetScale(), c.expected);
        EXPECT_EQ(view->GetMode(), MapView::kModeIdle);
        EXPECT_TRUE(recorder.Saw(MapView::kNotifyMode, MapView::kModeZoomBox));
    }
}

TEST_F(MapViewGesturesTest, ZoomBoxIsOffWhenTheSettingSaysSo) {
    settings.SetInt(SettingSection::Map, SettingKey::ZoomToolActive, 2);
    MarkerAt(100, 75);
    view->OnPointerDown(1, 100, 75);
    view->OnPointerMove(1, 102, 120);
    EXPECT_EQ(view->GetMode(), MapView::kModeIdle);
    EXPECT_TRUE(view->IsInteractive()) << "the drag pans instead";
    view->OnPointerUp(1, 102, 120);
}

TEST_F(MapViewGesturesTest, DragEndsTheOwnersFollowMode) {
    view->PushMode();
    view->SetMode(MapView::kModeFollow);
    view->OnPointerDown(1, 100, 75);
    // This first move returns 0 although 40 pixels clear the dead zone: it ends the follow mode.
    // The notification still carries kModeFollow, so the owner hears of the move before the mode
    // falls back to idle.
    EXPECT_EQ(view->OnPointerMove(1, 140, 75), 0);
    EXPECT_EQ(view->GetMode(), MapView::kModeIdle);
    EXPECT_TRUE(recorder.Saw(MapView::kNotifyMoved, MapView::kModeFollow));
}

TEST_F(MapViewGesturesTest, ScaleIsKeptBetween40AndTheMapMaximum) {
    // Both setters limit the scale, so each value is tried through SetScale and SetCentreAndScale.
    // The label shows the kept scale, not the asked one: 10 reads as 40 m.
    struct Case {
        int32_t asked, kept;
        const char* text;
    } cases[] = {{10, 40, "40 m"}, {5000000, 1000000, "1000 km"}, {1500, 1500, "  1.5 km"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        view->SetScale(c.asked);
        EXPECT_EQ(view->GetScale(), c.kept);
        EXPECT_EQ(view->FindChild("Scale")->Text(), c.text);
        view->SetCentreAndScale(7.0, 43.0, c.asked);
        EXPECT_EQ(view->GetScale(), c.kept);
    }
    // A map whose largest scale lies below 40 wins over the minimum.
    manager.GetScaleSteps().SetMaxLength(0);
    view->SetScale(10);
    EXPECT_EQ(view->GetScale(), 40);
}

TEST(MapViewFormatTest, DistanceTextSwitchesToKilometresAt1000AndDropsTenthsAbove5000) {
    // Tenths are cut off, not rounded: 1999 gives 1.9. From 1000 to 5000 the number is padded to
    // five characters, hence the leading blanks; from 5001 whole kilometres stand without padding.
    struct Case {
        int32_t metres;
        const char* text;
    } cases[] = {{999, "999 m"},     {1000, "  1.0 km"}, {1999, "  1.9 km"},
                 {5000, "  5.0 km"}, {5001, "5 km"},     {12345, "12 km"}};
    for (const Case& c : cases) EXPECT_EQ(MapView::FormatDistance(c.metres), c.text) << c.metres;
}

TEST_F(MapViewGesturesTest, ShortZoomTapMovesOneLadderStep) {
    struct Case {
        const char* button;
        int32_t from, to;
    } cases[] = {{"ZoomIn", 1000, 400}, {"ZoomOut", 1000, 2000}, {"ZoomOut", 1000000, 1000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        view->SetScale(c.from);
        // The click comes after the release, which marks a short tap: one step on the ladder. A
        // held button sends its clicks before the release and walks the fine table instead. The
        // last case starts at the top step and stays there.
        Button(c.button, {kPressed, kReleased, kClick});
        EXPECT_EQ(view->GetScale(), c.to);
        EXPECT_FALSE(view->ZoomTable().Active());
    }
}

TEST_F(MapViewGesturesTest, HeldZoomButtonWalksTheTableWithGrowingStrides) {
    view->SetScale(1000);
    ASSERT_EQ(view->ZoomTable().FineIndex(), 55);
    Button("ZoomIn", {kPressed});
    EXPECT_TRUE(view->IsInteractive());
    std::vector<int32_t> indexes;
    for (int i = 0; i < 3; ++i) {
        Button("ZoomIn", {kClick});
        indexes.push_back(view->ZoomTable().FineIndex());
    }
    // Strides grow by one per click: 55 + 1 + 2 + 3 passes 56 and 58 and ends at 61. A higher
    // index is a smaller scale, so zooming out walks down, and a new press starts with stride one
    // again: 55 - 1 - 2 is 52.
    EXPECT_EQ(indexes, (std::vector<int32_t>{56, 58, 61}));
    EXPECT_EQ(view->GetScale(), view->ZoomTable().At(61));
    Button("ZoomIn", {kReleased});
    EXPECT_FALSE(view->ZoomTable().Active());
    // The release closes the table at once, but the view stays interactive until more than 150 ms
    // have passed.
    Elapse(150);
    EXPECT_TRUE(view->IsInteractive());
    Elapse(1);
    EXPECT_FALSE(view->IsInteractive()) << "the commit timer ends the fast frames";

    view->SetScale(1000);
    Button("ZoomOut", {kPressed, kClick, kClick});
    EXPECT_EQ(view->ZoomTable().FineIndex(), 52);
}

TEST_F(MapViewGesturesTest, HeldZoomInAtTheSmallestScaleEndsOnTheNextClick) {
    view->SetScale(48);
    // 48 goes to 44 and then to 40. The click that reaches 40 leaves the table active; the next
    // one, with nowhere to go, closes it without a release.
    Button("ZoomIn", {kPressed, kClick});
    EXPECT_EQ(view->GetScale(), 44);
    Button("ZoomIn", {kClick});
    EXPECT_EQ(view->GetScale(), 40);
    EXPECT_TRUE(view->ZoomTable().Active());
    Button("ZoomIn", {kClick});
    EXPECT_FALSE(view->ZoomTable().Active()) << "taken as the release";
    EXPECT_EQ(view->GetScale(), 40);
    // Idle at 40 a zoom-in does nothing at all.
    Button("ZoomIn", {kPressed});
    EXPECT_FALSE(view->ZoomTable().Active());
}

TEST_F(MapViewGesturesTest, HeldZoomKeepsTheShownMarkerInPlace) {
    view->SetScale(1000);
    MarkerAt(150, 40);
    double lon = 0, lat = 0;
    view->GetSelectionPosition(lon, lat);
    Button("ZoomIn", {kPressed, kClick, kClick, kReleased});
    int32_t x = 0, y = 0;
    view->MapToScreen(lon, lat, x, y);
    // Each of the four steps may round by a pixel.
    EXPECT_NEAR(x, 150, 5);
    EXPECT_NEAR(y, 40, 5);
    EXPECT_TRUE(view->SelBox().IsVisible());
}

TEST_F(MapViewGesturesTest, RotationKeepsItsSignAndTurnsTheNorthNeedle) {
    // The kept angle is the remainder by 360 with the sign of the input: -365 becomes -5. The
    // needle turns the other way, brought into 0 to 359 and down to a multiple of 5: for 4 that is
    // 356, then 355; for -4 it is 4, then 0.
    struct Case {
        int32_t asked, kept, needle;
    } cases[] = {{-4, -4, 0}, {4, 4, 355}, {370, 10, 350}, {-365, -5, 5}, {90, 90, 270}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        view->SetRotation(c.asked);
        EXPECT_EQ(view->GetRotation(), c.kept);
        EXPECT_EQ(view->NorthButton().Angle(), c.needle);
    }
    view->SetRotation(0);
    recorder.events.clear();
    Button("RotLeft", {kPressed, kClick, kClick, kReleased});
    EXPECT_EQ(view->GetRotation(), -8);
    EXPECT_TRUE(recorder.Saw(MapView::kNotifyRotation, MapView::kModeIdle));
    Button("RotRight", {kClick});
    EXPECT_EQ(view->GetRotation(), -4);
}

TEST_F(MapViewGesturesTest, TiltSteepAbove88SwitchesToTheFlatView) {
    view->Set3D(true);
    view->SetTilt(60);
    Button("SlopeUp", {kClick});
    EXPECT_EQ(view->GetTilt(), 58);
    Button("SlopeDown", {kClick});
    EXPECT_EQ(view->GetTilt(), 60);
    // 88 still keeps 3D. At 89 the view goes flat but goes on reporting the tilt it was given.
    view->SetTilt(88);
    EXPECT_TRUE(view->Is3D());
    view->SetTilt(89);
    EXPECT_FALSE(view->Is3D());
    EXPECT_EQ(view->GetTilt(), 89);
}

TEST_F(MapViewGesturesTest, NorthToggleFlipsBetweenNorthAndHeadingUp) {
    vehicle.heading = 123;
    // Here the setting decides: a click swaps 0 and 1, and the rotation follows, north up for 0
    // and the vehicle's heading for 1.
    settings.SetInt(SettingSection::Map, SettingKey::MapOrientation, 0);
    Button("North", {kClick});
    EXPECT_EQ(settings.GetInt(SettingSection::Map, SettingKey::MapOrientation), 1);
    EXPECT_EQ(view->GetRotation(), 123);
    Button("North", {kClick});
    EXPECT_EQ(settings.GetInt(SettingSection::Map, SettingKey::MapOrientation), 0);
    EXPECT_EQ(view->GetRotation(), 0);

    // With this setting on, the current rotation decides instead: from 30 the click goes to 0,
    // although the orientation setting, at 0, would have led to 123. From 0 it goes to the
    // heading.
    settings.SetInt(SettingSection::Map, SettingKey::MapView3D, 1);
    view->SetRotation(30);
    navigation.state = 7;  // guiding: the toggle does nothing
    Button("North", {kClick});
    EXPECT_EQ(view->GetRotation(), 30);
    navigation.state = 0;
    Button("North", {kClick});
    EXPECT_EQ(view->GetRotation(), 0);
    Button("North", {kClick});
    EXPECT_EQ(view->GetRotation(), 123);
}

TEST_F(MapViewGesturesTest, KeysZoomAndPanAlongTheTurnedMap) {
    view->SetScale(1000);
    view->OnKey('X');
    EXPECT_EQ(view->GetScale(), 2000);
    view->OnKey('Z');
    view->OnKey('Z');
    EXPECT_EQ(view->GetScale(), 400);
    const double lon = view->GetCentreX(), lat = view->GetCentreY();
    view->OnKey(39);  // right, north up: east by scale x 1e-5 degrees
    EXPECT_NEAR(view->GetCentreX() - lon, 0.004, 1e-6);
    EXPECT_NEAR(view->GetCentreY(), lat, 1e-9);
    view->SetRotation(90);
    view->OnKey(39);  // turned a quarter: the same key moves the latitude
    EXPECT_NEAR(view->GetCentreX() - lon, 0.004, 1e-6);
    EXPECT_GT(std::abs(view->GetCentreY() - lat), 0.002);
    EXPECT_EQ(view->OnKey('Q'), 0);
}

TEST_F(MapViewGesturesTest, GestureScalesAroundTheAnchorAndIgnoresFactorsBelowOne) {
    view->BeginGesture(150, 100);
    EXPECT_EQ(view->GetMode(), MapView::kModeGesture);
    double lon = 0, lat = 0;
    view->ScreenToMap(150, 100, lon, lat);
    // Factor and angle count from the state at BeginGesture, scale 200 and rotation 0, not from
    // the last update. A spread of 200 gives 200 * 200 / 100 = 400, one of 50 gives 100; kind 1
    // divides instead, 200 * 100 / 200 = 100. A factor of 0 or less drops the whole update, its
    // angle too.
    struct Case {
        int32_t kind, factor, angle, scale, rotation;
    } cases[] = {
        {MapView::kGestureSpread, 200, 0, 400, 0},
        {1, 200, 10, 100, 10},
        {MapView::kGestureSpread, 0, 50, 100, 10},  // ignored
        {1, -5, 50, 100, 10},                       // ignored
        {MapView::kGestureSpread, 50, 370, 100, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        view->UpdateGesture(c.kind, c.factor, c.angle);
        EXPECT_EQ(view->GetScale(), c.scale);
        EXPECT_EQ(view->GetRotation(), c.rotation);
        int32_t x = 0, y = 0;
        view->MapToScreen(lon, lat, x, y);
        // Whole map units round the way back by a pixel or two.
        EXPECT_NEAR(x, 150, 3);
        EXPECT_NEAR(y, 100, 3);
    }
}

}  // namespace
