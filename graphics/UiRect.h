// Rectangles and points of the user interface: {x, y, width, height} in
// pixels, y growing downwards. (The map-data Rect holds two corners instead.)
#pragma once

#include <cstdint>

struct UiPoint {
    int32_t x = 0;
    int32_t y = 0;
};

struct UiRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    // Empty when the width or the height is 0 or negative.
    bool IsEmpty() const { return width <= 0 || height <= 0; }

    // All zeros when either is empty; else the overlap from the larger origin
    // to the smaller far edges, which may itself be empty (width or height
    // 0 or negative).
    static UiRect Intersect(const UiRect& a, const UiRect& b);
    // The other rectangle when one is empty; else the smallest rectangle
    // that holds both.
    static UiRect Union(const UiRect& a, const UiRect& b);
    // False for an empty rectangle; else whether the point lies on one of its
    // pixels (x <= px <= x + width - 1, likewise y).
    static bool Contains(const UiRect& r, const UiPoint& point);
    // Whether every pixel of inner lies in outer: true for an empty inner
    // (it has none), false for an empty outer around a non-empty one.
    static bool Encloses(const UiRect& outer, const UiRect& inner);
};
