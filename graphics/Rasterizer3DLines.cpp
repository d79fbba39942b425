// The depth-tested outline lines of the 3D rasteriser: clipping to the
// target and one-pixel anti-aliased lines in linear or inverse depth, with
// or without the face-id rule.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "graphics/Rasterizer3D.h"
#include "graphics/Rasterizer3DPixels.h"

namespace {

// Moves a by (b - a) * num / den, truncating toward zero.
int32_t Along(int32_t a, int32_t b, int64_t num, int64_t den) {
    // The difference is taken in 64 bits because two 32-bit ends can lie further apart than
    // int32_t holds.
    return raster3d::Wrap32(a + (static_cast<int64_t>(b) - a) * num / den);
}

}  // namespace

// Cohen-Sutherland clipping, done in place, to columns 0 .. width_ - 1 and rows 0 .. height_ - 1.
// True means both ends now lie inside, each depth moved in the same proportion as its position. On
// false the arguments may already have been changed. The two ends can come back exchanged, so a
// caller must not rely on their order.
bool Rasterizer3D::ClipLineToTarget(int32_t& x0, int32_t& y0, int32_t& depth0, int32_t& x1,
                                    int32_t& y1, int32_t& depth1) const {
    const int32_t right = width_ - 1;
    const int32_t bottom = height_ - 1;
    const auto code = [&](int32_t x, int32_t y) {
        int c = x < 0 ? 1 : (x > right ? 2 : 0);
        return c | (y < 0 ? 4 : (y > bottom ? 8 : 0));
    };
    // Each pass puts one end on a border; four passes settle any segment,
    // the rest is a guard against rounding that keeps an end outside.
    for (int pass = 0; pass < 16; ++pass) {
        int c0 = code(x0, y0);
        int c1 = code(x1, y1);
        if ((c0 | c1) == 0) return true;
        // Both ends lie beyond the same border, so no point between them can be inside.
        if ((c0 & c1) != 0) return false;
        // Only end 0 is moved below, so an end that is already inside trades places with the outer
        // one.
        if (c0 == 0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
            std::swap(depth0, depth1);
            std::swap(c0, c1);
        }
        if ((c0 & 3) != 0) {
            const int32_t xb = (c0 & 1) != 0 ? 0 : right;
            const int64_t num = static_cast<int64_t>(xb) - x0;
            // den is not zero: end 0 is beyond this border and end 1, by the test above, is not.
            // With right = 99, a line from (110, 10) to (90, 0) has num = -11 and den = -20, so y0
            // becomes 10 + 110 / -20 = 5.
            const int64_t den = static_cast<int64_t>(x1) - x0;
            y0 = Along(y0, y1, num, den);
            depth0 = Along(depth0, depth1, num, den);
            x0 = xb;
        } else {
            const int32_t yb = (c0 & 4) != 0 ? 0 : bottom;
            const int64_t num = static_cast<int64_t>(yb) - y0;
            const int64_t den = static_cast<int64_t>(y1) - y0;
            x0 = Along(x0, x1, num, den);
            depth0 = Along(depth0, depth1, num, den);
            y0 = yb;
        }
    }
    return false;
}

// Walks one pixel per step along the longer axis, interpolating depth in integers. passes(stored,
// depth, orEqual) is the caller's depth test, which lets linear and inverse depth share this walk.
// Clipping comes first, then the swap that makes y grow, so only x needs a signed step.
template <typename Passes>
void Rasterizer3D::DepthLine(int32_t x0, int32_t y0, int32_t depth0, int32_t x1, int32_t y1,
                             int32_t depth1, bool withIds, Passes passes) {
    if (!drawable_) return;
    if (withIds && (ids_ == nullptr || priorities_ == nullptr)) return;
    if (!ClipLineToTarget(x0, y0, depth0, x1, y1, depth1)) return;
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        std::swap(depth0, depth1);
    }
    // weight < 0: solid; else blended toward the outline colour by it.
    const auto plot = [&](int32_t x, int32_t y, int32_t depth, int32_t weight) {
        if (x < 0 || x >= width_ || y < 0 || y >= height_) return;
        const size_t i =
            static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
        // Solid pixels must be strictly nearer, while blended ones also pass at equal depth.
        if (!passes(depth_[i], depth, weight >= 0)) return;
        // A pixel owned by another face gives way only to a lower priority_; a pixel of the same
        // face skips this rule.
        if (withIds && ids_[i] != faceId_ && priority_ >= priorities_[i]) return;
        colour_[i] =
            weight < 0 ? outlineColour_ : raster3d::BlendColour(colour_[i], outlineColour_, weight);
        // The line's own depth is stored, without the offset that the test applies.
        depth_[i] = static_cast<uint32_t>(depth);
        if (withIds) priorities_[i] = priority_;
    };
    plot(x0, y0, depth0, -1);
    const int32_t dx = x1 - x0;
    const int32_t dy = y1 - y0;
    const int32_t sx = dx < 0 ? -1 : 1;
    const int32_t adx = std::abs(dx);
    const int32_t steps = std::max(adx, dy);
    // Both ends share one pixel, already plotted; returning here also keeps the division below
    // from dividing by zero.
    if (steps == 0) return;
    const int64_t step = (static_cast<int64_t>(depth1) - depth0) / steps;
    int64_t depth = depth0;
    int32_t x = x0;
    int32_t y = y0;
    // Horizontal, vertical and exactly diagonal lines run through whole pixels, so they need no
    // blending.
    if (dx == 0 || dy == 0 || adx == dy) {
        for (int32_t k = 0; k < steps; ++k) {
            x += dx == 0 ? 0 : sx;
            y += dy == 0 ? 0 : 1;
            depth += step;
            plot(x, y, raster3d::Wrap32(depth), -1);
        }
        return;
    }
    // The minor axis advances when a 16-bit accumulator of its share wraps;
    // the accumulator's high byte splits the coverage between the pixel on
    // the line and its neighbour further along the minor axis.
    const bool yMajor = dy > adx;
    // Here the minor extent is smaller than the major one. For dx = 10, dy = 4 the gain is 262144
    // / 10 = 26214: step 1 gives a = 102, so weights 153 and 102; step 3 sums to 78642, wraps to
    // 13106 and moves y down one, with weights 204 and 51.
    const uint32_t gain = yMajor ? (static_cast<uint32_t>(adx) << 16) / static_cast<uint32_t>(dy)
                                 : (static_cast<uint32_t>(dy) << 16) / static_cast<uint32_t>(adx);
    uint32_t accumulator = 0;
    for (int32_t k = 1; k < steps; ++k) {
        const uint32_t sum = accumulator + gain;
        const bool minor = sum > 0xFFFFu || gain == 0;
        accumulator = sum & 0xFFFFu;
        if (yMajor) {
            ++y;
            if (minor) x += sx;
        } else {
            x += sx;
            if (minor) ++y;
        }
        depth += step;
        const int32_t a = static_cast<int32_t>(accumulator >> 8);
        const int32_t d = raster3d::Wrap32(depth);
        plot(x, y, d, a ^ 0xFF);
        if (yMajor) {
            plot(x + sx, y, d, a);
        } else {
            plot(x, y + 1, d, a);
        }
    }
    // The far end takes depth1 itself, because the truncated step can fall short: 0 to 100 over 30
    // steps advances by 3 and would reach only 90.
    plot(x1, y1, depth1, -1);
}

void Rasterizer3D::DrawDepthLine(int32_t x0, int32_t y0, int32_t depth0, int32_t x1, int32_t y1,
                                 int32_t depth1) {
    const uint32_t offset = static_cast<uint32_t>(depthOffset2_);
    DepthLine(x0, y0, depth0, x1, y1, depth1, false,
              [offset](uint32_t stored, int32_t depth, bool orEqual) {
                  // Smaller is nearer, so subtracting the offset favours the line over the surface
                  // it outlines. With stored = 1000 and offset = 16, depth 1015 passes, and 1016
                  // passes only for a blended pixel.
                  const uint32_t d = static_cast<uint32_t>(depth) - offset;
                  return d < stored || (orEqual && d == stored);
              });
}

void Rasterizer3D::DrawDepthLineWithIds(int32_t x0, int32_t y0, int32_t depth0, int32_t x1,
                                        int32_t y1, int32_t depth1) {
    const uint32_t offset = static_cast<uint32_t>(depthOffset2_);
    DepthLine(x0, y0, depth0, x1, y1, depth1, true,
              [offset](uint32_t stored, int32_t depth, bool orEqual) {
                  const uint32_t d = static_cast<uint32_t>(depth) - offset;
                  return d < stored || (orEqual && d == stored);
              });
}

void Rasterizer3D::DrawInverseDepthLineWithIds(int32_t x0, int32_t y0, int32_t depth0, int32_t x1,
                                               int32_t y1, int32_t depth1) {
    const uint32_t offset = static_cast<uint32_t>(depthOffset2_);
    DepthLine(x0, y0, depth0, x1, y1, depth1, true,
              [offset](uint32_t stored, int32_t depth, bool orEqual) {
                  // Inverse depth grows towards the viewer, so the offset is added and the
                  // comparison turned round: with stored = 1000 and offset = 16, depth 985 passes
                  // and 984 only when blended.
                  const uint32_t d = static_cast<uint32_t>(depth) + offset;
                  return stored < d || (orEqual && stored == d);
              });
}
