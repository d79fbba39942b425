// Model files for the model tests, written through the writer into a
// temporary device root, and a small two-colour texture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Mesh3D.h"
#include "graphics/RasterTarget.h"
#include "graphics/Rasterizer3D.h"
#include "support/Pixels.h"
#include "support/TempDeviceRoot.h"
#include "tools/ImageFixtureWriters.h"
#include "tools/ModelFileWriter.h"

inline constexpr uint32_t kTexRed = Rgba(220, 30, 30);
inline constexpr uint32_t kTexBlue = Rgba(30, 30, 220);

// 8 x 8 texels: the left half red, the right half blue.
inline std::vector<uint8_t> TwoColourPng() {
    std::vector<uint32_t> texels(64);
    for (int i = 0; i < 64; ++i) texels[static_cast<size_t>(i)] = (i % 8) < 4 ? kTexRed : kTexBlue;
    return EncodeRgbaPng(texels, 8, 8);
}

// An object of one textured box of 200 file units (2 map units) a side
// round the origin, placed at (x, z) in hundredths.
inline ModelFileObject BoxObject(int32_t x = 0, int32_t z = 0, uint8_t kind = 0) {
    ModelFileObject o;
    o.x = x;
    o.z = z;
    o.kind = kind;
    o.parts.push_back(MakeBoxPart({-100, -100, -100}, {100, 100, 100}, TwoColourPng()));
    return o;
}

inline void WriteModel(const TempDeviceRoot& root, const std::string& path,
                       const std::vector<uint8_t>& bytes) {
    root.WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// A rasteriser over a colour and a depth buffer of w x h, background 0,
// depth cleared: the 53-degree perspective, near 1, far 1500.
struct ModelScene {
    ModelScene(int32_t w, int32_t h)
        : colour(static_cast<size_t>(w) * h, 0), depth(colour.size(), 0xFFFFFFFFu) {
        target.width = depthTarget.width = w;
        target.height = depthTarget.height = h;
        target.stride = depthTarget.stride = w * 4;
        target.pixels = colour.data();
        depthTarget.pixels = depth.data();
        attached = r.AttachTarget(&target, &depthTarget, 0);
    }
    size_t Drawn() const {
        size_t n = 0;
        for (uint32_t c : colour) n += c != 0;
        return n;
    }

    std::vector<uint32_t> colour;
    std::vector<uint32_t> depth;
    RasterTarget target;
    RasterTarget depthTarget;
    Rasterizer3D r;
    bool attached = false;
};

// The model render state with a viewer at the origin looking along +z, and
// no stretch of the north axis.
inline RenderState3D StraightViewState() {
    RenderState3D state = MakeModelRenderState();
    state.pose = CameraPose{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    state.zScale = 1.0f;
    return state;
}
