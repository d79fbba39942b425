// The plain 2D drawer: every operation goes straight to its own scan-line
// rasteriser, without anti-aliasing and without depth. Pen lines are thick
// polylines with round joins; polygons are filled through crossing lists.
// Line strips, single segments, less-or-equal fills and depth clears do
// nothing. UI thread only.
#pragma once

#include "graphics/Drawer.h"
#include "graphics/ScanRasterizer.h"

class Drawer2D : public Drawer {
public:
    Drawer2D() = default;

    void AttachSurface(RasterTarget* target) override;
    void Clear(uint32_t colour) override { rasterizer_.Clear(colour); }
    void DrawLineStrip(const PointList&, const LineWidths&, const Pen&) override {}
    // A thick open polyline of the pen's width and colour; from width 3 on,
    // edged in the pen's outline colour.
    void DrawPolyline(const PointList& list, const Pen& pen, int32_t patternLength,
                      const int32_t* pattern) override;
    void DrawSegment(int32_t, int32_t, int32_t, int32_t, const Pen&) override {}
    // Always true.
    bool FillPolygon(const PointListSet& set, const FillStyle& style, int32_t patternLength,
                     const int32_t* pattern) override;
    void FillPolygonLessEqual(const PointListSet&, const FillStyle&) override {}
    void DrawBitmap(int32_t x, int32_t y, const ImageView* image) override;
    // A disc in the style's fill colour.
    void FillCircle(int32_t x, int32_t y, int32_t radius, const FillStyle& style) override;
    void DrawCircle(int32_t x, int32_t y, int32_t radius, const uint32_t* colour) override;
    void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* colour) override;
    void DrawRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* colour) override;

    ScanRasterizer& Rasterizer() { return rasterizer_; }

private:
    ScanRasterizer rasterizer_;
};
