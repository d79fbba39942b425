// A small drawing target for the 3D rasteriser's pixel tests: colour and
// depth buffers attached to a rasteriser, pictures as text, screen
// vertices, and a texture whose texels name their own coordinates.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "graphics/ClipVertex.h"
#include "graphics/RasterTarget.h"
#include "graphics/Rasterizer3D.h"
#include "graphics/RenderState3D.h"

// A colour and a depth buffer of one size, attached to a rasteriser (in
// attach mode 1 with its id buffers when asked) with the depth cleared to
// 0xFFFFFFFF and the colour to 0.
struct Scene {
    Scene(int32_t w, int32_t h, int32_t attachMode = 0)
        : colour(static_cast<size_t>(w * h)), depth(colour.size()) {
        target.width = depthTarget.width = w;
        target.height = depthTarget.height = h;
        target.stride = depthTarget.stride = w * 4;
        target.pixels = colour.data();
        depthTarget.pixels = depth.data();
        EXPECT_TRUE(r.AttachTarget(&target, &depthTarget, attachMode));
        r.ClearDepth(0xFF);
        r.FillColour(0);
    }
    uint32_t At(int32_t x, int32_t y) const {
        return colour[static_cast<size_t>(y * target.width + x)];
    }
    uint32_t DepthAt(int32_t x, int32_t y) const {
        return depth[static_cast<size_t>(y * target.width + x)];
    }
    // One character per pixel: '.' empty, '#' any colour.
    std::string Picture() const {
        std::string s;
        for (int32_t y = 0; y < target.height; ++y) {
            for (int32_t x = 0; x < target.width; ++x) s += At(x, y) == 0 ? '.' : '#';
            s += '\n';
        }
        return s;
    }
    int32_t Count(uint32_t c) const {
        int32_t n = 0;
        for (uint32_t p : colour) n += p == c ? 1 : 0;
        return n;
    }

    std::vector<uint32_t> colour;
    std::vector<uint32_t> depth;
    RasterTarget target;
    RasterTarget depthTarget;
    Rasterizer3D r;
};

inline ScreenVertex Sv(int32_t x, int32_t y, float z = 10.0f, float u = 0.0f, float v = 0.0f) {
    ScreenVertex s;
    s.x = x;
    s.y = y;
    s.z = z;
    s.u = u;
    s.v = v;
    return s;
}

// The polygon closed by repeating its first vertex, as the projection hands
// it on.
inline std::vector<ScreenVertex> Closed(std::vector<ScreenVertex> v) {
    v.push_back(v.front());
    return v;
}

inline void Fill(Scene& s, FillMode mode, const std::vector<ScreenVertex>& open) {
    const std::vector<ScreenVertex> v = Closed(open);
    s.r.FillPolygon(mode, v.data(), static_cast<int32_t>(v.size()));
}

inline std::string Lines(std::initializer_list<const char*> rows) {
    std::string s;
    for (const char* r : rows) (s += r) += '\n';
    return s;
}

// A texture whose texel at (x, y) is x + 256 * y, so a pixel tells which
// texel it took.
struct IndexTexture {
    IndexTexture(int32_t w, int32_t h) : texels(static_cast<size_t>(w * h)) {
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x)
                texels[static_cast<size_t>(y * w + x)] = static_cast<uint32_t>(x + 256 * y);
        }
        target.width = w;
        target.height = h;
        target.stride = w * 4;
        target.pixels = texels.data();
    }
    std::vector<uint32_t> texels;
    RasterTarget target;
};
