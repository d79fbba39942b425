/*
 * Prepares the rasteriser's two height-dependent resources, its span buffers and the byte-depth
 * buffer, and then passes drawing calls on to it. Attaching either surface ends in BindDepth, so
 * the depth pixels are checked again whichever of the two changes. Decorated lines take a detour:
 * shapes_ turns each segment into symbol rings, and each ring is drawn as a thick polyline of its
 * own.
 */
#include "graphics/Drawer2DDepth.h"

#include "graphics/FillStyle.h"
#include "graphics/Pen.h"
#include "graphics/PointList.h"
#include "graphics/RasterTarget.h"

namespace {

// The grey-green edges of plain depth lines.
constexpr uint32_t kDepthLineEdge = 0x0080803F;

}  // namespace

void Drawer2DDepth::AttachSurface(RasterTarget* target) {
    target_ = target;
    rasterizer_.AttachSurface(target);
    const int32_t height = target != nullptr ? target->height : 0;
    // The span buffers depend on height alone. lastHeight_ starts at -1, so the first attach
    // creates them even when the height is 0.
    if (height != lastHeight_) {
        rasterizer_.FreeSpanBuffers();
        rasterizer_.CreateSpanBuffers(height);
        lastHeight_ = height;
    }
    // Must follow the assignment of target_, since the coverage check compares against the new
    // target.
    BindDepth(depthTarget_);
}

void Drawer2DDepth::BindDepth(const RasterTarget* d) {
    // Only the pixel pointer is handed on, without width or stride, so rows must be packed and
    // equally wide. A 640x480 target accepts a 640x512 depth target with stride 2560, but not one
    // 800 wide.
    const bool covers = d != nullptr && d->pixels != nullptr && target_ != nullptr &&
                        d->width == target_->width && d->height >= target_->height &&
                        d->stride == d->width * 4;
    rasterizer_.SetDepthBuffer(covers ? d->pixels : nullptr);
}

void Drawer2DDepth::SetDepthSurface(RasterTarget* depthTarget) {
    BindDepth(depthTarget);
    Drawer::SetDepthSurface(depthTarget);
}

void Drawer2DDepth::ClearDepth() { rasterizer_.ClearDepthBuffer(); }

void Drawer2DDepth::DrawPolyline(const PointList& list, const Pen& pen, int32_t, const int32_t*) {
    // Keeps the low eight bits, so depths belong in 0 to 255; 300 would become 44.
    const auto depth = static_cast<uint8_t>(pen.depth);
    PointList* one[1] = {const_cast<PointList*>(&list)};
    if (pen.dots || pen.squares || pen.dashes || pen.arrowheads) {
        const int32_t* p = list.points;
        for (int32_t k = 0; k + 1 < list.count; ++k, p += 2) {
            // Each branch prepares the builder and picks the matching Next method, so one loop
            // below drains any symbol kind. The first flag set wins.
            const int32_t* (LineShapeBuilder::*next)(int32_t*) = nullptr;
            if (pen.dots) {
                shapes_.PrepareRoundDots(p[0], p[1], p[2], p[3], pen.width);
                next = &LineShapeBuilder::NextRoundDot;
            } else if (pen.squares) {
                shapes_.PrepareSquares(p[0], p[1], p[2], p[3], pen.width);
                next = &LineShapeBuilder::NextSquare;
            } else if (pen.dashes) {
                shapes_.PrepareDashes(p[0], p[1], p[2], p[3], pen.width);
                next = &LineShapeBuilder::NextDash;
            } else {
                shapes_.PrepareArrowheads(p[0], p[1], p[2], p[3], pen.width);
                next = &LineShapeBuilder::NextArrowhead;
            }
            int32_t n = 0;
            // The builder sets n and returns null after its last ring. The ring stays the
            // builder's; symbol merely points at it.
            while (const int32_t* ring = (shapes_.*next)(&n)) {
                PointList symbol{n, const_cast<int32_t*>(ring)};
                PointList* s[1] = {&symbol};
                rasterizer_.DrawThickPolylinesDepthAuto(PointListSet{1, s}, pen.width, pen.colour,
                                                        pen.outlineColour, depth, 0);
            }
        }
        return;
    }
    if (pen.width > 1) {
        rasterizer_.DrawThickPolylinesTwoEdges(PointListSet{1, one}, pen.width, pen.colour,
                                               kDepthLineEdge, kDepthLineEdge, depth, 0);
    }
}

bool Drawer2DDepth::FillPolygon(const PointListSet& set, const FillStyle& style, int32_t,
                                const int32_t*) {
    // Fill and border carry separate depths, each cut to a byte.
    rasterizer_.FillPolygonsDepth(set, static_cast<uint8_t>(style.depth),
                                  static_cast<uint8_t>(style.border.depth), style);
    return true;
}

void Drawer2DDepth::DrawBitmap(int32_t x, int32_t y, const ImageView* image) {
    rasterizer_.DrawImage(x, y, image);
}

void Drawer2DDepth::FillCircle(int32_t x, int32_t y, int32_t radius, const FillStyle& style) {
    rasterizer_.SetColour(style.fillColour);
    rasterizer_.DrawCircle(x, y, radius);
}

void Drawer2DDepth::DrawCircle(int32_t x, int32_t y, int32_t radius, const uint32_t* colour) {
    rasterizer_.SetColour(*colour);
    rasterizer_.DrawCircle(x, y, radius);
}

void Drawer2DDepth::FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                             const uint32_t* colour) {
    rasterizer_.FillRect(x0, y0, x1, y1, *colour);
}

void Drawer2DDepth::DrawRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                             const uint32_t* colour) {
    rasterizer_.SetColour(*colour);
    rasterizer_.DrawRect(x0, y0, x1, y1);
}
