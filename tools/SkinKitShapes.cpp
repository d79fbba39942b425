/*
 * Fills a polygon by testing pixel centres against its edges, and builds star outlines in the form
 * that fill takes.
 */
#include "tools/SkinKitShapes.h"

#include <algorithm>
#include <cmath>

void FillPolygon(std::vector<uint32_t>& pixels, int32_t width, int32_t height,
                 const ShapeCorners& corners, uint32_t pixel) {
    if (corners.size() < 3) return;
    for (int32_t y = 0; y < height; ++y) {
        const double py = y + 0.5;
        for (int32_t x = 0; x < width; ++x) {
            const double px = x + 0.5;
            bool inside = false;
            for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
                const auto [xi, yi] = corners[i];
                const auto [xj, yj] = corners[j];
                // The same strict > on both ends counts a corner shared by two edges once and
                // skips level edges, so yi - yj is never 0 here.
                if ((yi > py) != (yj > py) && px < xj + (xi - xj) * (py - yj) / (yi - yj))
                    inside = !inside;
            }
            if (inside) pixels[static_cast<size_t>(y) * width + x] = pixel;
        }
    }
}

ShapeCorners StarCorners(double cx, double cy, double outer, double inner) {
    constexpr double kPi = 3.14159265358979;
    ShapeCorners star;
    for (int k = 0; k < 10; ++k) {
        // Starts straight up, as y runs down, and steps 36 degrees; even k gives a point, odd k a
        // notch.
        const double angle = -kPi / 2 + k * kPi / 5;
        const double r = k % 2 ? inner : outer;
        star.emplace_back(cx + r * std::cos(angle), cy + r * std::sin(angle));
    }
    return star;
}
