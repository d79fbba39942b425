#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

// Integer rectangle in a source's map units (or pixels), held as two corners.
// Normalised rectangles have x0 <= x1 and y0 <= y1; {0, 0, -1, -1} is the usual
// "nothing yet" value, which IsEmpty() recognises. The layout (four int32 in this
// order) is also the on-disk layout of bounds in the map containers.
struct Rect {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = -1;
    int32_t y1 = -1;

    // Swaps the coordinates of each axis whose far value is below its near one.
    void Normalize() {
        if (x1 < x0) std::swap(x0, x1);
        if (y1 < y0) std::swap(y0, y1);
    }

    // This rectangle becomes the component-wise hull of itself and other. Both
    // must be normalised and non-empty for the result to be meaningful.
    void Union(const Rect& other) {
        x0 = std::min(x0, other.x0);
        y0 = std::min(y0, other.y0);
        x1 = std::max(x1, other.x1);
        y1 = std::max(y1, other.y1);
    }

    // True unless one rectangle lies wholly beyond the other on an axis; shared
    // edges and corners count as meeting.
    bool Intersects(const Rect& other) const {
        return !(x1 < other.x0 || other.x1 < x0 || y1 < other.y0 || other.y1 < y0);
    }

    // Grows the rectangle just enough to contain the point.
    void Extend(int32_t x, int32_t y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }

    bool IsEmpty() const { return x0 > x1 || y0 > y1; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// Whether an integer point lies in the rectangle, edges included.
inline bool RectContains(const Rect& r, int32_t x, int32_t y) {
    return r.x0 <= x && x <= r.x1 && r.y0 <= y && y <= r.y1;
}

// Rectangle of doubles {x0, y0, x1, y1}, used for bounds in degrees.
struct RectD {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    friend bool operator==(const RectD&, const RectD&) = default;
};

// Whether the point lies in the double rectangle, edges included.
inline bool RectContainsD(const RectD& r, double x, double y) {
    return r.x0 <= x && x <= r.x1 && r.y0 <= y && y <= r.y1;
}

// Orders each axis of a double rectangle so that x0 <= x1 and y0 <= y1.
inline void NormalizeRectD(RectD& r) {
    if (r.x0 > r.x1) std::swap(r.x0, r.x1);
    if (r.y0 > r.y1) std::swap(r.y0, r.y1);
}
