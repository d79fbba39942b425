// The crossing-list fill against Cairo's aliased even-odd fill of the same
// seeded polygons: wherever both pictures are uniform over a pixel's 3 x 3
// neighbourhood (away from every edge) the two must show the same polygon.
#include <cairo.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/Drawer2D.h"
#include "graphics/FillStyle.h"
#include "graphics/PointList.h"
#include "graphics/RasterCanvas.h"
#include "graphics/ScratchArena.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

struct Polygon {
    // Pairs of x and y; the first pair is repeated at the end, so n corners take 2 * (n + 1)
    // numbers.
    std::vector<int32_t> ring;  // closed
    uint32_t colour;            // 0xFFBBGGRR
};

// Random polygons of 3 to 9 corners, some self-intersecting, some reaching
// past the border.
std::vector<Polygon> SeededPolygons(int count) {
    std::mt19937 rng(20261212);
    std::uniform_int_distribution<int32_t> centreX(-40, kWidth + 40), centreY(-40, kHeight + 40);
    // Corners lie up to 90 from a centre that may itself be 40 outside, so x runs from -130 to 770
    // and both fills have to clip.
    std::uniform_int_distribution<int32_t> corners(3, 9), reach(-90, 90), channel(16, 255);
    std::vector<Polygon> polygons;
    for (int i = 0; i < count; ++i) {
        Polygon p;
        const int32_t cx = centreX(rng), cy = centreY(rng);
        const int32_t n = corners(rng);
        for (int32_t k = 0; k < n; ++k) {
            p.ring.push_back(cx + reach(rng));
            p.ring.push_back(cy + reach(rng));
        }
        p.ring.push_back(p.ring[0]);
        p.ring.push_back(p.ring[1]);
        // Channels start at 16 and alpha is 0xFF, so no polygon can be mistaken for the 0 of an
        // unpainted pixel.
        p.colour = 0xFF000000u | (channel(rng) << 16) | (channel(rng) << 8) | channel(rng);
        polygons.push_back(std::move(p));
    }
    return polygons;
}

std::vector<uint32_t> DrawWithDrawer2D(const std::vector<Polygon>& polygons) {
    RasterCanvas canvas(kWidth, kHeight);
    Drawer2D drawer;
    drawer.AttachSurface(&canvas.target);
    for (const Polygon& p : polygons) {
        // The list points into p.ring, so the ring must stay alive during the fill. The count
        // includes the closing point: 4 for a triangle.
        PointList ring{static_cast<int32_t>(p.ring.size() / 2),
                       const_cast<int32_t*>(p.ring.data())};
        PointList* one[1] = {&ring};
        FillStyle style;
        style.fillColour = p.colour;
        // Border and interior share one colour, so the border cannot show up as a difference of
        // its own.
        style.border.colour = p.colour;
        drawer.FillPolygon(PointListSet{1, one}, style, 0, nullptr);
        ResetScratchPools();
    }
    return canvas.pixels;
}

// Cairo's pixel (x, y) covers [x, x + 1) x [y, y + 1); ours is centred on
// (x, y), so every corner moves by half a pixel.
std::vector<uint32_t> DrawWithCairo(const std::vector<Polygon>& polygons) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    // Clears to 0. The SOURCE operator stays set afterwards, so a later polygon replaces what lies
    // below it.
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    for (const Polygon& p : polygons) {
        cairo_set_source_rgb(cr, (p.colour & 0xFF) / 255.0, ((p.colour >> 8) & 0xFF) / 255.0,
                             ((p.colour >> 16) & 0xFF) / 255.0);
        // Without a current point the first cairo_line_to acts as a move, and cairo_fill clears
        // the path, so the next polygon starts afresh.
        for (size_t k = 0; k + 1 < p.ring.size(); k += 2) {
            cairo_line_to(cr, p.ring[k] + 0.5, p.ring[k + 1] + 0.5);
        }
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // Pending drawing has to reach memory before the pixels are read directly.
    cairo_surface_flush(surface);
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < kHeight; ++y) {
        // The stride is in bytes and may exceed 4 * kWidth, so rows are found through the byte
        // pointer.
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t argb = row[x];  // 0xAARRGGBB
            // Swaps red and blue to match Polygon::colour: 0xFF102030 becomes 0xFF302010.
            pixels[y * kWidth + x] =
                (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFF) | ((argb & 0xFF) << 16);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return pixels;
}

// Reads all eight neighbours without a bounds check, so x and y must stay at least 1 away from the
// picture's border.
bool Uniform(const std::vector<uint32_t>& p, int32_t x, int32_t y) {
    const uint32_t c = p[y * kWidth + x];
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if (p[(y + dy) * kWidth + x + dx] != c) return false;
        }
    }
    return true;
}

TEST(CairoAgreementTest, FilledInteriorsMatchCairoAwayFromEdges) {
    const auto polygons = SeededPolygons(150);
    const auto ours = DrawWithDrawer2D(polygons);
    const auto cairo = DrawWithCairo(polygons);
    int compared = 0, covered = 0, differing = 0;
    for (int32_t y = 1; y + 1 < kHeight; ++y) {
        for (int32_t x = 1; x + 1 < kWidth; ++x) {
            if (!Uniform(ours, x, y) || !Uniform(cairo, x, y)) continue;
            ++compared;
            const uint32_t c = cairo[y * kWidth + x];
            if (c != 0) ++covered;
            if (ours[y * kWidth + x] != c) {
                // Reports the first five positions only; the count goes on for the check below.
                if (++differing <= 5) ADD_FAILURE() << "differs at " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(differing, 0);
    // The check compares most of the picture, and much of it is filled.
    EXPECT_GT(compared, kWidth * kHeight / 3);
    // A fifth of 640 x 480 is 61440 pixels. Without this floor two empty pictures would agree and
    // pass.
    EXPECT_GT(covered, kWidth * kHeight / 5);
}

}  // namespace
