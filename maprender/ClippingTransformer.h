// The geometry transformer of the perspective map: before projecting, it
// drops geometries too large to draw, stretches y when the view asks for it,
// cuts what lies outside the visible area (the area of a tilted view is a
// trapezoid reaching far ahead), and turns lines into the polygons of their
// outline or decoration (LineDecorator), which the canvas fills. Clipped
// pieces come from the frame's clipping storage and live until it is rewound;
// geometries made here are released by ReleaseResults like those of the flat
// transformer. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "mapdata/Clipping.h"
#include "mapdata/PointBuffer.h"
#include "maprender/GeometryTransformer.h"
#include "maprender/LineDecorator.h"

class ClippingTransformer : public GeometryTransformer {
public:
    // Larger packed geometries (over 8191 points) are not drawn: they would
    // not fit the shared clipping scratch.
    static constexpr int32_t kMaxPackedWords = 16384;
    static constexpr double kStretchFactor = 1.5;
    static constexpr int32_t kMostDecoratedTilt = 80;

    // Over the perspective view (not owned); clipped pieces are drawn from
    // clipStorage (not owned, the renderer's per-frame pool).
    ClippingTransformer(ViewTransform* view, PointStorage* clipStorage);

    bool IsClipping() const override { return true; }
    void ResetDecorations() override { decorator_.Reset(); }
    void ProjectAsPrepared(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const override;
    // Output := the input stretched, clipped and decorated; null when it is
    // too large or wholly outside the visible area.
    void Process() override;

    const LineDecorator& Decorator() const { return decorator_; }

private:
    void Stretch();
    void Clip();
    void ClipPolyline();
    void ClipPolygon();
    void Decorate();
    // A geometry over one clipped piece: over the storage's array when it
    // was cut, a copy when it is the input's own array.
    Geometry* WrapPiece(const PointBuffer& piece);

    ViewTransform* view3d_;
    PointStorage* storage_;
    Geometry* result_ = nullptr;
    LineDecorator decorator_;
    HalfPlane scratchPlane_;
    std::vector<PointBuffer> pieces_;
};
