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
constexpr uint32_t kCarPaint = 0xFF2020C0u;
constexpr uint32_t kCarGlass = 0xFF402820u;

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
    return EncodeRgbaPng(texels, kTexels, kTexels);
}

std::vector<uint8_t> PlainTexture(uint32_t colour) {
    return EncodeRgbaPng(std::vector<uint32_t>(4, colour), 2, 2);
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
    o.parts.push_back(MakeBoxPart({-a, -b, 0.0f}, {a, b, c}, GridTexture(kWall, kWindow, 4)));
    o.parts.push_back(
        MakeBoxPart({-a / 2, -b / 2, c}, {a / 2, b / 2, c * 1.25f}, PlainTexture(kRoof)));
    return o;
}

ModelFileObject MakeCarObject() {
    ModelFileObject o;
    o.parts.push_back(
        MakeBoxPart({-90.0f, -220.0f, 0.0f}, {90.0f, 220.0f, 80.0f}, PlainTexture(kCarPaint)));
    o.parts.push_back(MakeBoxPart({-80.0f, -100.0f, 80.0f}, {80.0f, 90.0f, 140.0f},
                                  GridTexture(kCarPaint, kCarGlass, 8)));
    return o;
}
