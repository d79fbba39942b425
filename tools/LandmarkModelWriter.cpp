#include "tools/LandmarkModelWriter.h"

#include <array>
#include <cstdint>
#include <vector>

#include "tools/ImageFixtureWriters.h"

namespace {

constexpr int32_t kTexels = 16;
constexpr float kHundredths = 100.0f;

// Opaque colours in the pixel layout 0xAABBGGRR.
constexpr uint32_t kWall = 0xFFB8C8D8u;
constexpr uint32_t kWindow = 0xFF604830u;
constexpr uint32_t kRoof = 0xFF5060A0u;
// The marker paints the car through its colour (a 60 % grey with a fix), so
// the car's own colours are bright.
constexpr uint32_t kCarPaint = 0xFF2828FFu;
constexpr uint32_t kCarRoof = 0xFFFFFFFFu;
constexpr uint32_t kCarGlass = 0xFF503C28u;
constexpr uint32_t kCarRim = 0xFF202020u;

// A texture of `base` with a regular grid of `mark` squares (windows).
std::vector<uint8_t> GridTexture(uint32_t base, uint32_t mark, int32_t period) {
    std::vector<uint32_t> texels(static_cast<size_t>(kTexels * kTexels), base);
    for (int32_t y = 0; y < kTexels; ++y) {
        for (int32_t x = 0; x < kTexels; ++x) {
            if (x % period != 0 && y % period != 0 && (x / period + y / period) % 2 == 0) {
                texels[static_cast<size_t>(y * kTexels + x)] = mark;
            }
        }
    }
    return EncodeCompactPng(texels, kTexels, kTexels);
}

std::vector<uint8_t> PlainTexture(uint32_t colour) {
    return EncodeCompactPng(std::vector<uint32_t>(4, colour), 2, 2);
}

}  // namespace

ModelFileObject MakeLandmarkObject(const Rect& footprint, int32_t height, double northStretch) {
    ModelFileObject o;
    const double cx = (static_cast<double>(footprint.x0) + footprint.x1) / 2.0;
    const double cy = (static_cast<double>(footprint.y0) + footprint.y1) / 2.0;
    o.x = static_cast<int32_t>(cx * kHundredths);
    o.z = static_cast<int32_t>(cy * kHundredths);
    const float a = static_cast<float>(footprint.x1 - footprint.x0) * kHundredths / 2.0f;
    const float b =
        static_cast<float>((footprint.y1 - footprint.y0) * northStretch) * kHundredths / 2.0f;
    const float c = static_cast<float>(height) * kHundredths;
    // File order (a, b, c) is drawn as (east, up, north).
    o.parts.push_back(MakeBoxPart({-a, 0.0f, -b}, {a, c, b}, GridTexture(kWall, kWindow, 4)));
    o.parts.push_back(
        MakeBoxPart({-a / 2, c, -b / 2}, {a / 2, c * 1.25f, b / 2}, PlainTexture(kRoof)));
    return o;
}

ModelFileObject MakeCarObject() {
    // File order (a, b, c) is drawn as (east, up, north): the nose points
    // to +c. A dark plate under the body rims the car on light map colours;
    // the cabin stands towards the rear, a light roof on dark glass, so the
    // view from above shows the windscreen in front of the roof.
    ModelFileObject o;
    // The 3D map draws the model through its transform: two thirds of the
    // boxes below.
    constexpr float kSize = 2.0f / 3.0f;
    o.transform = {kSize, 0, 0, 0, 0, kSize, 0, 0, 0, 0, kSize, 0, 0, 0, 0, 1};
    o.parts.push_back(
        MakeBoxPart({-1900.0f, 0.0f, -4600.0f}, {1900.0f, 60.0f, 4600.0f}, PlainTexture(kCarRim)));
    // The flat map frames a model by its parts' boxes: the plate's box
    // reaches beyond the car, so that the car takes some 60 % of the
    // marker's image, about the size of the arrow it replaces.
    o.parts.back().boundsMin = {-7700.0f, 0.0f, -7700.0f};
    o.parts.back().boundsMax = {7700.0f, 60.0f, 7700.0f};
    o.parts.push_back(MakeBoxPart({-1800.0f, 60.0f, -4400.0f}, {1800.0f, 1300.0f, 4400.0f},
                                  PlainTexture(kCarPaint)));
    o.parts.push_back(MakeBoxPart({-1600.0f, 1300.0f, -3200.0f}, {1600.0f, 2200.0f, 1000.0f},
                                  PlainTexture(kCarGlass)));
    o.parts.push_back(MakeBoxPart({-1650.0f, 2200.0f, -2900.0f}, {1650.0f, 2400.0f, 0.0f},
                                  PlainTexture(kCarRoof)));
    return o;
}
