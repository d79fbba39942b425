// The plain drawer with depth: every operation goes to its own scan-line
// rasteriser, whose byte-depth forms draw lines and polygons by drawing
// priority. Lines thinner than 2 pixels are not drawn (only decorated ones);
// circles, filled or not, are outlines. Line strips, single segments and
// less-or-equal fills do nothing. The depth target is borrowed and used only
// when it covers the target. UI thread only.
#pragma once

#include "graphics/Drawer.h"
#include "graphics/LineShapeBuilder.h"
#include "graphics/ScanRasterizer.h"

class Drawer2DDepth : public Drawer {
public:
    Drawer2DDepth() = default;

    void AttachSurface(RasterTarget* target) override;
    void Clear(uint32_t colour) override { rasterizer_.Clear(colour); }
    void DrawLineStrip(const PointList&, const LineWidths&, const Pen&) override {}
    // Decoration symbols (dots as round dots, squares, dashes, arrowheads)
    // as open thick rings at the pen depth; else, from width 2, a thick line
    // with grey-green edges. Width 1 or less without decoration: nothing.
    void DrawPolyline(const PointList& list, const Pen& pen, int32_t patternLength,
                      const int32_t* pattern) override;
    void DrawSegment(int32_t, int32_t, int32_t, int32_t, const Pen&) override {}
    // The rasteriser's depth fill at the style's depth. Always true.
    bool FillPolygon(const PointListSet& set, const FillStyle& style, int32_t patternLength,
                     const int32_t* pattern) override;
    void FillPolygonLessEqual(const PointListSet&, const FillStyle&) override {}
    void DrawBitmap(int32_t x, int32_t y, const ImageView* image) override;
    // The outline only, in the fill colour.
    void FillCircle(int32_t x, int32_t y, int32_t radius, const FillStyle& style) override;
    void DrawCircle(int32_t x, int32_t y, int32_t radius, const uint32_t* colour) override;
    void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* colour) override;
    void DrawRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* colour) override;
    void SetDepthSurface(RasterTarget* depthTarget) override;
    void ClearDepth() override;

    ScanRasterizer& Rasterizer() { return rasterizer_; }

private:
    // Hands the depth target's pixels to the rasteriser when they cover the
    // target (same width, at least its height), else none.
    void BindDepth(const RasterTarget* depthTarget);

    LineShapeBuilder shapes_;
    int32_t lastHeight_ = -1;
    ScanRasterizer rasterizer_;
};
