// The one interface through which all 2D drawing of the map and of a few
// widgets goes: clear, polylines with a pen, polygon sets with a fill style,
// circles, rectangles, centred images and a depth buffer. The canvas owns one
// drawer of each kind and switches between them. Drawers keep their own clip
// bounds for their own operations. Targets are borrowed, never owned. UI
// thread only.
#pragma once

#include <cstdint>

#include "graphics/ClipBounds.h"

struct FillStyle;
struct ImageView;
struct Pen;
struct PointList;
struct PointListSet;
struct RasterTarget;

// Half-widths of a line strip, one signed value per point.
struct LineWidths {
    int32_t count = 0;
    const int32_t* halfWidths = nullptr;
};

class Drawer {
public:
    Drawer() = default;
    Drawer(const Drawer&) = delete;
    Drawer& operator=(const Drawer&) = delete;
    virtual ~Drawer() = default;

    virtual void AttachSurface(RasterTarget* target) = 0;
    virtual void Clear(uint32_t colour) = 0;
    virtual void DrawLineStrip(const PointList& list, const LineWidths& widths, const Pen& pen) = 0;
    // The pattern is read by no drawer.
    virtual void DrawPolyline(const PointList& list, const Pen& pen, int32_t patternLength,
                              const int32_t* pattern) = 0;
    virtual void DrawSegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Pen& pen) = 0;
    // Closed rings filled in the fill colour and outlined in the border
    // colour. The pattern is read only by the depth-tested anti-aliased
    // drawer. True when the drawer handled the call.
    virtual bool FillPolygon(const PointListSet& set, const FillStyle& style, int32_t patternLength,
                             const int32_t* pattern) = 0;
    virtual void FillPolygonLessEqual(const PointListSet& set, const FillStyle& style) = 0;
    // The image centred at (x, y); a missing one shows as a small black dot.
    virtual void DrawBitmap(int32_t x, int32_t y, const ImageView* image) = 0;
    virtual void FillCircle(int32_t x, int32_t y, int32_t radius, const FillStyle& style) = 0;
    virtual void DrawCircle(int32_t x, int32_t y, int32_t radius, const uint32_t* colour) = 0;
    virtual void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                          const uint32_t* colour) = 0;
    virtual void DrawRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                          const uint32_t* colour) = 0;
    // Nothing when depthTarget is the one attached already; otherwise
    // attaches it and clears it through ClearDepth.
    virtual void SetDepthSurface(RasterTarget* depthTarget);
    // Nothing in the base.
    virtual void ClearDepth() {}
    // Lets go of memory kept for the attached picture beside the target and
    // the depth buffer (the depth-tested anti-aliased drawer's stamps); the
    // next attach takes it again. Nothing in the base.
    virtual void ReleaseStamps() {}

    // The whole target (zero bounds without one).
    void ResetClip();
    void SetClip(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { clip_ = {x0, x1, y0, y1}; }

    const ClipBounds& Clip() const { return clip_; }
    RasterTarget* Target() const { return target_; }
    RasterTarget* DepthTarget() const { return depthTarget_; }
    RasterTarget* StampTarget() const { return stampTarget_; }
    uint16_t PrimitiveCount() const { return primitiveCount_; }

protected:
    ClipBounds clip_;
    RasterTarget* target_ = nullptr;
    RasterTarget* depthTarget_ = nullptr;
    RasterTarget* stampTarget_ = nullptr;  // 16-bit stamps, depth-tested anti-aliased drawer only
    uint16_t primitiveCount_ = 0;          // advanced per primitive by the anti-aliased drawers
};
