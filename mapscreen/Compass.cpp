/*
 * Rotates a four-part needle for a compass button and blends a skin image into the strip above the
 * horizon of a tilted map. CompassButton keeps its angle exactly as given, so a map rotation has
 * to pass through CompassNeedleAngle first. A new angle shows at the next Paint, which redraws the
 * needle into the button's own surface. CompassOverlay works independently of the button and reads
 * horizon and rotation afresh at each DrawOnMapImage.
 */
#include "mapscreen/Compass.h"

#include <cmath>

#include "graphics/Bitmap.h"
#include "mapdata/Geometry.h"
#include "mapdata/GeometryStyle.h"
#include "mapdata/Rect.h"
#include "maprender/GeometryTransformer.h"
#include "maprender/ViewTransform.h"
#include "ui/NinePieces.h"

namespace {

struct UnitPoint {
    double x, y;
};

// y grows downwards; at angle 0 the needle points to y = -1.
constexpr UnitPoint kNeedle[4][3] = {
    {{-0.3, 0}, {0, -1.0}, {0, 0}},
    {{0, 0}, {0, -1.0}, {0.3, 0}},
    {{-0.3, 0}, {0, 0}, {0, 1.0}},
    {{0, 0}, {0.3, 0}, {0, 1.0}},
};
// Fill and border colours (the canvas takes 0x00BBGGRR).
constexpr uint32_t kNeedleFill[4] = {0xFF0000C8, 0xFF000080, 0xFF7F7F7F, 0xFFC8C8C8};
constexpr uint32_t kNeedleBorder[4] = {0xFF000040, 0xFF000040, 0xFF505050, 0xFF505050};
constexpr int32_t kNeedleBorderWidth = 2;

}  // namespace

int32_t CompassNeedleAngle(int32_t rotation) {
    // One correction in each direction is enough for rotations from -359 to 720. Rotation 0 gives
    // 360 and wraps to 0; rotation 47 gives 313, which the division cuts to 310.
    int32_t a = 360 - rotation;
    if (a < 0) a += 360;
    if (a > 359) a -= 360;
    return a / 5 * 5;
}

std::array<std::array<NeedlePoint, 4>, 4> CompassNeedle(int32_t angle, int32_t w, int32_t h) {
    const double r = angle * M_PI / 180.0;
    const double s = std::sin(r), c = std::cos(r);
    const int32_t hw = w >> 1, hh = h >> 1;
    std::array<std::array<NeedlePoint, 4>, 4> out{};
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 3; ++i) {
            const UnitPoint u = kNeedle[p][i];
            const double px = (c * u.x - s * u.y) * hw + hw;
            const double py = (s * u.x + c * u.y) * hh + hh;
            // The half pixel keeps the far edge inside the surface: on a 40 x 40 button at angle
            // 90 the tip comes to x = 40 and is stored as 39, while 0 - 0.5 truncates to 0.
            out[p][i] = {static_cast<int32_t>(px - 0.5), static_cast<int32_t>(py - 0.5)};
        }
        out[p][3] = out[p][0];
    }
    return out;
}

CompassButton::CompassButton(std::string text, int id, std::string name)
    : ImageButton(std::move(text), id, 1, std::move(name)) {
    canvas_.SetTarget(&surface_);
}

void CompassButton::OnLayout() {
    ImageButton::OnLayout();
    if (width_ > 0 && height_ > 0) {
        surface_.Resize(width_, height_);
        canvas_.SetTarget(&surface_);
    }
}

void CompassButton::DrawNeedle() {
    canvas_.Clear(0);
    const auto needle = CompassNeedle(angle_, surface_.width, surface_.height);
    for (int p = 0; p < 4; ++p) {
        PolygonGeometry g(4);
        for (const NeedlePoint& q : needle[p]) g.AppendPoint(q.x, q.y);
        GeometryStyle style;
        style.regionColour = static_cast<int32_t>(kNeedleFill[p] & 0x00FFFFFFu);
        style.border.colour = static_cast<int32_t>(kNeedleBorder[p] & 0x00FFFFFFu);
        style.border.penWidth = kNeedleBorderWidth;
        canvas_.DrawGeometry(g, style, 0, 0, nullptr);
    }
    // The canvas writes colours without alpha; the needle's are opaque.
    uint32_t* p = surface_.Pixels();
    for (int32_t i = 0, n = surface_.width * surface_.height; i < n; ++i) {
        // Pixels still 0 after Clear stay transparent, so the face shows around the needle. A
        // plain black fill or border would be 0 here too and would vanish.
        if (p[i] != 0) p[i] |= 0xFF000000u;
    }
}

void CompassButton::Paint(Bitmap& target, const UiRect& clip) {
    const UiPoint abs = GetAbsolutePos();
    BlendFrameZero(target, GetImage().Get(), abs, clip);
    if (surface_.Pixels() != nullptr) {
        DrawNeedle();
        Bitmap needle(surface_.width, surface_.height, surface_.pixels, 0, kBitmapOrdinary, false);
        BlendFrameZero(target, &needle, abs, clip);
    }
    BlendFrameZero(target, GetIcon().Get(), {abs.x + iconX_, abs.y + iconY_}, clip);
}

void CompassOverlay::SetImage(BitmapHandle& image) {
    // Day and night swap the image: the one replaced goes back to its lender.
    if (image.Get() == image_.Get()) return;
    image_.Release();
    image_.Assign(image);
}

void CompassOverlay::DrawOnMapImage() {
    const Bitmap* image = image_.Get();
    if (image == nullptr || context_ == nullptr || context_->surface == nullptr ||
        context_->transformer == nullptr || context_->transformer->View() == nullptr) {
        return;
    }
    ViewTransform& view = *context_->transformer->View();
    Rect screen;
    view.GetScreenRect(screen);
    const int32_t top = screen.y0;
    if (top <= 0) return;
    Surface& picture = *context_->surface;
    const int32_t fh = image->FrameHeight();
    // With the horizon at 100, an image 64 pixels high and the small margin, a is 44: the band is
    // 108 rows high and the image starts at row 44. A taller image can make a negative, which cuts
    // off its upper rows.
    const int32_t a = top + (large_ ? 16 : 8) - fh;
    Bitmap target(picture.width, picture.height, picture.pixels, 0, kBitmapOrdinary, false);
    // Multiplying before dividing keeps the scroll fine-grained: a picture 480 pixels wide at
    // rotation 90 gives 720, one and a half widths.
    UiPoint offset{picture.width * view.GetRotation() * 6 / 360, -a};
    UiRect dest{0, 0, picture.width, fh + a};
    target.BlitWrapped(kBlitBlend, image, offset, dest);
}
