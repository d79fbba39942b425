/*
 * Tests what an owner asks of the map view: route markers, added layers, label size, rotation, 3D,
 * draw timing and the redraws that loading layers bring about. A test calls Make for a 64 x 48
 * view, changes something, and reads the result from the view, its layers or its renderer. Several
 * tests turn on the renderer's dirty mark: Paint clears it, and a real change must set it again.
 * Tests with local layers drop the view before those layers go.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Location.h"
#include "base/TimerQueue.h"
#include "graphics/Bitmap.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"
#include "mapdata/MapLayer.h"
#include "mapdata/MapLayerList.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/StyleMappingTable.h"
#include "maprender/AnnotationLayer.h"
#include "maprender/MapRenderer.h"
#include "mapscreen/Compass.h"
#include "mapscreen/MapView.h"
#include "platform/clock.h"
#include "tests/graphics/ModelFixtures.h"
#include "tests/mapdata/FakeMapLayers.h"
#include "tests/mapscreen/FakeMapSet.h"

using platform::ManualClock;
using platform::ScopedClock;

namespace {

// A map layer that answers -1 (not ready) while asked to load in the
// background, else `answer`, and remembers the flag of each query.
class LoadingLayer : public fake::Layer {
public:
    explicit LoadingLayer(int answer = 0, bool readyInBackground = false)
        : answer_(answer), ready_(readyInBackground) {}
    int Query(const Rect* area, ObjectCollector* collector, QueryFilter* filter,
              int async) override {
        flags.push_back(async);
        fake::Layer::Query(area, collector, filter, async);
        return async != 0 && !ready_ ? -1 : answer_;
    }
    std::vector<int> flags;

private:
    int answer_;
    bool ready_;
};

// An overlay that lets the manual clock run while the map is drawn.
class SlowFrame : public MapOverlay {
public:
    explicit SlowFrame(ManualClock& clock) : clock_(clock) {}
    // Advancing inside the frame makes the drawing seem to take ms milliseconds, since the view
    // measures with the same clock.
    void OnFrameStart() override { clock_.Advance(ms); }
    void DrawOnMapImage() override {}
    void OnRedrawStart() override {}
    void OnRedrawEnd() override {}
    void DrawOnScreen() override {}
    uint32_t ms = 0;

private:
    ManualClock& clock_;
};

Location At(double lon, double lat) {
    Location l = Location::MakePoint(true);
    // Millionths of a degree, cut to whole numbers. At(0.0, 0.0) gives zero in both fields, which
    // the view takes for an empty location.
    l.x = static_cast<int32_t>(lon * 1e6);
    l.y = static_cast<int32_t>(lat * 1e6);
    return l;
}

class MapViewTest : public ::testing::Test {
protected:
    MapViewTest() { services.timers = &timers; }

    void Make(MapLayerSet* layers = nullptr, bool showVehicle = true) {
        // The new view is built before the assignment deletes an old one. Without layers passed
        // in, the view still has its own, such as the annotation layer.
        view = std::make_unique<MapView>("", MapView::kViewId, layers, "MapView", showVehicle,
                                         false, services);
        view->OnResize({64, 48});
        view->SetCentreAndScale(7.42, 43.73, 200);
    }

    AnnotationLayer& Markers() {
        return *static_cast<AnnotationLayer*>(view->Layers().Get("annotation_layer"));
    }

    void Paint() {
        Bitmap target(64, 48);
        view->Paint(target, {0, 0, 64, 48});
    }

    ManualClock clock_;
    ScopedClock scoped_{clock_};
    TimerQueue timers;
    MapViewServices services;
    std::unique_ptr<MapView> view;
};

TEST_F(MapViewTest, RouteMarkersFollowThePointCount) {
    struct Case {
        const char* name;
        int points;
        std::set<std::string> markers;
    };
    // The first point is the start and the last the end; those between are named by their index,
    // so four points give route_1 and route_2. A single point is a start without an end.
    const Case cases[] = {
        {"one point", 1, {"route_start"}},
        {"two points", 2, {"route_start", "route_end"}},
        {"four points", 4, {"route_start", "route_1", "route_2", "route_end"}},
    };
    Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RoutePointDegrees> points;
        for (int i = 0; i < c.points; ++i) points.push_back({7.4 + 0.001 * i, 43.7});
        view->ShowRoute(nullptr, points);
        EXPECT_EQ(view->RouteMarkerNames(), c.markers);
        EXPECT_EQ(Markers().Count(), static_cast<int32_t>(c.markers.size()));
        view->HideRoute();
        EXPECT_EQ(Markers().Count(), 0);
    }
}

TEST_F(MapViewTest, HideRouteRemovesEveryMarkerOfALongRouteAndKeepsOthers) {
    Make();
    view->AddMarker("here", 7.42, 43.73, 5);
    std::vector<RoutePointDegrees> points;
    for (int i = 0; i < 150; ++i) points.push_back({7.0 + 0.001 * i, 43.7});
    view->ShowRoute(nullptr, points);
    // 150 route markers and the one added by hand. After HideRoute, RemovePoint returning 1 shows
    // that the survivor is really that one.
    ASSERT_EQ(Markers().Count(), 151);
    view->HideRoute();
    EXPECT_EQ(Markers().Count(), 1);
    EXPECT_EQ(Markers().RemovePoint("here"), 1);
}

TEST_F(MapViewTest, RouteMarkersSkipOnlyAnEmptyLocation) {
    struct Case {
        const char* name;
        Location start, end;
        std::set<std::string> markers;
    };
    // A location counts as empty when both coordinates are zero; a single zero is a real place on
    // the equator or the prime meridian. The points between are numbered from 0 here, while
    // ShowRoute counts from the start point.
    const Case cases[] = {
        {"on the equator and the prime meridian",
         At(7.5, 0.0),
         At(0.0, 43.0),
         {"route_start", "route_end", "route_0"}},
        {"empty start", At(0.0, 0.0), At(7.5, 43.0), {"route_end", "route_0"}},
        {"empty end", At(7.5, 43.0), At(0.0, 0.0), {"route_start", "route_0"}},
    };
    Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->ShowRouteMarkers({At(7.45, 43.72)}, c.start, c.end);
        EXPECT_EQ(view->RouteMarkerNames(), c.markers);
        EXPECT_EQ(Markers().Count(), static_cast<int32_t>(c.markers.size()));
        view->HideRoute();
    }
}

TEST_F(MapViewTest, TrafficJamLayerIsEnteredOnceAndNeverDeleted) {
    auto traffic = std::make_unique<AnsweringLayer>(0);
    services.trafficLayer = traffic.get();
    Make();
    const int32_t base = view->Layers().Count();
    view->ShowTrafficJams(true);
    view->ShowTrafficJams(true);
    EXPECT_EQ(view->Layers().Count(), base + 1);
    EXPECT_EQ(view->Layers().Get("traffic_jam_layer"), traffic.get());
    view->ShowTrafficJams(false);
    view->ShowTrafficJams(false);
    EXPECT_EQ(view->Layers().Count(), base);
    view->ShowTrafficJams(true);
    // The layer was entered again just before, so the view goes while it still holds it. If the
    // view deleted it, the call on traffic below would reach a dead object.
    view.reset();  // the view lets the layer go; the traffic manager deletes it
    EXPECT_TRUE(traffic->HasData());
}

TEST_F(MapViewTest, DrawTimeKeepsOnlyPlausibleDurations) {
    Make();
    SlowFrame slow(clock_);
    view->Renderer().AddOverlay(&slow);
    struct Case {
        uint32_t ms;
        int32_t kept;
    };
    // 51 and 4095 ms are still kept. A rejected duration leaves the old value, so the order of the
    // cases matters: 30 and 5000 still read the 200 of the first, 4096 reads the 4095 before it.
    const Case cases[] = {{200, 200}, {30, 200}, {5000, 200}, {51, 51}, {4095, 4095}, {4096, 4095}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        slow.ms = c.ms;
        Paint();
        EXPECT_EQ(view->DrawTime(), c.kept);
    }
    // The overlay is a local and goes before the fixture's view, so the renderer must let go of it
    // here.
    view->Renderer().RemoveOverlay(&slow);
}

TEST_F(MapViewTest, LabelSizeIsClampedAndARepeatChangesNothing) {
    Make();
    struct Case {
        int32_t given, stored;
    };
    // The size is held between -5 and 8. The last case leaves 3, which the repeat below relies on.
    for (const Case& c : {Case{12, 8}, Case{-9, -5}, Case{3, 3}}) {
        SCOPED_TRACE(c.given);
        view->SetLabelSize(c.given);
        EXPECT_EQ(view->LabelSize(), c.stored);
    }
    Paint();
    ASSERT_FALSE(view->Renderer().IsDirty());
    view->SetLabelSize(3);
    EXPECT_FALSE(view->Renderer().IsDirty());
    view->SetLabelSize(4);
    EXPECT_TRUE(view->Renderer().IsDirty());
}

TEST_F(MapViewTest, TheRotationInUseKeepsThePictureAndAnotherDrawsItAnew) {
    // The map follower hands the rotation over at every fix, unchanged on a
    // north-up map: only a change draws the map again.
    Make();
    view->SetRotation(30);
    Paint();
    ASSERT_FALSE(view->Renderer().IsDirty());
    // 390 is 30 plus a full turn, so the rotation in use does not change.
    view->SetRotation(390);
    EXPECT_FALSE(view->Renderer().IsDirty());
    view->SetRotation(31);
    EXPECT_TRUE(view->Renderer().IsDirty());
    EXPECT_EQ(view->GetRotation(), 31);
}

TEST_F(MapViewTest, GpsLogWithAnEmptyPathShowsNothing) {
    Make();
    EXPECT_EQ(view->ShowGpsLog(""), 0);
    EXPECT_FALSE(view->Layers().Contains("logs"));
}

TEST_F(MapViewTest, RepaintTimerRedrawsOnce50MsAfterAStillLoadingFrame) {
    struct Case {
        int answer;
        bool timer;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.answer);
        // Ready in the background, so that the answer of the case reaches the view even from a
        // background query. An answer of 1 means still loading and starts the timer; 0 and -1
        // start none.
        auto layers = MakeLayerSet({{"drogi", new LoadingLayer(c.answer, true)}});
        Make(layers.get());
        Paint();
        EXPECT_EQ(view->IsRepaintPending(), c.timer);
        if (c.timer) {
            EXPECT_FALSE(view->Renderer().IsDirty());
            // 40 ms is too early, 60 is past the 50. The timer does not paint; it marks the
            // picture dirty and is then no longer pending.
            clock_.Advance(40);
            timers.Dispatch();
            EXPECT_FALSE(view->Renderer().IsDirty());
            clock_.Advance(20);
            timers.Dispatch();
            EXPECT_TRUE(view->Renderer().IsDirty());
            EXPECT_FALSE(view->IsRepaintPending());
        }
        view.reset();
    }
}

TEST_F(MapViewTest, PressedPaintStartsNoRepaintTimer) {
    auto layers = MakeLayerSet({{"drogi", new LoadingLayer(1, true)}});
    Make(layers.get());
    view->SetPointerState(true, 0, {0, 0}, {0, 0});
    Paint();
    EXPECT_FALSE(view->IsRepaintPending());
    view->SetPointerState(false, 0, {0, 0}, {0, 0});
    view->MarkDirty();
    Paint();
    EXPECT_TRUE(view->IsRepaintPending());
    view.reset();
}

TEST_F(MapViewTest, ZoomBoxIsShadedOverTheMap) {
    Make(nullptr, false);
    // Corners (40, 30) and (10, 5) span x 10 to 40 and y 5 to 30: (20, 20) lies inside, (50, 40)
    // and (5, 2) outside. The second picture is painted without the box, so the shading makes the
    // difference.
    view->SetPointerState(true, 1, {40, 30}, {10, 5});  // dragged up and left
    Bitmap target(64, 48);
    view->Paint(target, {0, 0, 64, 48});
    Bitmap plain(64, 48);
    view->SetPointerState(false, 0, {}, {});
    view->MarkDirty();
    view->Paint(plain, {0, 0, 64, 48});
    const auto differs = [&](int x, int y) {
        return target.Pixels()[y * 64 + x] != plain.Pixels()[y * 64 + x];
    };
    EXPECT_TRUE(differs(20, 20));   // inside the box
    EXPECT_FALSE(differs(50, 40));  // outside
    EXPECT_FALSE(differs(5, 2));
}

TEST_F(MapViewTest, RenderToImageLoadsEveryLayerInOneCall) {
    auto* layer = new LoadingLayer();
    fake::Object o;
    o.id = 1;
    // Hundred-thousandths of a degree: 7.42 and 43.73, the centre of the view.
    o.points = {742000, 4373000};
    layer->objects.push_back(o);
    auto layers = MakeLayerSet({{"drogi", layer}});
    Make(layers.get());
    Paint();
    ASSERT_FALSE(layer->flags.empty());
    EXPECT_EQ(layer->flags.back(), 1);
    layer->flags.clear();
    Bitmap image(64, 48);
    view->RenderToImage(image);
    // One query with 0: the image is loaded in a single call that waits. Background loading must
    // be on again afterwards, or later frames would wait for their layers.
    EXPECT_EQ(layer->flags, std::vector<int>{0});
    EXPECT_TRUE(view->Renderer().IsAsyncLoading());
    view.reset();
}

TEST_F(MapViewTest, TracksAndParkZonesSwitchTheirCategoryBits) {
    auto* tourist = new fake::Layer();
    // The first number of a pair is the class and thus the bit in the mask; the second holds its
    // flags. Classes 3 and 4 lose their bits, mask 0xFFFFFFE7, and 5 keeps its own. In the other
    // layer 2 goes, mask 0xFFFFFFFB, and 6 stays.
    tourist->classes = {{3, 128}, {4, 256}, {5, 1}};
    auto* background = new fake::Layer();
    background->classes = {{2, 4}, {6, 8}};
    auto layers = MakeLayerSet({{"turystyczna", tourist}, {"background1", background}});
    Make(layers.get());
    MapRenderer& r = view->Renderer();
    view->ShowTracks(false);
    view->ShowParkZones(false);
    EXPECT_EQ(r.GetLayerCategoryMask("turystyczna"), ~((1u << 3) | (1u << 4)));
    EXPECT_EQ(r.GetLayerCategoryMask("background1"), ~(1u << 2));
    view->ShowTracks(true);
    view->ShowParkZones(true);
    EXPECT_EQ(r.GetLayerCategoryMask("turystyczna"), 0xFFFFFFFFu);
    EXPECT_EQ(r.GetLayerCategoryMask("background1"), 0xFFFFFFFFu);
    view.reset();
}

TEST_F(MapViewTest, Switching3DKeepsCentreScaleAndRotation) {
    Make();
    view->SetRotation(30);
    view->Set3D(true);
    EXPECT_TRUE(view->Is3D());
    EXPECT_EQ(view->GetRotation(), 30);
    EXPECT_EQ(view->GetScale(), 200);
    EXPECT_NEAR(view->GetCentreX(), 7.42, 1e-5);
    EXPECT_EQ(view->NorthButton().Angle(), 330);
    Paint();
    view->Set3D(false);
    EXPECT_FALSE(view->Is3D());
    EXPECT_EQ(view->GetRotation(), 30);
}

}  // namespace

namespace {

TEST_F(MapViewTest, PoiShowTypeHidesUserPoisOrTheMapsPois) {
    auto userPois = std::make_unique<AnsweringLayer>(0);
    services.userPois = userPois.get();
    auto layers = MakeLayerSet({{"poi", new fake::Layer()}, {"drogi", new fake::Layer()}});
    Make(layers.get());
    struct Case {
        int32_t type;
        bool user, map;
    };
    // 1 hides the user's POIs, 2 those of the map, 0 neither. Position 0 is the poi layer; drogi
    // at position 1 must stay visible throughout.
    for (const Case& c : {Case{1, false, true}, Case{2, true, false}, Case{0, true, true}}) {
        SCOPED_TRACE(c.type);
        view->SetPoiShowType(c.type);
        EXPECT_EQ(userPois->info.visible, c.user);
        EXPECT_EQ(layers->LayerInfoAt(0)->visible, c.map);
        EXPECT_TRUE(layers->LayerInfoAt(1)->visible);
    }
    view.reset();  // "user_poi_layer" belongs to the POI manager
    EXPECT_TRUE(userPois->HasData());
}

// Two corners name one rectangle in whichever order they come.
TEST_F(MapViewTest, FitBoundsShowsTheRectangleAcrossTheWidth) {
    auto layers = MakeLayerSet({{"drogi", new fake::Layer()}});
    Make(layers.get());
    const struct {
        const char* corners;
        float x0, y0, x1, y1;
    } cases[] = {
        {"south-west, north-east", 7.40f, 43.72f, 7.44f, 43.74f},
        {"north-east, south-west", 7.44f, 43.74f, 7.40f, 43.72f},
        {"south-east, north-west", 7.44f, 43.72f, 7.40f, 43.74f},
        {"north-west, south-east", 7.40f, 43.74f, 7.44f, 43.72f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corners);
        // Moves away first, or a call that does nothing would pass on the view left by the case
        // before.
        view->SetCentreAndScale(0.0, 0.0, 100);
        view->FitBounds(c.x0, c.y0, c.x1, c.y1);
        EXPECT_NEAR(view->GetCentreX(), 7.42, 1e-4);
        EXPECT_NEAR(view->GetCentreY(), 43.73, 1e-4);
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        view->GetVisibleBounds(x0, y0, x1, y1);
        // The rectangle is 7.44 - 7.40 = 0.04 degrees wide; the tolerance allows a quarter of that
        // either way.
        EXPECT_NEAR(x1 - x0, 0.04, 0.01);
    }
    view.reset();
}

TEST_F(MapViewTest, ReadingAModelFileAsksForARedraw) {
    TempDeviceRoot root;
    WriteModel(root, "\\landmarks.dx", BuildModelFile({BoxObject()}));
    WriteModel(root, "\\more.dx", BuildModelFile({BoxObject()}));
    Make();
    Paint();
    ASSERT_FALSE(view->Renderer().IsDirty());
    ASSERT_TRUE(ModelSet::Instance().AddModelFile("\\landmarks.dx", 77));
    EXPECT_TRUE(view->Renderer().IsDirty());
    view.reset();  // the view leaves the model set's listeners
    // This would reach the deleted view if it were still a listener. The model set is a single
    // shared instance, so it is deleted at the end to leave no models for other tests.
    EXPECT_TRUE(ModelSet::Instance().AddModelFile("\\more.dx", 78));
    ModelSet::DeleteInstance();
}

}  // namespace
