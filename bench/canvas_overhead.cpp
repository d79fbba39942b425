// The canvas's cost over its drawer: the same seeded 640x480 page of 2,000
// styled polylines (widths 1 to 8) and 500 closed polygons drawn through
// Canvas::DrawGeometry with the plain drawer, and by the same Drawer2D calls
// made directly on point lists prepared beforehand. The two pictures are
// first checked to be identical; the ratio (canvas time over direct time) is
// printed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "FrameTimer.h"
#include "graphics/Canvas.h"
#include "graphics/Drawer2D.h"
#include "graphics/FillStyle.h"
#include "graphics/Pen.h"
#include "graphics/PointList.h"
#include "graphics/RasterTarget.h"
#include "graphics/ScratchArena.h"
#include "graphics/Surface.h"
#include "mapdata/Geometry.h"
#include "mapdata/GeometryStyle.h"

namespace {

// Both pages are 640 by 480, and the comparison in PagesAgree relies on that: it reads the canvas
// surface with the byte count of the direct buffer.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr uint32_t kPaper = 0xFFE8E8E8;

// The geometry is held through its base type because an item is either a polyline or a polygon;
// the unique_ptr makes items move-only.
struct Item {
    std::unique_ptr<PolylineGeometry> geometry;
    GeometryStyle style;
};

// Seeded lines and polygons, some reaching past the border.
const std::vector<Item>& ThePage() {
    // Built on the first call and kept until the program ends. The fixed seed gives both sides the
    // same items, and adding, dropping or reordering a draw from rng changes everything that
    // follows it.
    static const std::vector<Item> page = [] {
        std::mt19937 rng(33);
        std::uniform_int_distribution<int32_t> x(-40, kWidth + 40), y(-40, kHeight + 40);
        std::uniform_int_distribution<int32_t> step(-60, 60), width(1, 8), points(2, 12);
        std::uniform_int_distribution<uint32_t> colour(0, 0xFFFFFF);
        std::vector<Item> items;
        for (int i = 0; i < 2500; ++i) {
            // Every fifth item is a polygon: i = 4, 9, 14 and so on, 500 of the 2,500.
            const bool polygon = i % 5 == 4;
            Item item;
            item.geometry = polygon ? std::make_unique<PolygonGeometry>()
                                    : std::make_unique<PolylineGeometry>();
            int32_t px = x(rng), py = y(rng);
            // A polyline gets 2 to 12 points. The extra one gives a polygon 3 to 13 corners, so it
            // is never a mere segment.
            const int32_t n = points(rng) + (polygon ? 1 : 0);
            for (int32_t k = 0; k < n; ++k) {
                item.geometry->AppendPoint(px, py);
                px += step(rng);
                py += step(rng);
            }
            // Repeats the first point to close the ring, so a polygon of 3 corners stores 4
            // points.
            if (polygon) item.geometry->AppendPoint(item.geometry->X(0), item.geometry->Y(0));
            item.style.line.penWidth = width(rng);
            item.style.line.colour = static_cast<int32_t>(0xFF000000u | colour(rng));
            item.style.line.outlineColour = static_cast<int32_t>(0xFF000000u | colour(rng));
            item.style.regionColour = static_cast<int32_t>(0xFF000000u | colour(rng));
            item.style.border.colour = static_cast<int32_t>(0xFF000000u | colour(rng));
            items.push_back(std::move(item));
        }
        return items;
    }();
    return page;
}

// The canvas is given the surface's address, so the surface is declared first and destroyed last.
struct CanvasPage {
    CanvasPage() : surface(kWidth, kHeight) { canvas.SetTarget(&surface); }
    void Draw() {
        canvas.Clear(kPaper);
        for (const Item& item : ThePage()) {
            canvas.DrawGeometry(*item.geometry, item.style, 0, 0, nullptr);
        }
    }
    Surface surface;
    Canvas canvas;
};

// The drawer's own records, built once.
struct DirectPage {
    DirectPage() : pixels(static_cast<size_t>(kWidth) * kHeight) {
        target.width = kWidth;
        target.height = kHeight;
        // The stride is in bytes: 640 pixels of 4 bytes make 2,560 a row.
        target.stride = kWidth * 4;
        target.bitsPerPixel = 32;
        target.pixels = pixels.data();
        drawer.AttachSurface(&target);
        for (const Item& item : ThePage()) {
            Record r;
            r.polygon = item.geometry->Kind() == kGeometryPolygon;
            const Geometry& g = *item.geometry;
            r.points.assign(g.Begin(), g.End());
            r.list.count = item.geometry->PointCount();
            r.pen = MakePen(item.style.line, 0);
            r.fill = MakeFillStyle(item.style, 0);
            records.push_back(std::move(r));
        }
        // A second pass, because push_back may reallocate and move the records: a pointer to
        // r.list taken in the first loop would then be left pointing at the old place.
        for (Record& r : records) {
            r.list.points = r.points.data();
            r.one[0] = &r.list;
        }
    }
    void Draw() {
        drawer.Clear(kPaper);
        for (const Record& r : records) {
            if (r.polygon) {
                drawer.FillPolygon(PointListSet{1, const_cast<PointList**>(r.one)}, r.fill, 0,
                                   nullptr);
            } else {
                drawer.DrawPolyline(r.list, r.pen, 0, nullptr);
            }
        }
        // Runs after the page's last drawing call, and as part of Draw it belongs to the work
        // handed to TimeFrames.
        ResetScratchPools();
    }
    // Once wired, a record points into itself: one[0] to list, and list to the numbers in points.
    // Copying or moving it after that leaves one[0] aimed at the source record.
    struct Record {
        bool polygon = false;
        std::vector<int32_t> points;
        PointList list;
        PointList* one[1] = {nullptr};
        Pen pen;
        FillStyle fill;
    };
    std::vector<uint32_t> pixels;
    RasterTarget target;
    Drawer2D drawer;
    std::vector<Record> records;
};

// Draws one frame on each side and compares all 1,228,800 bytes, so a single differing channel of
// one pixel fails the check.
bool PagesAgree() {
    CanvasPage canvas;
    DirectPage direct;
    canvas.Draw();
    direct.Draw();
    return std::memcmp(canvas.surface.Pixels(), direct.pixels.data(), direct.pixels.size() * 4) ==
           0;
}

// The comparison runs once, and both benchmarks share its answer.
bool Agree() {
    static const bool agree = PagesAgree();
    return agree;
}

// Each stays 0 when its benchmark is filtered out; main prints the ratio only when both are above
// 0.
double canvasNs = 0;
double directNs = 0;

void BM_Canvas(benchmark::State& state) {
    CanvasPage page;
    // Agree() is an argument, so the shared items are built and the pictures compared before
    // TimeFrames starts.
    canvasNs =
        TimeFrames(state, Agree(), "canvas and direct pictures differ", [&] { page.Draw(); });
}

void BM_DirectDrawer2D(benchmark::State& state) {
    DirectPage page;
    directNs =
        TimeFrames(state, Agree(), "canvas and direct pictures differ", [&] { page.Draw(); });
}

}  // namespace

BENCHMARK(BM_Canvas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectDrawer2D)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // For example, 6,300,000 against 6,000,000 prints 6.300 ms, 6.000 ms and a ratio of 1.050.
    if (canvasNs > 0 && directNs > 0) {
        std::printf("canvas %.3f ms, direct Drawer2D %.3f ms per page: canvas / direct = %.3f\n",
                    canvasNs / 1e6, directNs / 1e6, canvasNs / directNs);
    }
    benchmark::Shutdown();
    return 0;
}
