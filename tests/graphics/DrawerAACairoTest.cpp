// DrawerAA against Cairo with anti-aliasing on, shape by shape, white on
// black, so that the red channel of either picture is the pixel's coverage:
// pixels at least 2 px inside a shape must be identical, the summed
// coverage must agree, and edge pixels must be close on average.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "graphics/DrawerAA.h"
#include "graphics/FillStyle.h"
#include "graphics/LineShapeBuilder.h"
#include "graphics/Pen.h"
#include "graphics/PointList.h"
#include "graphics/RasterCanvas.h"
#include "graphics/ScratchArena.h"

namespace {

constexpr int32_t kSize = 120;
constexpr double kPi = 3.14159265358979;

struct Shape {
    std::string name;
    std::vector<std::vector<double>> rings;  // closed rings, or one open polyline
    double lineWidth = 0;                    // 0: a filled shape
    // Our coverage over Cairo's where the drawer's own rules make it
    // differ (1 when 0): every filled shape gets a one-pixel border centred
    // on its edges, which adds about half a pixel along the perimeter; a
    // one-pixel line covers one pixel per step of its major axis.
    double expectedRatio = 0;
};

std::vector<int32_t> Rounded(const std::vector<double>& v) {
    std::vector<int32_t> out;
    for (double d : v) out.push_back(static_cast<int32_t>(std::lround(d)));
    return out;
}

// Area and perimeter of closed rings, even-odd (the first ring holds the
// others).
void Measure(const std::vector<std::vector<double>>& rings, double& area, double& perimeter) {
    area = 0;
    perimeter = 0;
    for (size_t i = 0; i < rings.size(); ++i) {
        const std::vector<int32_t> r = Rounded(rings[i]);
        double twice = 0;
        for (size_t k = 0; k + 3 < r.size(); k += 2) {
            twice += double(r[k]) * r[k + 3] - double(r[k + 2]) * r[k + 1];
            perimeter += std::hypot(r[k + 2] - r[k], r[k + 3] - r[k + 1]);
        }
        area += (i == 0 ? 1 : -1) * std::abs(twice) / 2;
    }
}

// What the border adds to a filled area.
double BorderedRatio(const std::vector<std::vector<double>>& rings, double cairoArea) {
    double area = 0, perimeter = 0;
    Measure(rings, area, perimeter);
    return (area + perimeter / 2) / (cairoArea > 0 ? cairoArea : area);
}

std::vector<double> RegularRing(double cx, double cy, double r, int n, double turn) {
    std::vector<double> ring;
    for (int k = 0; k <= n; ++k) {
        const double a = turn + 2 * kPi * (k % n) / n;
        ring.push_back(cx + r * std::cos(a));
        ring.push_back(cy + r * std::sin(a));
    }
    return ring;
}

// Coverage 0..255 per pixel (red channel).
std::vector<int32_t> DrawOurs(const Shape& s) {
    RasterCanvas canvas(kSize, kSize, 0xFF000000);
    DrawerAA drawer;
    drawer.AttachSurface(&canvas.target);
    std::vector<std::vector<int32_t>> coords;
    for (const auto& r : s.rings) coords.push_back(Rounded(r));
    std::vector<PointList> lists;
    for (auto& c : coords) lists.push_back({static_cast<int32_t>(c.size() / 2), c.data()});
    std::vector<PointList*> pointers;
    for (auto& l : lists) pointers.push_back(&l);
    if (s.lineWidth == 0) {
        FillStyle style;
        style.fillColour = style.border.colour = 0xFFFFFFFF;
        drawer.FillPolygon(PointListSet{static_cast<int32_t>(pointers.size()), pointers.data()},
                           style, 0, nullptr);
    } else {
        Pen pen;
        pen.colour = pen.outlineColour = 0xFFFFFFFF;
        pen.width = static_cast<int32_t>(s.lineWidth);
        drawer.DrawPolyline(lists[0], pen, 0, nullptr);
    }
    ResetScratchPools();
    std::vector<int32_t> cover;
    for (uint32_t p : canvas.pixels) cover.push_back(static_cast<int32_t>(p & 0xFF));
    return cover;
}

// Cairo's pixel (x, y) covers [x, x + 1): ours is centred on (x, y), so
// every point moves by half a pixel. ARGB32 is premultiplied and native
// endian; over opaque black with opaque white the red byte is the coverage.
std::vector<int32_t> DrawCairo(const Shape& s) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (const auto& ring : s.rings) {
        const std::vector<int32_t> r = Rounded(ring);
        cairo_move_to(cr, r[0] + 0.5, r[1] + 0.5);
        for (size_t k = 2; k + 1 < r.size(); k += 2) cairo_line_to(cr, r[k] + 0.5, r[k + 1] + 0.5);
        if (s.lineWidth == 0) cairo_close_path(cr);
    }
    if (s.lineWidth == 0) {
        cairo_fill(cr);
    } else {
        cairo_set_line_width(cr, s.lineWidth);
        cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
    std::vector<int32_t> cover;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < kSize; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int32_t x = 0; x < kSize; ++x)
            cover.push_back(static_cast<int32_t>((row[x] >> 16) & 0xFF));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return cover;
}

bool Inside(const std::vector<int32_t>& c, int32_t x, int32_t y) {
    for (int32_t dy = -2; dy <= 2; ++dy) {
        for (int32_t dx = -2; dx <= 2; ++dx) {
            const int32_t xx = x + dx, yy = y + dy;
            if (xx < 0 || yy < 0 || xx >= kSize || yy >= kSize || c[yy * kSize + xx] != 255) {
                return false;
            }
        }
    }
    return true;
}

TEST(DrawerAACairoTest, CoverageAgreesWithCairoShapeByShape) {
    const double c30 = std::cos(30 * kPi / 180), s30 = std::sin(30 * kPi / 180);
    std::vector<Shape> shapes;
    shapes.push_back({"rotated square with a hole",
                      {RegularRing(60, 60, 45, 4, 0.3), RegularRing(60, 60, 18, 4, 0.3)}});
    shapes.push_back({"64-gon", {RegularRing(60, 60, 50, 64, 0.0)}});
    shapes.push_back({"thin triangle", {{10, 20, 110, 34, 12, 26, 10, 20}}});
    // Width 7 gives half-width 3, whose pointed outline reaches 2 px either
    // side of the centre line: its bordered area against Cairo's 7 x length.
    const int32_t x1 = static_cast<int32_t>(std::lround(15 + 90 * c30));
    const int32_t y1 = static_cast<int32_t>(std::lround(20 + 90 * s30));
    LineShapeBuilder builder;
    int32_t n = 0;
    const int32_t* outline = builder.SegmentOutline(15, 20, x1, y1, 3, &n);
    const std::vector<double> body(outline, outline + 2 * n);
    shapes.push_back({"width-7 polyline at 30 degrees",
                      {{15, 20, double(x1), double(y1)}},
                      7,
                      BorderedRatio({body}, 7 * std::hypot(x1 - 15, y1 - 20))});
    for (double deg : {17.0, 63.0}) {
        const double r = deg * kPi / 180;
        const double major = std::max(std::abs(std::cos(r)), std::abs(std::sin(r)));
        shapes.push_back({"1-px line at " + std::to_string(int(deg)) + " degrees",
                          {{10, 10, 10 + 100 * std::cos(r), 10 + 100 * std::sin(r)}},
                          1,
                          major});
    }
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const std::vector<int32_t> ours = DrawOurs(s), cairo = DrawCairo(s);
        int64_t sumOurs = 0, sumCairo = 0, edgeDiff = 0, edgePixels = 0;
        int32_t interior = 0, interiorDiffering = 0;
        for (int32_t y = 0; y < kSize; ++y) {
            for (int32_t x = 0; x < kSize; ++x) {
                const int32_t a = ours[y * kSize + x], b = cairo[y * kSize + x];
                sumOurs += a;
                sumCairo += b;
                if (Inside(cairo, x, y)) {
                    ++interior;
                    interiorDiffering += a != b;
                } else if (a != 0 || b != 0) {
                    ++edgePixels;
                    edgeDiff += std::abs(a - b);
                }
            }
        }
        EXPECT_EQ(interiorDiffering, 0) << "of " << interior << " interior pixels";
        const double ratio = double(sumOurs) / double(sumCairo);
        const double expected = s.expectedRatio != 0 ? s.expectedRatio : BorderedRatio(s.rings, 0);
        EXPECT_NEAR(ratio / expected, 1.0, 0.05) << "coverage ratio " << ratio;
        const double meanEdge = double(edgeDiff) / double(std::max<int64_t>(edgePixels, 1)) / 255;
        EXPECT_LT(meanEdge, 0.25) << "over " << edgePixels << " edge pixels";
        std::printf("%-32s coverage %.3f of Cairo's (%.3f expected), mean edge difference %.3f\n",
                    s.name.c_str(), ratio, expected, meanEdge);
    }
}

}  // namespace
