// A whole frame of the map renderer at 640x480 on a town of 50 x 50 blocks
// made by the map-set writers (about 5,100 street pieces, 2,450 blocks, a
// lake, a river and 625 named shops, all in view), opened as the program
// opens it, with labels in the fonts of the program folder. Then the frame's
// primitives, taken by a canvas of recording drawers, are replayed through
// our anti-aliased drawer against Cairo (anti-aliasing on) drawing the same
// polylines and polygons in the same widths and colours. First checked: the
// frame is complete with at least 4,500 lines and 1,000 polygons, and the
// polygon interiors of the two replays agree. The ratios are printed last.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FrameTimer.h"
#include "bench/BenchDeviceRoot.h"
#include "bench/TownDevice.h"
#include "bench/DrawerBenchScene.h"
#include "graphics/Canvas.h"
#include "graphics/Drawer.h"
#include "graphics/DrawerAA.h"
#include "graphics/FillStyle.h"
#include "graphics/Pen.h"
#include "graphics/RasterTarget.h"
#include "graphics/ScratchArena.h"
#include "maprender/MapRenderer.h"
#include "tools/CompleteMapSet.h"
#include "tools/MapSetRendering.h"

namespace {

// Measures the map renderer in two ways: a whole frame drawn through MapSetFrame, and the lines
// and polygons of such a frame replayed by DrawerAA and by Cairo. Town writes the map data and
// draws one frame into RecordingDrawers, which leaves the primitives in its recorded scene;
// TheTown shares it between the benchmarks. Each benchmark gives TimeFrames a readiness flag, a
// message and the drawing to time, and keeps the result in a global. main prints from these
// globals after the run.
constexpr int32_t kBlocks = 50;
constexpr int32_t kScale = 4000;

// Records the lines and rings the canvas hands over, in the replay's form.
class RecordingDrawer : public Drawer {
public:
    explicit RecordingDrawer(Scene* scene) : scene_(scene) {}
    void AttachSurface(RasterTarget*) override {}
    void Clear(uint32_t) override {}
    // Strips and polylines end up in the same list, with the pen's own width; the separate widths
    // passed here are not recorded.
    void DrawLineStrip(const PointList& list, const LineWidths&, const Pen& pen) override {
        Line(list, pen);
    }
    void DrawPolyline(const PointList& list, const Pen& pen, int32_t, const int32_t*) override {
        Line(list, pen);
    }
    void DrawSegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Pen& pen) override {
        if (!pen.directionArrows)
            scene_->polylines.push_back({{x0, y0, x1, y1}, pen.width, Opaque(pen.colour)});
    }
    bool FillPolygon(const PointListSet& set, const FillStyle& style, int32_t,
                     const int32_t*) override {
        // Each ring of the set becomes a polygon of its own, so the replay fills rings one by one,
        // not as a set.
        for (int32_t i = 0; i < set.count; ++i) {
            const PointList& ring = *set.lists[i];
            Shape shape{{ring.points, ring.points + 2 * ring.count}, 0, Opaque(style.fillColour)};
            // Points are flat x, y pairs. Repeating the first pair closes the ring: a triangle is
            // stored as 8 numbers.
            shape.points.push_back(ring.points[0]);
            shape.points.push_back(ring.points[1]);
            scene_->polygons.push_back(std::move(shape));
        }
        return true;
    }
    void FillPolygonLessEqual(const PointListSet& set, const FillStyle& style) override {
        FillPolygon(set, style, 0, nullptr);
    }
    // Bitmaps, circles, rectangles and clears leave nothing in the scene, so the replays time
    // lines and polygons alone.
    void DrawBitmap(int32_t, int32_t, const ImageView*) override {}
    void FillCircle(int32_t, int32_t, int32_t, const FillStyle&) override {}
    void DrawCircle(int32_t, int32_t, int32_t, const uint32_t*) override {}
    void FillRect(int32_t, int32_t, int32_t, int32_t, const uint32_t*) override {}
    void DrawRect(int32_t, int32_t, int32_t, int32_t, const uint32_t*) override {}

private:
    // Forces the alpha byte to 0xFF and keeps the rest: 0x00336699 becomes 0xFF336699.
    static uint32_t Opaque(uint32_t colour) { return 0xFF000000u | colour; }
    void Line(const PointList& list, const Pen& pen) {
        // One-way arrows are decorations the replay leaves out.
        if (pen.directionArrows || list.count < 2) return;
        scene_->polylines.push_back(
            {{list.points, list.points + 2 * list.count}, pen.width, Opaque(pen.colour)});
    }
    // Not owned; the scene must outlive the drawer.
    Scene* scene_;
};

// All four drawers write to the same scene, so whichever one the canvas uses, the shapes of each
// kind are listed in the order of the calls.
Canvas::Drawers Recorders(Scene* scene) {
    return Canvas::Drawers{
        std::make_unique<RecordingDrawer>(scene), std::make_unique<RecordingDrawer>(scene),
        std::make_unique<RecordingDrawer>(scene), std::make_unique<RecordingDrawer>(scene)};
}

MapSetRenderOptions TownOptions(const std::string& root) {
    MapSetRenderOptions options;
    options.root = root;
    options.hasCentre = true;
    // Half of 50 steps of 0.005 degrees is 0.125, which puts the centre at 7.545 east and 43.855
    // north.
    options.lon = 7.42 + kBlocks * 0.005 / 2;
    options.lat = 43.73 + kBlocks * 0.005 / 2;
    options.scale = kScale;
    return options;
}

struct Town {
    BenchDeviceRoot root;
    // The members are initialised in the order of their declaration, and recordedWhole reads root,
    // written and recorded, so it has to stay last.
    bool written = WriteTownDevice(root.Host(), kBlocks);
    Scene recorded;
    bool recordedWhole = [this] {
        Canvas recorder(Recorders(&recorded));
        MapSetFrame frame(&recorder);
        std::string error;
        if (!written || !frame.Open(TownOptions(root.Host()), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        // One draw fills the scene. The canvas and the frame are local and go when the initialiser
        // returns; the recorded shapes stay.
        const int32_t answer = frame.Draw();
        std::printf("frame: answer %d, %zu lines and %zu polygons recorded\n", answer,
                    recorded.polylines.size(), recorded.polygons.size());
        return answer == 0 && recorded.polylines.size() >= 4500 && recorded.polygons.size() >= 1000;
    }();
};

Town& TheTown() {
    static Town town;
    return town;
}

// Draws all polygons and then all lines over them, so the order between the two kinds is not that
// of the recorded frame.
void ReplayOurs(DrawerAA& drawer, const Scene& scene) {
    drawer.Clear(0xFF000000);
    for (const Shape& p : scene.polygons) {
        PointList ring = ListOf(p);
        // A PointListSet refers to its rings through an array of pointers, here an array of one.
        PointList* one[1] = {&ring};
        FillStyle style;
        style.fillColour = p.colour;
        style.border.colour = p.colour;
        style.border.width = 1;
        drawer.FillPolygon(PointListSet{1, one}, style, 0, nullptr);
    }
    for (const Shape& l : scene.polylines) {
        Pen pen;
        pen.width = l.width;
        pen.colour = l.colour;
        pen.outlineColour = l.colour;
        drawer.DrawPolyline(ListOf(l), pen, 0, nullptr);
    }
    // Runs once per replay, after the last shape is drawn, and so counts in the timed frame.
    ResetScratchPools();
}

// Polygons alone: pixels inside uniform 5 x 5 areas of both pictures agree.
bool InteriorsAgree(const Scene& recorded) {
    // Holds only the polygons, so that no line crosses the interiors to be compared.
    Scene polygons;
    polygons.polygons = recorded.polygons;
    OurTarget<DrawerAA> ours;
    CairoTarget cairo(CAIRO_ANTIALIAS_DEFAULT);
    ReplayOurs(ours.drawer, polygons);
    DrawCairo(cairo.cr, polygons, false);
    // True if all 25 pixels around x, y have the centre's colour. It reads two pixels to each
    // side, which is why the loops below stay two pixels away from the page's edges.
    auto uniform = [](const auto& t, int32_t x, int32_t y) {
        for (int32_t dy = -2; dy <= 2; ++dy) {
            for (int32_t dx = -2; dx <= 2; ++dx) {
                if (t.At(x + dx, y + dy) != t.At(x, y)) return false;
            }
        }
        return true;
    };
    int compared = 0, differing = 0;
    for (int32_t y = 2; y + 2 < kHeight; ++y) {
        for (int32_t x = 2; x + 2 < kWidth; ++x) {
            // Two rasterisers may blend edge pixels differently, so a pixel counts only where both
            // pictures are uniform around it.
            if (!uniform(ours, x, y) || !uniform(cairo, x, y)) continue;
            ++compared;
            if (ours.At(x, y) != cairo.At(x, y)) ++differing;
        }
    }
    // More than a quarter of the page, 76800 of 640 * 480 pixels, must have been compared, so that
    // agreement cannot rest on a handful of pixels. After that a single differing pixel is enough
    // to fail.
    return compared > kWidth * kHeight / 4 && differing == 0;
}

// Zero means that no time was taken, for example when a filter left the benchmark out; main then
// prints no line for it.
double frameNs = 0, oursNs = 0, cairoNs = 0;

void BM_MapRendererFrame(benchmark::State& state) {
    Town& town = TheTown();
    MapSetFrame frame;
    std::string error;
    // The conditions run from left to right: the frame opens only if the recording succeeded, and
    // one complete draw must succeed before the timing, which leaves the opening and that first
    // draw out of the result.
    const bool ready =
        town.recordedWhole && frame.Open(TownOptions(town.root.Host()), error) && frame.Draw() == 0;
    frameNs = TimeFrames(state, ready, "the town's frame is not complete", [&] { frame.Draw(); });
}

void BM_ReplayOurs(benchmark::State& state) {
    Town& town = TheTown();
    OurTarget<DrawerAA> ours;
    // InteriorsAgree draws on targets of its own, so the one timed below is not touched by the
    // check.
    const bool agree = town.recordedWhole && InteriorsAgree(town.recorded);
    oursNs = TimeFrames(state, agree, "the replays' polygon interiors disagree",
                        [&] { ReplayOurs(ours.drawer, town.recorded); });
}

void BM_ReplayCairo(benchmark::State& state) {
    Town& town = TheTown();
    CairoTarget cairo(CAIRO_ANTIALIAS_DEFAULT);
    // Needs only the recording to be whole; the comparison of the two pictures is made in
    // BM_ReplayOurs.
    cairoNs = TimeFrames(state, town.recordedWhole, "the town's frame is not complete",
                         [&] { DrawCairo(cairo.cr, town.recorded, true); });
}

}  // namespace

BENCHMARK(BM_MapRendererFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayCairo)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the flags it knows; an argument left over ends the program with 1
    // before anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (frameNs > 0) std::printf("whole frame %.2f ms (aim: under 33 ms)\n", frameNs / 1e6);
    // The ratio needs both times. It is Cairo's time over ours, so 10 ms against 4 ms prints
    // 2.50x, and a value above 1 means that our drawer is faster.
    if (oursNs > 0 && cairoNs > 0) {
        std::printf("replay: ours %.2f ms, Cairo %.2f ms per frame: %.2fx Cairo's speed\n",
                    oursNs / 1e6, cairoNs / 1e6, cairoNs / oursNs);
    }
    benchmark::Shutdown();
    return 0;
}
