// The overlay layers drawn by the real renderer and canvas over an empty
// map: the route, the guidance arrow, two markers and a track. With
// TROVIKA_REVIEW_DIR set the frame is also written there as PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "base/StringStream.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/ImageWriters.h"
#include "graphics/Surface.h"
#include "mapdata/GeometryMeasurements.h"
#include "mapdata/GpsLogFileReader.h"
#include "mapdata/GpsLogIndex.h"
#include "mapdata/LayerTable.h"
#include "mapdata/MapLayerList.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/StyleTable.h"
#include "maprender/AnnotationLayer.h"
#include "maprender/GeometryTransformer.h"
#include "maprender/MapRenderer.h"
#include "maprender/NaviLayer.h"
#include "maprender/RouteLayer.h"
#include "maprender/TrackLayer.h"
#include "maprender/ViewTransform2D.h"
#include "support/TempDeviceRoot.h"
#include "tests/mapdata/FakeRoute.h"
#include "tools/GpsLogWriter.h"

namespace {

constexpr int32_t kFrameWidth = 320, kFrameHeight = 240;
// 0x00BBGGRR colours, one per overlay.
constexpr int32_t kRouteColour = 0x0000E0;
// The tests tell the overlays apart by exact colour, so these values must stay distinct.
constexpr int32_t kArrowColour = 0x00B000;
constexpr int32_t kShadowColour = 0x505050;
constexpr int32_t kTrackColour = 0xC000C0;
constexpr int32_t kBaseX = 742000, kBaseY = 4373000;  // map units near 7.42, 43.73

// The manoeuvre is fixed at the end of segment 2, where the route turns from east to north, and
// the position stays on the first segment.
struct Guidance : GuidanceState {
    bool NextManeuver(GuidanceManeuver& out) const override {
        out = {-100, {0, 0, 2}};
        return true;
    }
    bool SecondManeuver(GuidanceManeuver&) const override { return false; }
    CursorPosition CurrentPosition() const override { return {0, 0, 0}; }
};

GeometryStyle LineStyle(int32_t colour, int32_t width, bool arrow = false) {
    GeometryStyle s;
    s.line.colour = colour;
    s.line.penWidth = width;
    s.line.arrowEnd = arrow ? 1 : 0;
    s.regionColour = colour;  // the flat view fills the guidance band
    return s;
}

// The mask drops the top byte before comparing. Only exact matches count, so a pixel blended with
// another colour is left out, and the tests ask for a minimum rather than a precise number.
int CountColour(const Surface& s, int32_t colour) {
    int n = 0;
    for (int32_t i = 0; i < s.width * s.height; ++i)
        n += (s.Pixels()[i] & 0xFFFFFF) == static_cast<uint32_t>(colour) ? 1 : 0;
    return n;
}

// The constructor sets up the whole scene, and each test gets its own copy of it, so a test can
// change the scale without affecting the other.
class OverlayFrameTest : public ::testing::Test {
protected:
    OverlayFrameTest() : route(std::vector<std::vector<int>>{{6}}) {
        // Three segments east, then three north, 40 units (about 30 m) each.
        for (int32_t i = 0; i < 6; ++i) {
            EdgeSegment& s = route.At(0, 0, i);
            // e counts the steps east and stops at 3, n counts the steps north after that. Segment
            // 4 has e = 3 and n = 1, so it runs from (+120, +40) to (+120, +80).
            const int32_t e = std::min(i, 3), n = std::max(i - 3, 0);
            s.firstX = kBaseX + 40 * e, s.firstY = kBaseY + 40 * n;
            s.secondX = s.firstX + (i < 3 ? 40 : 0), s.secondY = s.firstY + (i < 3 ? 0 : 40);
            auto g = std::make_unique<PolylineGeometry>();
            g->AppendPoint(s.firstX, s.firstY);
            g->AppendPoint(s.secondX, s.secondY);
            // Measured while g still owns the geometry; the next line moves it away.
            s.length = GeometryLength(units, *g);
            s.SetGeometry(std::move(g));
            s.edgeId = 0x10000 + i;
        }
        static_cast<GraphRouteLeg*>(route.PartAt(0)->LegAt(0))->UpdateTotals();
        route.RecomputeBounds();

        std::vector<GpsLogRecord> track;
        for (int32_t i = 0; i < 12; ++i) {
            GpsLogRecord r;
            // Log coordinates are ten times finer than map units, so the first x is 7420000. The
            // track falls from (0, +120) to (+110, +32) relative to the base and so keeps clear of
            // the route along the bottom and right edges.
            r.x = (kBaseX + 10 * i) * 10;
            r.y = (kBaseY + 120 - 8 * i) * 10;
            track.push_back(r);
        }
        const std::vector<uint8_t> bytes = BuildGpsLog(track, 5);
        root.WriteFile("\\LOGS\\t.glog", std::string(bytes.begin(), bytes.end()));
        GpsLogFileReader log;
        // ASSERT macros return from the function and cannot be used in a constructor, so a failure
        // here is recorded and the set-up carries on.
        EXPECT_TRUE(log.Open("\\LOGS\\t.glog"));
        GpsLogIndex index(log);
        EXPECT_EQ(index.Build(), 1);

        auto* routeLayer = new RouteLayer(&route, nullptr, nullptr);
        routeLayer->SetStyle(1, LineStyle(kRouteColour, 5));
        auto* navi = new NaviLayer(&route, &guidance, nullptr);
        // At 40 m the arrow covers about one and a third segments on either side of the corner,
        // which leaves part of the route uncovered.
        navi->SetArrowLength(40);
        navi->SetStyle(1, LineStyle(kArrowColour, 2));
        navi->SetStyle(2, LineStyle(kArrowColour, 2, true));
        navi->SetStyle(3, LineStyle(kShadowColour, 2));
        navi->SetStyle(4, LineStyle(kShadowColour, 2, true));
        auto* markers = new AnnotationLayer();
        markers->AddPoint("route_start", kBaseX / 1e5, kBaseY / 1e5, GeometryStyle{});
        markers->AddPoint("route_end", (kBaseX + 120) / 1e5, (kBaseY + 120) / 1e5,
                          GeometryStyle{});
        // The renderer draws the list from the last layer to the first.
        overlays.Add("annotation_layer", markers);
        // Because drawing starts at the end of the list, the track comes first, then the route,
        // the arrow and finally the markers. Adding the route before the arrow would paint the
        // route over it.
        overlays.Add("navi_layer", navi);
        overlays.Add("route", routeLayer);
        overlays.Add("logs", new TrackLayer("\\LOGS\\t.glog"));

        map.SetLayerTable(new LayerTable());
        styles.AddStyle(MapRenderer::kTrackStyleNear, LineStyle(kTrackColour, 2), LabelStyle{});
        renderer = std::make_unique<MapRenderer>(&context, &map, &overlays, nullptr, 10);
        renderer->SetStyleTables(&styles, nullptr);
        renderer->SetScreenSize(kFrameWidth, kFrameHeight);
        // The route spans 120 by 120 units, so +60 on both axes puts its middle in the centre of
        // the frame. Dividing by 1e5 turns map units into degrees.
        renderer->SetCentreAndScale((kBaseX + 60) / 1e5, (kBaseY + 60) / 1e5, 50);
    }

    // Does nothing unless the variable is set. The directory is not created here, and a file that
    // cannot be opened does not fail the test.
    void WriteForReview(const std::string& name) const {
        const char* dir = std::getenv("TROVIKA_REVIEW_DIR");
        if (dir == nullptr) return;
        Bitmap bitmap(kFrameWidth, kFrameHeight);
        std::copy(target.Pixels(), target.Pixels() + kFrameWidth * kFrameHeight, bitmap.Pixels());
        StringStream png(true);
        WritePng(bitmap, png, name);
        std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary) << png.Text();
    }

    TempDeviceRoot root;
    UnitCoordinateSystem units{100000};
    // The layers are given pointers to the route and the guidance, so both are declared before the
    // list the layers are added to.
    fake_route::TestRoute route;
    Guidance guidance;
    MapLayerList overlays;
    MapLayerSet map{new UnitCoordinateSystem(100000)};
    StyleTable styles;
    Canvas canvas;
    ViewTransform2D view;
    GeometryTransformer transformer{&view};
    Surface surface{kFrameWidth, kFrameHeight};
    Surface target{kFrameWidth, kFrameHeight};
    RenderContext context{&canvas, nullptr, &transformer, &surface};
    // Declared last so that it is destroyed first, while the context, map, overlays and styles it
    // was given pointers to still exist.
    std::unique_ptr<MapRenderer> renderer;
};

TEST_F(OverlayFrameTest, RouteArrowMarkersAndTrackReachThePicture) {
    ASSERT_EQ(renderer->Draw(target), 0);
    WriteForReview("overlay-frame");
    // The minimums differ because the overlays cover different areas: the shadow is partly hidden
    // by the arrow drawn over it, and the track is a thin line.
    EXPECT_GT(CountColour(target, kRouteColour), 100);
    EXPECT_GT(CountColour(target, kArrowColour), 100);
    EXPECT_GT(CountColour(target, kShadowColour), 20);
    EXPECT_GT(CountColour(target, kTrackColour), 50);
}

TEST_F(OverlayFrameTest, FarOutTheArrowIsLeftOut) {
    // 400 is the first scale at which the arrow is dropped. The route is still drawn but appears
    // smaller than at the fixture's scale of 50, hence the lower minimum.
    renderer->SetScale(400);
    ASSERT_EQ(renderer->Draw(target), 0);
    EXPECT_GT(CountColour(target, kRouteColour), 20);
    EXPECT_EQ(CountColour(target, kArrowColour), 0);
}

}  // namespace
