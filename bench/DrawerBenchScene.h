// The seeded 640x480 scene shared by the drawer benchmarks: 2,000
// polylines of widths 1 to 8 and 500 polygons, some reaching past the
// border, and the helpers that trace it for Cairo.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <random>
#include <vector>

#include "graphics/PointList.h"
#include "graphics/RasterTarget.h"

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// A 640x480 picture of 32-bit pixels with one of our drawers attached.
template <class DrawerT>
struct OurTarget {
    // The target points into this object's pixels and the drawer is handed this object's target,
    // so use it where it was built rather than copying it. The stride is in bytes: 640 * 4 = 2560.
    OurTarget() : pixels(static_cast<size_t>(kWidth) * kHeight) {
        target.width = kWidth;
        target.height = kHeight;
        target.stride = kWidth * 4;
        target.bitsPerPixel = 32;
        target.pixels = pixels.data();
        drawer.AttachSurface(&target);
    }
    uint32_t At(int32_t x, int32_t y) const { return pixels[y * kWidth + x] & 0xFFFFFF; }
    std::vector<uint32_t> pixels;
    RasterTarget target;
    DrawerT drawer;
};

// Points are stored flat as x, y pairs: point k is at 2k and 2k + 1.
struct Shape {
    std::vector<int32_t> points;
    int32_t width;    // polylines only
    uint32_t colour;  // 0xFFBBGGRR
};

struct Scene {
    std::vector<Shape> polylines;
    std::vector<Shape> polygons;  // closed rings
};

// Built once, on the first call, and shared after that. The fixed seed repeats the same scene in
// every run, but adding, removing or reordering a random draw changes all shapes after it.
inline const Scene& TheScene() {
    static const Scene scene = [] {
        Scene s;
        std::mt19937 rng(27);
        std::uniform_int_distribution<int32_t> x(-20, kWidth + 20), y(-20, kHeight + 20);
        std::uniform_int_distribution<int32_t> step(-70, 70), reach(-45, 45);
        std::uniform_int_distribution<int32_t> points(2, 6), corners(3, 9), width(1, 8);
        std::uniform_int_distribution<uint32_t> channel(16, 255);
        // No channel is below 16, so a shape never has the black of the background.
        auto colour = [&] {
            return 0xFF000000u | (channel(rng) << 16) | (channel(rng) << 8) | channel(rng);
        };
        for (int i = 0; i < 2000; ++i) {
            // Braced initialisers run left to right, which fixes the order of these draws: x, y,
            // width, colour.
            Shape line{{x(rng), y(rng)}, width(rng), colour()};
            for (int32_t k = 1, n = points(rng); k < n; ++k) {
                // Before step k the list holds 2k values, so 2k - 2 is the previous x; after this
                // push 2k - 1 is still the previous y. For k = 1 these are indices 0 and 1.
                line.points.push_back(line.points[2 * k - 2] + step(rng));
                line.points.push_back(line.points[2 * k - 1] + step(rng));
            }
            s.polylines.push_back(std::move(line));
        }
        for (int i = 0; i < 500; ++i) {
            Shape ring{{}, 0, colour()};
            const int32_t cx = x(rng), cy = y(rng);
            for (int32_t k = 0, n = corners(rng); k < n; ++k) {
                // Corners scatter up to 45 pixels either side of the centre in no angular order,
                // so a ring may cross itself and its picture depends on the fill rule.
                ring.points.push_back(cx + reach(rng));
                ring.points.push_back(cy + reach(rng));
            }
            // The first corner is repeated to close the ring: 3 corners become 4 points, or 8
            // values.
            ring.points.push_back(ring.points[0]);
            ring.points.push_back(ring.points[1]);
            s.polygons.push_back(std::move(ring));
        }
        return s;
    }();
    return scene;
}

// The list gets a pointer to the shape's own numbers, so the shape must outlive it. The scene is
// shared and const, so nothing may write through that pointer.
inline PointList ListOf(const Shape& shape) {
    return PointList{static_cast<int32_t>(shape.points.size() / 2),
                     const_cast<int32_t*>(shape.points.data())};
}

// Red is the low byte: 0xFF0000FF gives (1, 0, 0). The top byte is ignored.
inline void SetSource(cairo_t* cr, uint32_t colour) {
    cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                         ((colour >> 16) & 0xFF) / 255.0);
}

// Cairo's pixel (x, y) covers [x, x + 1): our coordinates are pixel centres.
inline void Trace(cairo_t* cr, const Shape& shape) {
    // Without a current point cairo_line_to acts as a move, so the first point starts the path.
    // This relies on the previous fill or stroke having cleared its path.
    for (size_t k = 0; k + 1 < shape.points.size(); k += 2) {
        cairo_line_to(cr, shape.points[k] + 0.5, shape.points[k + 1] + 0.5);
    }
}

// The scene drawn by Cairo over black: polygons, then (with `lines`) the
// polylines.
inline void DrawCairo(cairo_t* cr, const Scene& scene, bool lines) {
    // SOURCE replaces whatever an earlier frame left; OVER then blends antialiased edges with what
    // is already drawn.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    for (const Shape& p : scene.polygons) {
        SetSource(cr, p.colour);
        Trace(cr, p);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    if (lines) {
        for (const Shape& l : scene.polylines) {
            SetSource(cr, l.colour);
            cairo_set_line_width(cr, l.width);
            Trace(cr, l);
            cairo_stroke(cr);
        }
    }
    // Completes pending drawing before the pixels are read directly from the surface's memory.
    cairo_surface_flush(cairo_get_target(cr));
}

// A 640x480 Cairo surface with the scene's fill rule and line joins.
struct CairoTarget {
    explicit CairoTarget(cairo_antialias_t antialias) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
        cr = cairo_create(surface);
        cairo_set_antialias(cr, antialias);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    }
    // The object owns both handles, and a copy would destroy them twice.
    CairoTarget(const CairoTarget&) = delete;
    CairoTarget& operator=(const CairoTarget&) = delete;
    ~CairoTarget() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Pixel (x, y) as 0x00BBGGRR (RGB24 is native-endian 0x00RRGGBB).
    uint32_t At(int32_t x, int32_t y) const {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // The stride counts bytes, so the row is found before the cast to 32-bit pixels.
        const uint32_t rgb = reinterpret_cast<const uint32_t*>(
            data + y * cairo_image_surface_get_stride(surface))[x];
        // Red and blue change places to match OurTarget::At: 0x112233 becomes 0x332211.
        return (rgb & 0x00FF00) | ((rgb >> 16) & 0xFF) | ((rgb & 0xFF) << 16);
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};

