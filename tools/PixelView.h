// A view for label tests, benchmarks and scenes: map units are screen
// pixels shifted by (dx, dy), on a screen of the given size at scale 100.
#pragma once

#include <cstdint>

#include "maprender/ViewTransform.h"

class PixelView : public ViewTransform {
public:
    explicit PixelView(int32_t width = 320, int32_t height = 240) {
        SetScreenSize(width, height);
        SetScale(100);
    }
    void WorldToScreen(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const override {
        sx = x + dx;
        sy = y + dy;
    }
    bool ScreenToWorld(int32_t sx, int32_t sy, int32_t& x, int32_t& y) const override {
        x = sx - dx;
        y = sy - dy;
        return true;
    }
    bool ScreenToWorld2(int32_t sx, int32_t sy, int32_t& x, int32_t& y) const override {
        return ScreenToWorld(sx, sy, x, y);
    }
    bool Update() override { return true; }

    int32_t dx = 0, dy = 0;
};
