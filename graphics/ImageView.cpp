#include "graphics/ImageView.h"

#include <algorithm>

#include "graphics/RasterTarget.h"

namespace {

constexpr uint32_t kW = 0xFFFFFFFF;  // white
constexpr uint32_t kG = 0x80808080;  // grey rim

constexpr uint32_t kDotPixels[25] = {
    kW, kG, 0, kG, kW,  //
    kG, 0,  0, 0,  kG,  //
    0,  0,  0, 0,  0,   //
    kG, 0,  0, 0,  kG,  //
    kW, kG, 0, kG, kW,
};
constexpr uint32_t kDotMask[25] = {
    0,  kW, kW, kW, 0,   //
    kW, kW, kW, kW, kW,  //
    kW, kW, kW, kW, kW,  //
    kW, kW, kW, kW, kW,  //
    0,  kW, kW, kW, 0,
};

// d + ((t + (t >> 8) + 128) >> 8) with t = (s - d) * a, per colour byte;
// byte 3 of the destination stays.
uint32_t BlendBySourceAlpha(uint32_t d, uint32_t s) {
    const int32_t a = static_cast<int32_t>(s >> 24);
    uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t db = static_cast<int32_t>((d >> shift) & 0xFF);
        const int32_t t = (static_cast<int32_t>((s >> shift) & 0xFF) - db) * a;
        out |= (static_cast<uint32_t>(db + ((t + (t >> 8) + 128) >> 8)) & 0xFF) << shift;
    }
    return out;
}

}  // namespace

const ImageView DefaultDotImage{5, 5, 0, kImageFormat32, kDotPixels, kDotMask};

bool IsDrawableImage(const ImageView* image) {
    return image != nullptr && image->format == kImageFormat32 && image->pixels != nullptr;
}

void BlitImage(const RasterTarget& target, const ClipBounds& bounds, int32_t x, int32_t y,
               const ImageView* image) {
    if (!IsDrawableImage(image)) image = &DefaultDotImage;
    if (target.pixels == nullptr || image->width <= 0 || image->height <= 0) return;
    const int64_t left = int64_t{x} - (image->width >> 1);
    const int64_t top = int64_t{y} - (image->height >> 1);
    // Bounds reaching past the target are cut to it.
    const int64_t x0 = std::max<int64_t>({left, bounds.xMin, 0});
    const int64_t x1 = std::min<int64_t>({left + image->width - 1, bounds.xMax, target.width - 1});
    const int64_t y0 = std::max<int64_t>({top, bounds.yMin, 0});
    const int64_t y1 = std::min<int64_t>({top + image->height - 1, bounds.yMax, target.height - 1});
    if (x0 > x1 || y0 > y1) return;
    const int64_t pitch = target.stride > 0 ? target.stride / 4 : target.width;
    for (int64_t row = y0; row <= y1; ++row) {
        uint32_t* dst = target.pixels + row * pitch + x0;
        const int64_t from = (row - top) * image->width + (x0 - left);
        const uint32_t* src = image->pixels + from;
        const int64_t n = x1 - x0 + 1;
        if (image->mask != nullptr) {
            const uint32_t* mask = image->mask + from;
            for (int64_t i = 0; i < n; ++i) dst[i] = (dst[i] & ~mask[i]) | (mask[i] & src[i]);
        } else {
            for (int64_t i = 0; i < n; ++i) dst[i] = BlendBySourceAlpha(dst[i], src[i]);
        }
    }
}
