/*
 * Keeps no drawing state besides the attached target. A colour reaches the rasteriser either as an
 * argument or through SetColour, which must run just before the shape call that uses it.
 */
#include "graphics/Drawer2D.h"

#include "graphics/FillStyle.h"
#include "graphics/Pen.h"
#include "graphics/PointList.h"

void Drawer2D::AttachSurface(RasterTarget* target) {
    target_ = target;
    rasterizer_.AttachSurface(target);
}

// The set form lets one list go through the rasteriser's polyline call; the pattern arguments are
// ignored.
void Drawer2D::DrawPolyline(const PointList& list, const Pen& pen, int32_t, const int32_t*) {
    // A one-entry set over the caller's list; nothing to free afterwards.
    PointList* one[1] = {const_cast<PointList*>(&list)};
    const PointListSet set{1, one};
    rasterizer_.DrawThickPolylinesAuto(set, pen.width, pen.colour, pen.outlineColour, 0);
}

bool Drawer2D::FillPolygon(const PointListSet& set, const FillStyle& style, int32_t,
                           const int32_t*) {
    rasterizer_.FillPolygonsCrossing(set, style);
    return true;
}

void Drawer2D::DrawBitmap(int32_t x, int32_t y, const ImageView* image) {
    rasterizer_.DrawImage(x, y, image);
}

void Drawer2D::FillCircle(int32_t x, int32_t y, int32_t radius, const FillStyle& style) {
    rasterizer_.SetColour(style.fillColour);
    rasterizer_.FillCircle(x, y, radius);
}

// The colour pointer is read without a null check, here and in the rectangle calls, so it must
// point to a value.
void Drawer2D::DrawCircle(int32_t x, int32_t y, int32_t radius, const uint32_t* colour) {
    rasterizer_.SetColour(*colour);
    rasterizer_.DrawCircle(x, y, radius);
}

void Drawer2D::FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* colour) {
    rasterizer_.FillRect(x0, y0, x1, y1, *colour);
}

void Drawer2D::DrawRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* colour) {
    rasterizer_.SetColour(*colour);
    rasterizer_.DrawRect(x0, y0, x1, y1);
}
