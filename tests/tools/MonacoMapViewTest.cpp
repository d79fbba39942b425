// The Monaco map as the map screen's map view shows it: loaded in the
// background as the program loads it, redrawn while its blocks arrive,
// panned and brought back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "base/SettingsStore.h"
#include "base/TimerQueue.h"
#include "base/Path.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/ClipBounds.h"
#include "graphics/CrossingRows.h"
#include "graphics/Drawer2D.h"
#include "graphics/Drawer2DDepth.h"
#include "graphics/DrawerAA.h"
#include "graphics/DrawerAADepth.h"
#include "graphics/ScanRasterizer.h"
#include "graphics/FontEngine.h"
#include "mapdata/Geometry.h"
#include "mapdata/LayerFiles.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/MapManager.h"
#include "mapdata/ObjectBlock.h"
#include "mapdata/ObjectContainer.h"
#include "maprender/LabelPlacer.h"
#include "maprender/MapRenderer.h"
#include "mapscreen/MapView.h"
#include "support/SharedData.h"
#include "tests/tools/MonacoDeviceSuite.h"
#include "support/TempDeviceRoot.h"
#include "tools/DemoDevice.h"
#include "tools/MapSetRendering.h"
#include "ui/Label.h"

namespace {

class MonacoMapViewTest : public MonacoDeviceSuite<MonacoMapViewTest> {};

// The names and the picture of one view of the map.
struct Shown {
    std::set<std::string> names;
    std::vector<uint32_t> pixels;
};

// Paints as the map screen paints, again after each repaint the view asks
// for while its layers load, until a frame is whole.
Shown PaintWhole(MapView& view, TimerQueue& timers, int32_t width, int32_t height) {
    Bitmap target(width, height);
    view.MarkDirty();
    view.Paint(target, {0, 0, width, height});
    for (int i = 0; i < 400 && (view.IsRepaintPending() || view.Renderer().IsDirty()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        timers.Dispatch();
        if (view.Renderer().IsDirty()) view.Paint(target, {0, 0, width, height});
    }
    EXPECT_FALSE(view.IsRepaintPending() || view.Renderer().IsDirty());
    Shown shown;
    for (const auto& [text, label] : view.Renderer().Placer().Placed()) shown.names.insert(text);
    shown.pixels.assign(target.Pixels(), target.Pixels() + width * height);
    return shown;
}

// The map view as the map screen makes it over the demo device's map set,
// with the services it needs, at the screen's size.
struct ProgramMapView {
    ProgramMapView(const std::string& root, int32_t width, int32_t height, bool night = false)
        : options(Options(root, width, height, night)),
          settings(JoinPath(options.programFolder, "trovika.opt"),
                   JoinPath(options.programFolder, "default.opt")) {
        std::string error;
        EXPECT_TRUE(frame.Open(options, error)) << error;
        fonts.ScanFonts(options.programFolder + "\\");
        fonts.SetPixelSizeMode(true);
        MapViewServices services;
        services.timers = &timers;
        services.manager = &frame.Manager();
        services.settings = &settings;
        services.fonts = &fonts;
        services.programFolder = options.programFolder;
        view = std::make_unique<MapView>("", MapView::kViewId, frame.Manager().GetMapLayerSet(),
                                         "MapView", false, false, services);
        view->SetVisible(true);
        view->OnResize({width, height});
    }
    static MapSetRenderOptions Options(const std::string& root, int32_t width, int32_t height,
                                       bool night) {
        MapSetRenderOptions options;
        options.root = root;
        options.width = width;
        options.height = height;
        options.night = night;
        return options;
    }
    MapView& View() { return *view; }

    MapSetRenderOptions options;
    MapSetFrame frame;
    SettingsStore settings;
    FontEngine fonts{true};
    TimerQueue timers;
    std::unique_ptr<MapView> view;
};

// The blocks arrive from the decoder in the background, in an order of its
// own: the names of a view (Square Beaumarchais, Boulevard de Suisse, ...)
// and so its picture are the same every time the map is opened on it, and
// after the map went to another quarter and came back.
TEST_F(MonacoMapViewTest, OneViewShowsTheSameNamesEveryTime) {
    struct Case {
        int32_t width, height;
        bool tilted;
    };
    for (const Case& c : {Case{320, 240, false}, Case{640, 480, false}, Case{320, 240, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << (c.tilted ? " 3D" : " 2D"));
        constexpr double kLon = 7.4265, kLat = 43.7395;
        constexpr int32_t kScale = 100;
        std::vector<Shown> seen;
        for (int run = 0; run < 3; ++run) {
            ProgramMapView program(root_->HostRoot(), c.width, c.height);
            MapView& view = program.View();
            TimerQueue& timers = program.timers;
            view.SetCentreAndScale(kLon, kLat, kScale);
            if (c.tilted) view.Set3D(true);
            seen.push_back(PaintWhole(view, timers, c.width, c.height));
            // Far enough that none of the view's names stays on the screen.
            view.SetCentreAndScale(kLon + 0.03, kLat, kScale);
            PaintWhole(view, timers, c.width, c.height);
            view.SetCentreAndScale(kLon, kLat, kScale);
            seen.push_back(PaintWhole(view, timers, c.width, c.height));
        }
        ASSERT_GE(seen[0].names.size(), 8u);
        for (size_t i = 1; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].names, seen[0].names);
            EXPECT_TRUE(seen[i].pixels == seen[0].pixels);
        }
    }
}

// Any later repaint of a whole view draws it again as it stands (the
// loading's repaint timer that fires after the last block came, an overlay
// that changed): the names it placed are tested again as they were placed,
// so the names and the picture stay. Without that, whether the last blocks
// arrived before or after such a repaint decided the names of the view.
TEST_F(MonacoMapViewTest, ARedrawOfAWholeViewKeepsItsNamesAndPicture) {
    struct Case {
        int32_t width, height;
        bool tilted;
    };
    for (const Case& c : {Case{640, 480, false}, Case{320, 240, false}, Case{320, 240, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << (c.tilted ? " 3D" : " 2D"));
        ProgramMapView program(root_->HostRoot(), c.width, c.height);
        MapView& view = program.View();
        // Whole at its first frame: every block decoded as it is asked for.
        view.Renderer().SetAsyncLoading(0);
        view.SetCentreAndScale(7.4265, 43.7395, 100);
        if (c.tilted) view.Set3D(true);
        const Shown first = PaintWhole(view, program.timers, c.width, c.height);
        const Shown again = PaintWhole(view, program.timers, c.width, c.height);
        ASSERT_GE(first.names.size(), 8u);
        EXPECT_EQ(again.names, first.names);
        EXPECT_TRUE(again.pixels == first.pixels);
    }
}

// The attribution written over the map's foot stays readable: no name is
// placed under it, where the two texts would run through one another.
TEST_F(MonacoMapViewTest, NoNameIsWrittenUnderTheAttribution) {
    struct View {
        double lon, lat;
        int32_t scale;
    };
    const View views[] = {{7.4265, 43.7395, 100}, {7.4230, 43.7360, 100}, {7.4200, 43.7330, 160},
                          {7.4180, 43.7290, 60}};
    for (const auto& [width, height] : {std::pair{320, 240}, std::pair{640, 480}}) {
        ProgramMapView program(root_->HostRoot(), width, height);
        MapView& view = program.View();
        const Label* notice = view.CopyrightNotice();
        ASSERT_NE(notice, nullptr);
        const UiSize size = notice->GetSize();
        const Rect box{notice->X(), notice->Y(), notice->X() + size.width - 1,
                       notice->Y() + size.height - 1};
        size_t names = 0;
        for (const View& v : views) {
            SCOPED_TRACE(testing::Message() << width << " at " << v.lon << " " << v.lat);
            view.SetCentreAndScale(v.lon, v.lat, v.scale);
            PaintWhole(view, program.timers, width, height);
            for (const auto& [text, label] : view.Renderer().Placer().Placed()) {
                EXPECT_FALSE(LabelBoxMeets(label, box)) << text;
                ++names;
            }
        }
        EXPECT_GE(names, 20u);
    }
}

// The mean width in pixels of the outlines the perspective view fills for
// the roads of each kind whose middle lies in the lowest third of the
// screen, near the viewer: twice a ring's area over its length around.
std::map<int32_t, double> RoadWidthsNearTheViewer(const MapRenderer& renderer, int32_t height) {
    std::map<int32_t, std::pair<double, int32_t>> sums;
    const auto add = [&](int32_t kind, const Geometry& ring) {
        const int32_t n = ring.PointCount();
        if (n < 3) return;
        double twiceArea = 0.0, around = 0.0, middle = 0.0;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t j = (i + 1) % n;
            twiceArea += double(ring.X(i)) * ring.Y(j) - double(ring.X(j)) * ring.Y(i);
            around += std::hypot(double(ring.X(j)) - ring.X(i), double(ring.Y(j)) - ring.Y(i));
            middle += ring.Y(i);
        }
        if (middle / n < 2.0 * height / 3 || middle / n >= height || around <= 0.0) return;
        sums[kind].first += std::abs(twiceArea) / around;
        ++sums[kind].second;
    };
    for (const LayerDrawRecord& record : renderer.Records()) {
        if (record.info == nullptr || record.info->name != "drogi_wszystkie") continue;
        for (const MapDrawItem& item : record.items) {
            const Geometry* shape = item.screenGeometry;
            if (shape == nullptr) continue;
            if (shape->PartCount() == 0) add(item.kind, *shape);
            for (int32_t p = 0; p < shape->PartCount(); ++p) {
                if (shape->PartAt(p) != nullptr) add(item.kind, *shape->PartAt(p));
            }
        }
    }
    std::map<int32_t, double> widths;
    for (const auto& [kind, sum] : sums) widths[kind] = sum.first / sum.second;
    return widths;
}

// In the perspective view, by day and by night, each class of road keeps
// its width beside the others as on the flat map: near the viewer a footway
// is drawn narrower than a residential street, and that narrower than a
// primary road.
TEST_F(MonacoMapViewTest, TheTiltedMapKeepsTheWidthsOfTheRoadClasses) {
    constexpr int32_t kPrimary = 3, kResidential = 6, kFootway = 8;
    for (const bool night : {false, true}) {
        for (const auto& [width, height] : {std::pair{320, 240}, std::pair{640, 480}}) {
            SCOPED_TRACE(testing::Message() << width << (night ? " by night" : " by day"));
            ProgramMapView program(root_->HostRoot(), width, height, night);
            MapView& view = program.View();
            view.SetCentreAndScale(7.4265, 43.7395, 100);
            view.Set3D(true);
            PaintWhole(view, program.timers, width, height);
            // The frame's steps again over the loaded map, to read what it
            // fills before the frame ends.
            MapRenderer& renderer = view.Renderer();
            renderer.CollectLayers();
            renderer.PrepareObjects();
            std::map<int32_t, double> widths = RoadWidthsNearTheViewer(renderer, height);
            renderer.EndFrame();
            ASSERT_TRUE(widths.count(kPrimary) && widths.count(kResidential) &&
                        widths.count(kFootway));
            EXPECT_LT(2.0 * widths[kFootway], widths[kResidential]);
            EXPECT_LT(widths[kResidential], widths[kPrimary]);
        }
    }
}

// Tilted low, the perspective view shows the old town's one-way streets
// far towards the horizon. The arrows along them are drawn where they can
// be read: none is a speck of a few pixels that would only sprinkle the
// far roads.
TEST_F(MonacoMapViewTest, TheTiltedMapDrawsNoOneWayArrowTooSmallToRead) {
    for (const auto& [width, height] : {std::pair{320, 240}, std::pair{640, 480}}) {
        SCOPED_TRACE(width);
        ProgramMapView program(root_->HostRoot(), width, height);
        MapView& view = program.View();
        view.SetCentreAndScale(7.4200, 43.7340, 100);
        view.SetRotation(150);
        view.Set3D(true);
        view.SetTilt(25);
        PaintWhole(view, program.timers, width, height);
        MapRenderer& renderer = view.Renderer();
        renderer.CollectLayers();
        renderer.PrepareObjects();
        int arrows = 0;
        for (int32_t i = 0; i < renderer.ArrowGroupCount(); ++i) {
            for (const Geometry* mark : renderer.ArrowGroup(i)) {
                if (mark == nullptr || mark->PointCount() < 3) continue;
                double twiceArea = 0.0;
                for (int32_t k = 0; k + 1 < mark->PointCount(); ++k) {
                    twiceArea += double(mark->X(k)) * mark->Y(k + 1) -
                                 double(mark->X(k + 1)) * mark->Y(k);
                }
                EXPECT_GE(std::abs(twiceArea) / 2, 5.0) << "an arrow at " << mark->X(0) << ","
                                                        << mark->Y(0);
                ++arrows;
            }
        }
        renderer.EndFrame();
        EXPECT_GE(arrows, 3);
    }
}

// A name is drawn whole or not at all: no placed name's box (its margin
// included) runs past the screen's edge, in views of the town's busy
// streets and while the map pans across them, at both screen sizes.
TEST_F(MonacoMapViewTest, NoNameRunsPastTheScreensEdge) {
    struct View {
        double lon, lat;
        int32_t scale;
    };
    const View views[] = {{7.4265, 43.7395, 100}, {7.4230, 43.7360, 100}, {7.4200, 43.7330, 160},
                          {7.4180, 43.7290, 60}, {7.4250, 43.7380, 40}};
    for (const auto& [width, height] : {std::pair{320, 240}, std::pair{640, 480}}) {
        ProgramMapView program(root_->HostRoot(), width, height);
        MapView& view = program.View();
        size_t names = 0;
        for (const View& v : views) {
            for (int step = 0; step < 4; ++step) {
                const double lon = v.lon + step * 0.0004;
                SCOPED_TRACE(testing::Message() << width << " at " << lon << " " << v.lat);
                view.SetCentreAndScale(lon, v.lat, v.scale);
                PaintWhole(view, program.timers, width, height);
                for (const auto& [text, label] : view.Renderer().Placer().Placed()) {
                    ++names;
                    for (int i = 0; i < 4; ++i) {
                        const LabelPoint& p = label.box[i];
                        // The renderer's screen has a row more than the
                        // view; the box's margin keeps the text inside.
                        EXPECT_TRUE(p.x >= 0 && p.x <= width && p.y >= 0 && p.y <= height + 1)
                            << text << " corner " << i << " at " << p.x << "," << p.y;
                    }
                }
            }
        }
        EXPECT_GE(names, 60u);
    }
}

// The blocks the view draws from, decoded as it decodes them: every point
// read back must lie where the compiler put it.
bool RectCovers(const Rect& outer, const Rect& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && inner.x1 <= outer.x1 &&
           inner.y1 <= outer.y1;
}

std::string RectText(const Rect& r) {
    return "{" + std::to_string(r.x0) + ", " + std::to_string(r.y0) + ", " + std::to_string(r.x1) +
           ", " + std::to_string(r.y1) + "}";
}

void UniteRect(Rect& into, const Rect& r) {
    if (into.IsEmpty()) {
        into = r;
    } else {
        into.Union(r);
    }
}

// The compiler writes each container's bounds from the points it was given,
// so the decoded objects must fill exactly that rectangle: a point read from
// the wrong bits or moved by the wrong origin shows as a hull that differs.
// Each group's stored bounds and kinds must cover its objects as well, since
// a query passes over a group on them alone.
TEST_F(MonacoMapViewTest, EveryBlockDecodesToObjectsThatFillTheirContainersBounds) {
    size_t containers = 0, objects = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_->HostRoot())) {
        if (entry.path().extension() != ".ldf") continue;
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        ObjectContainer c;
        ASSERT_EQ(c.OpenImage(file.data(), file.size()), 0);
        ++containers;
        Rect hull;
        for (uint32_t b = 1; b <= c.BlockCount(); ++b) {
            const int size = c.GetBlockSize(b);
            ASSERT_GT(size, 0) << "block " << b;
            std::vector<uint8_t> block(static_cast<size_t>(size));
            ASSERT_EQ(c.DecodeBlock(b, block.data(), block.size()), 0) << "block " << b;
            const ObjectBlockView view(block.data(), c.GroupSize());
            for (uint32_t j = 0; j < view.ObjectCount(); ++j) {
                const uint8_t* object = view.Object(j);
                const GroupEntry group = view.Group(j / c.GroupSize());
                EXPECT_NE(group.typeMask >> ObjectTypeOf(object) & 1u, 0u) << "block " << b;
                const Rect bounds = GeometryBounds(ObjectGeometryRecord(object));
                if (bounds.IsEmpty()) continue;
                ++objects;
                EXPECT_TRUE(RectCovers(group.bounds, bounds)) << "block " << b << " object " << j;
                UniteRect(hull, bounds);
            }
        }
        EXPECT_EQ(RectText(hull), RectText(c.Bounds()));
    }
    EXPECT_GT(containers, 3u);
    EXPECT_GT(objects, 10000u);
}

// The map's anti-aliased drawer, which also works out the spans of every
// area it is given two ways: by its own per-row crossings and by the
// crossing lists of the plain drawer, which fill areas as they always have.
class AreaCheckingDrawer : public DrawerAA {
public:
    void AttachSurface(RasterTarget* target) override {
        DrawerAA::AttachSurface(target);
        lists_.AttachSurface(target);
        rows_.Resize(target != nullptr ? target->height : 0, target != nullptr ? target->width : 0);
    }
    bool FillPolygon(const PointListSet& set, const FillStyle& style, int32_t patternLength,
                     const int32_t* pattern) override {
        if (CanDraw() && set.count > 0) {
            std::vector<PointList> clipped(static_cast<size_t>(set.count));
            const int32_t kept = ClipRingsToBounds(Bounds(), set, clipped.data());
            std::vector<std::array<int32_t, 3>> byLists, byRows;
            lists_.InsertRingCrossings(clipped.data(), kept);
            lists_.TakeCrossingSpans(
                [&](int32_t r, int32_t a, int32_t b) { byLists.push_back({r, a, b}); });
            rows_.Gather(clipped.data(), kept);
            rows_.TakeSpans([&](int32_t r, int32_t a, int32_t b) { byRows.push_back({r, a, b}); });
            ++areas;
            spans += static_cast<int64_t>(byRows.size());
            if (byRows != byLists) ++differing;
        }
        return DrawerAA::FillPolygon(set, style, patternLength, pattern);
    }

    int32_t areas = 0, differing = 0;
    int64_t spans = 0;

private:
    ScanRasterizer lists_;
    CrossingRows rows_;
};

// The first frame of the Monaco map: every area (sea, parks, buildings)
// is filled over the spans it has always had, and the picture is the one
// the program's own canvas draws.
TEST_F(MonacoMapViewTest, TheFirstFrameFillsEveryAreaOverTheSpansItAlwaysHad) {
    auto* checking = new AreaCheckingDrawer;
    Canvas canvas(Canvas::Drawers{std::make_unique<Drawer2D>(), std::make_unique<Drawer2DDepth>(),
                                  std::unique_ptr<Drawer>(checking),
                                  std::make_unique<DrawerAADepth>()});
    MapSetRenderOptions options;
    options.root = root_->HostRoot();
    std::string error;
    MapSetFrame checked(&canvas);
    ASSERT_TRUE(checked.Open(options, error)) << error;
    checked.Draw();
    MapSetFrame plain;
    ASSERT_TRUE(plain.Open(options, error)) << error;
    plain.Draw();

    EXPECT_GT(checking->areas, 1000);
    EXPECT_GT(checking->spans, 10000);
    EXPECT_EQ(checking->differing, 0);
    const Surface& a = checked.Picture();
    const Surface& b = plain.Picture();
    ASSERT_EQ(a.width, 640);
    ASSERT_EQ(a.height, 480);
    ASSERT_EQ(b.width, a.width);
    ASSERT_EQ(b.height, a.height);
    const int64_t n = int64_t{a.width} * a.height;
    EXPECT_TRUE(std::equal(a.Pixels(), a.Pixels() + n, b.Pixels()));
}

}  // namespace
