/*
 * Turns map geometries that are already in target pixels into point lists, pens and fills, and
 * hands them to whichever of four drawers is current. A target has to be set first: that sizes the
 * depth buffer and attaches both to the current drawer and to the 3D rasteriser if one exists.
 * Switching a mode flag picks another drawer and attaches it afresh. A drawing call checks that it
 * may draw, opens a scope that rewinds the scratch pools at its end, copies points into pool
 * arrays where the drawer wants a list, and then calls the drawer. Pool memory is therefore valid
 * only within one call.
 */
#include "graphics/Canvas.h"

#include <algorithm>
#include <vector>

#include "graphics/Drawer.h"
#include "graphics/Drawer2D.h"
#include "graphics/Drawer2DDepth.h"
#include "graphics/DrawerAA.h"
#include "graphics/DrawerAADepth.h"
#include "graphics/ImageView.h"
#include "graphics/PixelMemory.h"
#include "graphics/PointList.h"
#include "graphics/Rasterizer3D.h"
#include "graphics/RowPointers.h"
#include "graphics/ScratchArena.h"
#include "graphics/Surface.h"
#include "mapdata/Geometry.h"
#include "mapdata/GeometryStyle.h"

namespace {

// Indexed by a three-bit stripe code, so eight entries cover every value that a mask with 7 can
// give. Red is in the low byte: 0x000064FF is red 255, green 100, blue 0.
constexpr std::array<uint32_t, 8> kDefaultColours = {
    0xFFFFFFFF, 0x000064FF, 0x000000FF, 0x00000064, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};

// Rewinds the scratch pools when a drawing call ends, however it ends.
struct ScratchScope {
    // Must be declared before any point list or widened pattern of the call. Locals are destroyed
    // in reverse order, so the lists go first and the pools are rewound last.
    ScratchScope() = default;
    ScratchScope(const ScratchScope&) = delete;
    ScratchScope& operator=(const ScratchScope&) = delete;
    ~ScratchScope() { ResetScratchPools(); }
};

// The first count points of g copied into a pool array; false when they
// cannot be had.
bool CopyPoints(const Geometry& g, int32_t count, PointList& list) {
    // Coordinates lie interleaved as x, y, so count points are 2 * count integers: 2 points copy
    // x0, y0, x1, y1. The caller makes sure that g has at least count points.
    if (!PointPoolFits(count) || !list.Resize(count)) return false;
    std::copy(g.Begin(), g.Begin() + 2 * count, list.points);
    return true;
}

// All points of a ring, closed: the drawers close no ring themselves, while
// map polygons repeat their first point only when the data does.
bool CopyRing(const Geometry& g, PointList& list) {
    // A triangle given as three distinct points becomes four, the last equal to the first; one
    // given as four with the first repeated stays at four. The fit is tested on the count with the
    // closing point, so a ring that only just fits when open can be refused.
    const int32_t n = g.PointCount();
    const bool open = n > 0 && (g.X(0) != g.X(n - 1) || g.Y(0) != g.Y(n - 1));
    const int32_t count = open ? n + 1 : n;
    if (!PointPoolFits(count) || !list.Resize(count)) return false;
    std::copy(g.Begin(), g.Begin() + 2 * n, list.points);
    if (open) {
        list.points[2 * n] = g.X(0);
        list.points[2 * n + 1] = g.Y(0);
    }
    return true;
}

// The pattern bytes widened to the drawers' int array, from the point pool;
// null for an empty pattern or when the pool cannot supply it.
const int32_t* WidenPattern(int32_t length, const uint8_t* pattern) {
    // The result lives in the pool, so the caller needs an open ScratchScope and must not keep the
    // pointer beyond it.
    if (length <= 0 || pattern == nullptr) return nullptr;
    auto* wide = static_cast<int32_t*>(PointPool.Allocate(length, 0));
    if (wide == nullptr) return nullptr;
    std::copy(pattern, pattern + length, wide);
    return wide;
}

}  // namespace

Pen MakePen(const LineStyle& line, uint32_t depth) {
    Pen pen;
    pen.colour = static_cast<uint32_t>(line.colour);
    pen.outlineColour = static_cast<uint32_t>(line.outlineColour);
    pen.width = line.penWidth;
    pen.depth = depth;
    pen.directionArrows = line.directionArrows != 0;
    pen.arrowEnd = line.arrowEnd != 0;
    pen.dots = line.dots != 0;
    pen.squares = line.squares != 0;
    pen.dashes = line.dashes != 0;
    pen.arrowheads = line.arrowheads != 0;
    pen.stripes = line.stripes != 0;
    return pen;
}

FillStyle MakeFillStyle(const GeometryStyle& style, uint32_t depth) {
    FillStyle fill;
    fill.fillColour = static_cast<uint32_t>(style.regionColour);
    fill.border = MakePen(style.border, depth);
    // Replaces the depth just given to MakePen: a fill at 1000 gets its border at 1128.
    // DrawPolygonOutline sets it back.
    fill.border.depth = depth + 128;
    fill.depth = depth;
    return fill;
}

Canvas::Canvas()
    : Canvas(Drawers{std::make_unique<Drawer2D>(), std::make_unique<Drawer2DDepth>(),
                     std::make_unique<DrawerAA>(), std::make_unique<DrawerAADepth>()}) {}

// Members are initialised in the order the class declares them, drawers_ before current_. That is
// why current_ is taken from the member and not from the parameter, which has been moved from by
// then. From here on current_ is never null, and the methods use it unchecked.
Canvas::Canvas(Drawers drawers)
    : drawers_(std::move(drawers)),
      current_(drawers_.plain.get()),
      colours_(kDefaultColours) {}

// Defined here, where Drawer and Rasterizer3D are complete types; the header only declares them,
// and unique_ptr cannot delete an incomplete type.
Canvas::~Canvas() = default;

const Surface* Canvas::GetIcon(int32_t id) const {
    return iconSource_ == nullptr ? nullptr : iconSource_->IconFor(id);
}

bool Canvas::SetTarget(Surface* surface) {
    if (surface == nullptr) return false;
    // Replacing target_ destroys the previous record, so whatever is in use must be attached again
    // before the next drawing. Only the current drawer is handled below; the other three get the
    // new target from MakeCurrent when they are chosen.
    target_ = MakeRasterTarget(*surface);
    depthTarget_.width = target_->width;
    depthTarget_.height = target_->height;
    depthTarget_.stride = target_->stride;
    depthTarget_.bitsPerPixel = target_->bitsPerPixel;
    // Comes after the size fields are filled in, because the row pointers are built from
    // depthTarget_, and before the attach calls, so that these see the new pixels.
    AllocateDepth();
    current_->AttachSurface(target_.get());
    current_->SetDepthSurface(&depthTarget_);
    if (rasterizer3D_ != nullptr) rasterizer3D_->AttachTarget(target_.get(), &depthTarget_, 0);
    return true;
}

::Rasterizer3D& Canvas::Rasterizer3D() {
    // A rasteriser made before there is a target, or while the depth buffer is released, starts
    // unattached; SetTarget and AcquireDepth attach it later because the pointer is then no longer
    // null.
    if (rasterizer3D_ == nullptr) {
        rasterizer3D_ = std::make_unique<::Rasterizer3D>();
        // Attached as SetTarget and AcquireDepth would have left it; while
        // the depth memory is let go it stays without a target.
        if (target_ != nullptr && !depthReleased_) {
            rasterizer3D_->AttachTarget(target_.get(), &depthTarget_, 0);
        }
    }
    return *rasterizer3D_;
}

// Needs a non-null target_. The old buffer goes before the new one is requested, so the two are
// never held together. depthReleased_ is cleared even if the allocation then fails, so
// AcquireDepth alone will not try again.
void Canvas::AllocateDepth() {
    depthReleased_ = false;
    depthPixels_.Release();
    // Worked out in 64 bits, with a negative side counted as 0. 1920 x 1080 gives 8,294,400 bytes;
    // 30000 x 30000 would give 3,600,000,000, above INT32_MAX, so nothing is allocated and CanDraw
    // refuses depth-tested drawing.
    const int64_t bytes = int64_t{std::max(target_->width, 0)} * std::max(target_->height, 0) * 4;
    if (bytes > 0 && bytes <= INT32_MAX) {
        depthPixels_.Allocate(AllocatorForPixels(static_cast<size_t>(bytes)),
                              static_cast<int32_t>(bytes));
    }
    depthTarget_.pixels = static_cast<uint32_t*>(depthPixels_.data);
    BuildRowPointers(depthTarget_);
}

void Canvas::ReleaseDepth() {
    if (target_ == nullptr || depthReleased_) return;
    depthReleased_ = true;
    depthPixels_.Release();
    // With the pixels null, CanDraw stops depth-tested drawing until a buffer is back.
    depthTarget_.pixels = nullptr;
    ReleaseRowPointers(depthTarget_);
    for (Drawer* d : {drawers_.plain.get(), drawers_.plainDepth.get(), drawers_.antialiased.get(),
                      drawers_.antialiasedDepth.get()}) {
        d->ReleaseStamps();
    }
    // Nothing keeps the old buffer's address: the current drawer lets go of
    // it, and the 3D rasteriser of its span buffers too.
    current_->SetDepthSurface(&depthTarget_);
    if (rasterizer3D_ != nullptr) rasterizer3D_->AttachTarget(nullptr, nullptr, 0);
}

// Unlike SetTarget, which leaves the depth values uninitialised, this fills them with 0xFFFFFFFF,
// the largest value and so the farthest, since larger depths lie further behind. The counter goes
// up for each accepted call, before the allocation is tried.
bool Canvas::AcquireDepth() {
    if (target_ == nullptr || !depthReleased_) return false;
    ++depthAcquisitions_;
    AllocateDepth();
    // Cleared as a new frame finds it after the last one.
    for (uint32_t* row : depthTarget_.rows) std::fill(row, row + depthTarget_.width, 0xFFFFFFFFu);
    current_->AttachSurface(target_.get());
    current_->SetDepthSurface(&depthTarget_);
    if (rasterizer3D_ != nullptr) rasterizer3D_->AttachTarget(target_.get(), &depthTarget_, 0);
    return true;
}

void Canvas::Clear(uint32_t colour) {
    if (target_ == nullptr || target_->pixels == nullptr) return;
    // The pixel count is formed in 64 bits, so large sides cannot overflow it. Depth is left
    // alone; ClearDepth handles that separately.
    std::fill(target_->pixels, target_->pixels + int64_t{target_->width} * target_->height, colour);
}

Drawer* Canvas::DrawerFor(bool depthTest, bool antialias) const {
    if (depthTest) return antialias ? drawers_.antialiasedDepth.get() : drawers_.plainDepth.get();
    return antialias ? drawers_.antialiased.get() : drawers_.plain.get();
}

// Attaching is needed on every switch: SetTarget, ReleaseDepth and AcquireDepth tell only the
// drawer that is current at the time, so the one chosen here may still hold an earlier target or
// depth buffer.
void Canvas::MakeCurrent(Drawer* drawer) {
    current_ = drawer;
    current_->AttachSurface(target_.get());
    current_->SetDepthSurface(&depthTarget_);
}

bool Canvas::SetAntialiasMode(bool on) {
    if (!SupportsAntialiasMode()) return false;
    // Combines the new flag with the stored other one, so the modes can be switched in either
    // order: antialiasing turned on while depth testing is on gives the depth-tested anti-aliased
    // drawer.
    MakeCurrent(DrawerFor(depthTest_, on));
    antialias_ = on;
    return true;
}

bool Canvas::SetDepthTestMode(bool on) {
    if (!SupportsDepthTestMode()) return false;
    MakeCurrent(DrawerFor(on, antialias_));
    depthTest_ = on;
    return true;
}

void Canvas::SetTrafficColours(uint32_t c1, uint32_t c2, uint32_t c3) {
    colours_[1] = c1;
    colours_[2] = c2;
    colours_[3] = c3;
    // Codes 0 and 4 to 7 are published with whatever colours_ holds for them. StripeColours is not
    // a member, so it carries the table of the last canvas that called this.
    StripeColours = colours_;
}

void Canvas::ClearDepth() {
    if (depthTest_ && CanDraw()) current_->ClearDepth();
}

bool Canvas::CanDraw() const {
    if (target_ == nullptr) return false;
    return !depthTest_ || depthTarget_.pixels != nullptr;
}

void Canvas::DrawPoint(const Geometry& g, const GeometryStyle& style, uint32_t /*depth*/) {
    if (!CanDraw() || g.PointCount() < 1) return;
    ScratchScope scope;
    const Surface* icon = GetIcon(style.pointBitmapId);
    ImageView view;
    if (icon != nullptr) {
        // The view borrows the icon's pixels and lives on the stack, so it is good for this one
        // call only.
        view = {icon->width, icon->height, 0, kImageFormat32, icon->Pixels(), nullptr};
    }
    current_->DrawBitmap(g.X(0), g.Y(0), icon != nullptr ? &view : nullptr);
}

void Canvas::DrawSegment(const Geometry& g, const LineStyle& line, uint32_t depth) {
    if (!CanDraw() || g.PointCount() < 2) return;
    ScratchScope scope;
    PointList list;
    if (!CopyPoints(g, 2, list)) return;
    current_->DrawPolyline(list, MakePen(line, depth), 0, nullptr);
}

void Canvas::DrawTaperedSegment(const Geometry& g, const LineStyle& line, const LineWidths& widths,
                                uint32_t depth) {
    if (!CanDraw() || g.PointCount() < 2) return;
    ScratchScope scope;
    PointList list;
    if (!CopyPoints(g, 2, list)) return;
    current_->DrawLineStrip(list, widths, MakePen(line, depth));
}

void Canvas::DrawTaperedPolyline(const Geometry& g, const LineStyle& line, const LineWidths& widths,
                                 uint32_t depth) {
    if (!CanDraw() || g.PointCount() < 2) return;
    ScratchScope scope;
    PointList list;
    // Point order and count are kept as in the geometry, so that the per-point widths line up with
    // the list.
    if (!CopyPoints(g, g.PointCount(), list)) return;
    current_->DrawLineStrip(list, widths, MakePen(line, depth));
}

void Canvas::DrawPolyline(const Geometry& g, const LineStyle& line, uint32_t depth,
                          int32_t patternLength, const uint8_t* pattern) {
    const int32_t n = g.PointCount();
    if (!CanDraw() || n < 2) return;
    ScratchScope scope;
    // This branch copies no points and passes coordinates straight to the drawer, so the pool's
    // size limit does not apply to it.
    if (antialias_ && depthTest_) {
        Pen pen = MakePen(line, depth);
        const bool arrowEnd = pen.arrowEnd;
        pen.arrowEnd = false;
        for (int32_t i = 0; i + 1 < n; ++i) {
            // For n = 4 the segments are i = 0, 1, 2, and i + 2 == n holds at i = 2 alone, which
            // puts the arrow at the end of the line and not at each joint.
            if (i + 2 == n && arrowEnd) pen.arrowEnd = true;
            if (i < patternLength && pattern != nullptr) {
                // Byte 0x21 gives left code 1 and right code 2. The masks drop bits 3 and 7 and
                // keep the index inside the eight colours whatever the byte holds.
                pen.leftColour = colours_[pattern[i] & 7];
                pen.rightColour = colours_[(pattern[i] >> 4) & 7];
            }
            current_->DrawSegment(g.X(i), g.Y(i), g.X(i + 1), g.Y(i + 1), pen);
        }
        return;
    }
    PointList list;
    if (!CopyPoints(g, n, list)) return;
    current_->DrawPolyline(list, MakePen(line, depth), 0, nullptr);
}

void Canvas::DrawMultiPolyline(const Geometry& g, const LineStyle& line, uint32_t depth,
                               int32_t patternLength, const uint8_t* pattern) {
    if (!CanDraw()) return;
    ScratchScope scope;
    const Pen pen = MakePen(line, depth);
    // Widened once for all parts; it stays valid through the loop because the pools are rewound
    // only when the scope ends.
    const int32_t* wide = WidenPattern(patternLength, pattern);
    int32_t offset = 0;
    for (int32_t p = 0; p < g.PartCount(); ++p) {
        const Geometry* part = g.PartAt(p);
        if (part == nullptr || part->PointCount() < 2) continue;
        PointList list;
        if (!CopyPoints(*part, part->PointCount(), list)) continue;
        // Pattern bytes left for this part. A length above 0 means offset is below patternLength,
        // so wide + offset is formed only inside the array.
        const int32_t length = std::max(patternLength - offset, 0);
        current_->DrawPolyline(list, pen, length,
                               wide == nullptr || length == 0 ? nullptr : wide + offset);
        // With parts of 3, 1 and 4 points, the first uses bytes 0 and 1, the second is skipped and
        // uses none, and the third starts at byte 2.
        offset += part->PointCount() - 1;
    }
}

void Canvas::FillSingle(const Geometry& g, const FillStyle& fill, int32_t patternLength,
                        const uint8_t* pattern, bool lessEqual) {
    const int32_t n = g.PointCount();
    if (!CanDraw() || n < 3) return;
    ScratchScope scope;
    PointList list;
    PointListSet set;
    if (!CopyRing(g, list) || !set.Init(1)) return;
    // The set only borrows this stack record. The slot is emptied again after drawing, so that it
    // cannot be taken for a heap record of the kind FreeLists deletes.
    set.lists[0] = &list;
    if (lessEqual) {
        current_->FillPolygonLessEqual(set, fill);
    } else {
        current_->FillPolygon(set, fill, patternLength, WidenPattern(patternLength, pattern));
    }
    set.lists[0] = nullptr;
}

void Canvas::DrawPolygon(const Geometry& g, const GeometryStyle& style, uint32_t depth,
                         int32_t patternLength, const uint8_t* pattern) {
    FillSingle(g, MakeFillStyle(style, depth), patternLength, pattern, false);
}

void Canvas::DrawPolygonOutline(const Geometry& g, const GeometryStyle& style, uint32_t depth) {
    FillStyle fill = MakeFillStyle(style, depth);
    // Undoes the 128 that MakeFillStyle added: at depth 1000 both fill and border are compared at
    // 1000.
    fill.border.depth = depth;
    FillSingle(g, fill, 0, nullptr, true);
}

void Canvas::DrawMultiPolygon(const Geometry& g, const GeometryStyle& style, uint32_t depth) {
    const int32_t parts = g.PartCount();
    if (!CanDraw() || parts == 0) return;
    ScratchScope scope;
    // The first pass counts the rings, so that the set can be sized exactly, and draws two-point
    // parts at once. Those segments thus come before any fill, and appear even when there is no
    // ring at all.
    int32_t rings = 0;
    for (int32_t p = 0; p < parts; ++p) {
        const Geometry* part = g.PartAt(p);
        if (part == nullptr) continue;
        if (part->PointCount() >= 3) ++rings;
        if (part->PointCount() == 2 && style.line.dots != 0) {
            current_->DrawSegment(part->X(0), part->Y(0), part->X(1), part->Y(1),
                                  MakePen(style.line, depth));
        }
    }
    if (rings == 0) return;

    // The lists are heap records over pool arrays; the set deletes them.
    struct SetOwner {
        PointListSet set;
        // Frees the lists on every way out, early returns included. Owners are declared after the
        // ScratchScope, so this runs before the pools are rewound.
        ~SetOwner() { set.FreeLists(); }
    };
    const FillStyle fill = MakeFillStyle(style, depth);
    if (style.line.stripes != 0) {
        if (parts == 2) return;
        SetOwner even, odd;
        // Five parts give three even slots (0, 2, 4) and two odd ones (1, 3).
        if (!even.set.Init((parts + 1) / 2) || !odd.set.Init(parts / 2)) return;
        int32_t evenCount = 0, oddCount = 0;
        for (int32_t p = 0; p < parts; ++p) {
            const Geometry* part = g.PartAt(p);
            auto list = std::make_unique<PointList>();
            // Collecting stops at the first part that cannot be had: if part 3 of five fails,
            // parts 0 and 2 are drawn as even and part 1 as odd. A list not yet handed over is
            // freed by its unique_ptr.
            if (part == nullptr || !CopyRing(*part, *list)) break;
            PointListSet& into = p % 2 == 0 ? even.set : odd.set;
            into.lists[p % 2 == 0 ? evenCount++ : oddCount++] = list.release();
        }
        // Only what was collected is drawn.
        even.set.count = evenCount;
        odd.set.count = oddCount;
        FillStyle outer = fill;
        outer.fillColour = outer.border.colour = static_cast<uint32_t>(style.border.colour);
        if (evenCount > 0) current_->FillPolygon(even.set, outer, 0, nullptr);
        if (parts > 1 && oddCount > 0) {
            FillStyle inner = fill;
            inner.fillColour = inner.border.colour = static_cast<uint32_t>(style.regionColour);
            // Drawn after the even parts and at the same depth, so without depth testing the odd
            // parts paint over them.
            current_->FillPolygon(odd.set, inner, 0, nullptr);
        }
        return;
    }
    SetOwner all;
    if (!all.set.Init(rings)) return;
    int32_t index = 0;
    for (int32_t p = 0; p < parts; ++p) {
        const Geometry* part = g.PartAt(p);
        if (part == nullptr || part->PointCount() < 3) continue;
        auto list = std::make_unique<PointList>();
        // One failed ring gives up the whole fill, since in an even-odd fill a missing inner ring
        // would turn its hole into filled area.
        if (!CopyRing(*part, *list)) return;
        // The test for three points matches the counting pass, so index ends exactly at rings.
        // Ownership moves to the set here.
        all.set.lists[index++] = list.release();
    }
    current_->FillPolygon(all.set, fill, 0, nullptr);
}

void Canvas::DrawGeometry(const Geometry& g, const GeometryStyle& style, uint32_t depth,
                          int32_t patternLength, const uint8_t* pattern) {
    // Lines take only style.line, while polygons need the whole style, because their fill and
    // border come from regionColour and border. No scope is opened here: each method called opens
    // its own.
    switch (g.Kind()) {
        case kGeometryPoint:
            DrawPoint(g, style, depth);
            break;
        case kGeometrySegment:
            DrawSegment(g, style.line, depth);
            break;
        case kGeometryPolyline:
            DrawPolyline(g, style.line, depth, patternLength, pattern);
            break;
        case kGeometryMultiPolyline:
            DrawMultiPolyline(g, style.line, depth, patternLength, pattern);
            break;
        case kGeometryPolygon:
            DrawPolygon(g, style, depth, patternLength, pattern);
            break;
        case kGeometryMultiPolygon:
            DrawMultiPolygon(g, style, depth);
            break;
        default:
            break;
    }
}

void Canvas::DrawPolygonGeometry(const Geometry& g, const GeometryStyle& style, uint32_t depth) {
    if (g.Kind() == kGeometryPolygon) DrawPolygonOutline(g, style, depth);
}
