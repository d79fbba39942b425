/*
 * Computes where a label's text lies on the screen and which area it claims. LabelSegmentOf picks
 * a segment, SetDirection reduces it to extents and a mirrored flag, and ComputeBox combines these
 * with style and position into box, angle and quad. The text width must be set before
 * SetDirection, and SetDirection must run before ComputeBox when the style is rotated.
 */
#include "maprender/LabelCandidate.h"

#include <cmath>
#include <cstdlib>

#include "graphics/FixedMath.h"
#include "mapdata/Geometry.h"
#include "mapdata/LabelStyle.h"

namespace {

// The 16.16 product rounded to the nearest unit.
int64_t MulRound(int64_t a, int64_t b) { return (a * b + 0x8000) >> 16; }

// Moves each corner of the closed quad outwards by (dx, dy).
void MoveOutwards(LabelPoint (&quad)[5], int32_t dx, int32_t dy) {
    static constexpr int32_t kSigns[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    for (int i = 0; i < 5; ++i) {
        quad[i].x += kSigns[i][0] * dx;
        quad[i].y += kSigns[i][1] * dy;
    }
}

const LabelStyle& DefaultStyle() {
    static const LabelStyle style;
    return style;
}

}  // namespace

// A std::set treats anchors that agree in these three fields as one, so a second insertion of the
// same place is dropped.
bool operator<(const LabelAnchor& a, const LabelAnchor& b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    if (a.part != b.part) return a.part < b.part;
    return static_cast<uint64_t>(a.objectId) < static_cast<uint64_t>(b.objectId);
}

bool LabelSegmentOf(const Geometry& geometry, LabelSegment& out) {
    const int32_t n = geometry.PointCount();
    if (n <= 0) return false;
    // Five points give the segment from 2 to 3, two points 0 to 1, and one point is used twice.
    const int32_t i = (n - 1) / 2;
    const int32_t j = n >= 2 ? i + 1 : i;
    out = {geometry.X(i), geometry.Y(i), geometry.X(j), geometry.Y(j)};
    const bool distinct = out.x0 != out.x1 || out.y0 != out.y1;
    const int64_t manhattan =
        std::llabs(int64_t{out.x0} - out.x1) + std::llabs(int64_t{out.y0} - out.y1);
    return !(distinct && manhattan < 10);
}

void LabelCandidate::SetDirection(LabelPoint p1, LabelPoint p2, int32_t length) {
    const int16_t dx = static_cast<int16_t>(p2.x - p1.x);
    const int16_t dy = static_cast<int16_t>(p2.y - p1.y);
    if (length == -1) {
        length = static_cast<int32_t>(
            IntSqrt64(static_cast<uint64_t>(int64_t{dx} * dx + int64_t{dy} * dy)));
    }
    const int16_t len = static_cast<int16_t>(length);
    int64_t sine = 0, cosine = 65536;
    if (len != 0) {
        sine = int64_t{dy} * 65536 / len;
        cosine = int64_t{dx} * 65536 / len;
    }
    // Reversing a segment flips both signs, so a sloping line gives the same flag in either point
    // order. From (0, 0) to (30, -40) with text width 100, the extents are 59 and 79 and the flag
    // is set.
    mirrored = len != 0 && ((sine < 0) != (cosine < 0));
    const int64_t width16 = int64_t{static_cast<int16_t>(textWidth)} * 65536;
    extentX = static_cast<int32_t>(MulRound(width16, std::llabs(cosine)) >> 16);
    extentY = static_cast<int32_t>(MulRound(width16, std::llabs(sine)) >> 16);
}

void LabelCandidate::ComputeBox() {
    const LabelStyle& s = style ? *style : DefaultStyle();
    const int32_t w = textWidth, h = textHeight;
    const int32_t gx = s.horizontalAnchor == 1 ? -(w >> 1) : s.horizontalAnchor == 2 ? -w : 0;
    const int32_t gy = s.verticalAnchor == 0 ? -h : s.verticalAnchor == 1 ? -(h >> 1) : 0;
    box[0] = {gx - 2, gy - 2};
    box[1] = {gx + w + 2, gy - 2};
    box[2] = {gx + w + 2, gy + h + 2};
    box[3] = {gx - 2, gy + h + 2};
    box[4] = box[0];
    box[kBoxCentre] = {gx + w / 2, gy + h / 2};
    box[kTextOrigin] = {gx, gy + h};
    angle = 0;
    if (s.rotated && !composite) {
        // The extents are not negative, so theta starts between 0 and 90 degrees and mirroring
        // only negates it; this keeps the text upright.
        double theta = std::atan2(static_cast<double>(extentY), static_cast<double>(extentX));
        if (mirrored) theta = -theta;
        const int64_t a = static_cast<int32_t>(std::sin(theta) * 65535.0);
        const int64_t d = static_cast<int32_t>(std::cos(theta) * 65535.0);
        for (LabelPoint& p : box) {
            const int64_t px = p.x, py = p.y;
            p = {static_cast<int32_t>((px * d - py * a) >> 16),
                 static_cast<int32_t>((px * a + py * d) >> 16)};
        }
        // Screen y grows downwards, hence the negative factor: text falling at 45 degrees gives
        // -450, stored as 3150.
        angle = static_cast<int32_t>(theta / M_PI * -1800.0);
        if (angle < 0) angle += 3600;
    } else if (!composite) {
        for (LabelPoint& p : box) {
            p.x += s.horizontalOffset;
            p.y += belowIcon > 0 ? belowIcon : -s.verticalOffset;
        }
    }
    // The position is added last because the rotation turns about the origin.
    for (LabelPoint& p : box) {
        p.x += x;
        p.y += y;
    }
    for (int i = 0; i < 5; ++i) quad[i] = box[i];
    // Only the quad grows, not the box: a 40 x 10 text claims 124 x 34 pixels, margin included.
    if (composite) MoveOutwards(quad, w, h);
}

void LabelCandidate::GrowQuad() { MoveOutwards(quad, 1, 1); }
