/*
 * Writes pixels, spans, lines and circles straight into the pixels of the attached target.
 * AttachSurface caches the pointer, pitch, size and clip bounds that the drawing methods read, so
 * it has to run before them. The pixel and span methods cut their input to clip_, while the line
 * and circle methods write wherever they are told and need coordinates inside the target. Depth
 * variants do nothing without a depth buffer and otherwise write only where the new depth is
 * smaller than the stored one.
 */
#include "graphics/ScanRasterizer.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/ImageView.h"
#include "graphics/PixelFill.h"
#include "graphics/RasterTarget.h"

namespace {

// Bresenham from (x0, y0) to (x1, y1): calls plot for every pixel after the
// first. Ties (|dx| = |dy|) walk y-major.
template <typename Plot>
void WalkLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Plot plot) {
    // Widened before subtracting, since two int32_t coordinates can lie further apart than an
    // int32_t holds.
    const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
    const int32_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const int64_t ax = 2 * std::llabs(dx), ay = 2 * std::llabs(dy);
    int32_t x = x0, y = y0;
    if (ay < ax) {
        // The sign of e decides whether y moves along with x. From (0, 0) to (4, 2), ax is 8, ay
        // is 4 and e starts at 0, then alternates between -4 and 0, which plots (1, 1), (2, 1),
        // (3, 2), (4, 2).
        int64_t e = ay - std::llabs(dx);
        while (x != x1) {
            x += sx;
            const bool step = e >= 0;
            if (step) y += sy;
            plot(x, y);
            if (step) e -= ax;
            e += ay;
        }
    } else {
        int64_t e = ax - std::llabs(dy);
        while (y != y1) {
            y += sy;
            const bool step = e >= 0;
            if (step) x += sx;
            plot(x, y);
            if (step) e -= ay;
            e += ax;
        }
    }
}

}  // namespace

ScanRasterizer::ScanRasterizer() = default;

ScanRasterizer::~ScanRasterizer() {
    FreeSpanBuffers();
    ScanRasterizer::FreeCrossingLists();
    lastHeight_ = -1;
}

void ScanRasterizer::AttachSurface(RasterTarget* target) {
    target_ = target;
    if (target == nullptr) {
        pixels_ = nullptr;
        width_ = height_ = 0;
        pitch_ = 0;
        // With the maximum below the minimum every coordinate fails the clip test, so the clipped
        // methods return before touching the null pixel pointer.
        clip_ = ClipBounds{0, -1, 0, -1};
        return;
    }
    pixels_ = target->pixels;
    width_ = target->width;
    height_ = target->height;
    // stride counts bytes and pitch_ counts pixels; a stride of zero or less means rows packed at
    // the target's width.
    pitch_ = target->stride > 0 ? target->stride / 4 : target->width;
    // A target whose pixels could not be allocated clips everything away.
    clip_ =
        pixels_ != nullptr ? ClipBounds{0, width_ - 1, 0, height_ - 1} : ClipBounds{0, -1, 0, -1};
    // The edge table and crossing lists depend on the height alone, so a new pixel pointer or
    // width keeps them.
    if (height_ == lastHeight_) return;
    edgeTable_ = std::make_unique<EdgeTable>(height_);
    FreeCrossingLists();
    CreateCrossingLists(height_);
    lastHeight_ = height_;
}

void ScanRasterizer::SetPixel(int32_t x, int32_t y) {
    if (x < clip_.xMin || x > clip_.xMax || y < clip_.yMin || y > clip_.yMax) return;
    Row(y)[x] = penColour_;
}

void ScanRasterizer::SetPixelDepth(int32_t x, int32_t y, uint32_t depth) {
    if (depth_ == nullptr) return;
    if (x < clip_.xMin || x > clip_.xMax || y < clip_.yMin || y > clip_.yMax) return;
    uint32_t* stored = DepthAt(x, y);
    // Strictly smaller wins, so at equal depth the pixel drawn first stays.
    if (depth < *stored) {
        Row(y)[x] = penColour_;
        *stored = depth;
    }
}

void ScanRasterizer::DrawLineUnclipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                       uint32_t colour, uint32_t endColour) {
    penColour_ = colour;
    // Neither end is checked against clip_; both must lie inside the target.
    uint32_t* p = Row(y0) + x0;
    *p = endColour;
    // The walk of WalkLine on a pixel pointer: the cross-sections of thick
    // lines spend most of their time here.
    const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    const int64_t stepX = dx < 0 ? -1 : 1, stepY = dy < 0 ? -pitch_ : pitch_;
    if (ady < adx) {
        int64_t e = 2 * ady - adx;
        // Counts steps, because only the pointer moves and there are no coordinates to compare
        // with the end.
        for (int64_t n = adx; n > 0; --n) {
            p += stepX;
            if (e >= 0) {
                p += stepY;
                e -= 2 * adx;
            }
            *p = colour;
            e += 2 * ady;
        }
    } else {
        int64_t e = 2 * adx - ady;
        for (int64_t n = ady; n > 0; --n) {
            p += stepY;
            if (e >= 0) {
                p += stepX;
                e -= 2 * ady;
            }
            *p = colour;
            e += 2 * adx;
        }
    }
    // The loop has just painted the last pixel in colour, so the end colour must be written after
    // it.
    Row(y1)[x1] = endColour;
}

void ScanRasterizer::HorizontalSpan(int32_t x0, int32_t x1, int32_t y) {
    if (y < clip_.yMin || y > clip_.yMax) return;
    const int32_t lo = std::max(std::min(x0, x1), clip_.xMin);
    const int32_t hi = std::min(std::max(x0, x1), clip_.xMax);
    // A span wholly beside the clip bounds leaves lo above hi, which would give FillPixels a count
    // of zero or less.
    if (lo > hi) return;
    FillPixels(Row(y) + lo, hi - lo + 1, penColour_);
}

void ScanRasterizer::HorizontalSpanDepth(int32_t x0, int32_t x1, int32_t y, uint8_t depth) {
    if (depth_ == nullptr || y < clip_.yMin || y > clip_.yMax) return;
    const int32_t lo = std::max(std::min(x0, x1), clip_.xMin);
    const int32_t hi = std::min(std::max(x0, x1), clip_.xMax);
    // No test for an empty range is needed here: the loop in DepthSpan does not run when lo is
    // above hi.
    DepthSpan(y, lo, hi, penColour_, depth);
}

void ScanRasterizer::DepthSpan(int32_t y, int32_t x0, int32_t x1, uint32_t colour, uint32_t depth) {
    uint32_t* row = Row(y);
    // Depth rows lie width_ words apart, not pitch_, so colour and depth each need their own row
    // pointer.
    uint32_t* stored = DepthAt(0, y);
    for (int32_t x = x0; x <= x1; ++x) {
        if (depth < stored[x]) {
            row[x] = colour;
            stored[x] = depth;
        }
    }
}

void ScanRasterizer::VerticalSpan(int32_t y0, int32_t y1, int32_t x) {
    if (x < clip_.xMin || x > clip_.xMax) return;
    const int32_t lo = std::max(std::min(y0, y1), clip_.yMin);
    const int32_t hi = std::min(std::max(y0, y1), clip_.yMax);
    for (int32_t y = lo; y <= hi; ++y) Row(y)[x] = penColour_;
}

void ScanRasterizer::VerticalSpanDepth(int32_t y0, int32_t y1, int32_t x, uint8_t depth) {
    if (depth_ == nullptr || x < clip_.xMin || x > clip_.xMax) return;
    const int32_t lo = std::max(std::min(y0, y1), clip_.yMin);
    const int32_t hi = std::min(std::max(y0, y1), clip_.yMax);
    for (int32_t y = lo; y <= hi; ++y) {
        uint32_t* stored = DepthAt(x, y);
        if (depth < *stored) {
            Row(y)[x] = penColour_;
            *stored = depth;
        }
    }
}

void ScanRasterizer::DrawLineDepthUnclipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                            uint32_t colour, uint32_t endColour, uint8_t depth) {
    DrawLineTwoEndsUnclipped(x0, y0, x1, y1, colour, endColour, endColour, depth);
}

void ScanRasterizer::DrawLineTwoEndsUnclipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                              uint32_t colour, uint32_t startColour,
                                              uint32_t endColour, uint8_t depth) {
    if (depth_ == nullptr) return;
    const uint32_t d = depth;
    // The near end lies 64 behind without wrapping, the far end modulo 256.
    uint32_t* stored = DepthAt(x0, y0);
    // The near end is stored 64 behind the line. WalkLine leaves out the first pixel, otherwise
    // the line at depth d would at once paint over it.
    if (d + 64 < *stored) {
        Row(y0)[x0] = startColour;
        *stored = d + 64;
    }
    penColour_ = colour;
    WalkLine(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
        // Left to the far end below: storing d here would make an end at d + 64 lose its own depth
        // test.
        if (x == x1 && y == y1) return;
        uint32_t* s = DepthAt(x, y);
        if (d < *s) {
            Row(y)[x] = colour;
            *s = d;
        }
    });
    penColour_ = endColour;
    // For depth 100 both ends use 164; for depth 200 the near end uses 264 and the far end 8.
    const uint32_t farDepth = (d + 64) & 0xFF;
    stored = DepthAt(x1, y1);
    if (farDepth < *stored) {
        Row(y1)[x1] = endColour;
        *stored = farDepth;
    }
}

void ScanRasterizer::DrawCircleUnclipped(int32_t x, int32_t y, int32_t radius) {
    const uint32_t c = penColour_;
    Row(y + radius)[x] = c;
    Row(y - radius)[x] = c;
    Row(y)[x + radius] = c;
    Row(y)[x - radius] = c;
    // Each offset pair is mirrored into eight octants: (3, 4) gives the four points (±3, ±4) and
    // the four points (±4, ±3) around the centre.
    WalkCircle(radius, [&](int32_t i, int32_t yo) {
        Row(y + yo)[x + i] = c;
        Row(y + yo)[x - i] = c;
        Row(y - yo)[x + i] = c;
        Row(y - yo)[x - i] = c;
        Row(y + i)[x + yo] = c;
        Row(y + i)[x - yo] = c;
        Row(y - i)[x + yo] = c;
        Row(y - i)[x - yo] = c;
    });
}

void ScanRasterizer::Clear(uint32_t colour) {
    if (pixels_ == nullptr) return;
    // Goes row by row because pitch_ can exceed width_, and the words between rows are not part of
    // the picture.
    for (int32_t y = 0; y < height_; ++y) FillPixels(Row(y), width_, colour);
}

void ScanRasterizer::DrawImage(int32_t x, int32_t y, const ImageView* image) {
    if (!IsDrawableImage(image)) {
        penColour_ = 0;
        FillCircle(x, y, 3);
        return;
    }
    if (target_ != nullptr && pixels_ != nullptr) BlitImage(*target_, clip_, x, y, image);
}

void ScanRasterizer::ClearDepthBuffer() {
    if (depth_ == nullptr || width_ <= 0 || height_ <= 0) return;
    // One fill covers the whole buffer, as its rows have no gaps; the product is widened first so
    // that it cannot overflow 32 bits.
    FillPixels(depth_, static_cast<int64_t>(width_) * height_, 0xFFFFFFFFu);
}
