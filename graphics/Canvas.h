// The drawing front-end for map geometries: a geometry whose points are
// already in target pixels, plus the matching part of its GeometryStyle and a
// drawing priority, become drawer records (PointList, Pen, FillStyle) handed
// to one of four drawers: plain, anti-aliased, and a depth-tested form of
// each, chosen by two mode flags. The canvas also owns the depth buffer of the
// target's size and the 3D rasteriser that draws on the same target. Point
// arrays come from the scratch pools and are released after every call.
// Geometries that are too short, longer than one pool block (8192 points) or
// whose arrays cannot be had are skipped silently. Nothing is drawn before the
// first successful SetTarget, nor in depth-test mode while the depth buffer
// could not be allocated. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/MemBlock.h"
#include "graphics/FillStyle.h"
#include "graphics/Pen.h"
#include "graphics/RasterTarget.h"

class Drawer;
class Geometry;
class Rasterizer3D;
class Surface;
struct GeometryStyle;
struct LineStyle;
struct LineWidths;

// Answers an icon id with its image, or null when it has none. The canvas
// borrows it.
class IconSource {
public:
    virtual ~IconSource() = default;
    virtual const Surface* IconFor(int32_t id) = 0;
};

// The pen of a line style at a depth: colours, width and the seven style
// bytes of the style, no side stripes.
Pen MakePen(const LineStyle& line, uint32_t depth);
// The fill of a style's region at a depth: the region colour, the border's
// pen placed 128 behind the fill.
FillStyle MakeFillStyle(const GeometryStyle& style, uint32_t depth);

class Canvas {
public:
    // The four drawers in table order: plain, depth-tested plain,
    // anti-aliased, depth-tested anti-aliased.
    struct Drawers {
        std::unique_ptr<Drawer> plain, plainDepth, antialiased, antialiasedDepth;
    };
    static constexpr uint32_t kNoStripe = kNoSideColour;

    // The four standard drawers, both modes off, default stripe colours
    // (code 1 orange, 2 red, 3 dark red, the others none).
    Canvas();
    // The given drawers instead (every one non-null).
    explicit Canvas(Drawers drawers);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void SetIconSource(IconSource* source) { iconSource_ = source; }
    IconSource* GetIconSource() const { return iconSource_; }
    // The source's image for id; null without a source.
    const Surface* GetIcon(int32_t id) const;

    // Draws into surface from now on (borrowed; it must outlive its use).
    // False, with nothing changed, for null. Otherwise a new depth buffer of
    // the surface's size (values not initialised; empty when it cannot be
    // allocated, which stops depth-tested drawing until the next call), the
    // current drawer and the 3D rasteriser attached to both. True.
    bool SetTarget(Surface* surface);
    // Lets go of the depth buffer and the drawers' stamps, memory of a
    // screen and a half that a finished picture does not need, until
    // AcquireDepth takes them again; nothing without a target.
    void ReleaseDepth();
    // After ReleaseDepth: a new depth buffer, cleared, and the drawers'
    // stamps, and true; nothing otherwise, and false.
    bool AcquireDepth();
    bool HoldsDepth() const { return depthPixels_.data != nullptr; }
    // How many times AcquireDepth took the depth buffer back, for the tests
    // that check a paint does not let it go only to take it again.
    int32_t DepthAcquisitions() const { return depthAcquisitions_; }
    // The colour into every target pixel; nothing without a target.
    void Clear(uint32_t colour);
    bool SupportsAntialiasMode() const { return true; }
    bool SupportsDepthTestMode() const { return true; }
    // Picks the drawer for the new pair of flags, makes it current and
    // attaches it to the target and depth buffer (even when it was current).
    // True.
    bool SetAntialiasMode(bool on);
    bool SetDepthTestMode(bool on);
    bool AntialiasMode() const { return antialias_; }
    bool DepthTestMode() const { return depthTest_; }
    // Stripe codes 1, 2 and 3 take c1, c2, c3; the whole table is then
    // published to StripeColours for the depth-tested anti-aliased fills.
    void SetTrafficColours(uint32_t c1, uint32_t c2, uint32_t c3);
    const std::array<uint32_t, 8>& Colours() const { return colours_; }
    // The current drawer's depth clear in depth-test mode; otherwise nothing.
    void ClearDepth();
    Drawer& CurrentDrawer() { return *current_; }
    // The 3D rasteriser on the canvas's picture and depth, made on first
    // use: a canvas that only draws flat (the flat map, a compass) never
    // holds its vertex pools and span tables.
    ::Rasterizer3D& Rasterizer3D();
    bool HoldsRasterizer3D() const { return rasterizer3D_ != nullptr; }
    const RasterTarget* Target() const { return target_.get(); }
    const RasterTarget& DepthTarget() const { return depthTarget_; }

    // Drawing. Points are read from the geometry in pixels; patterns hold a
    // byte per segment: bits 0..2 the left stripe code, bits 4..6 the right.
    //
    // The icon of style.pointBitmapId centred on point 0, or the drawer's
    // default marker when there is none.
    void DrawPoint(const Geometry& g, const GeometryStyle& style, uint32_t depth);
    // Points 0 and 1 as a line.
    void DrawSegment(const Geometry& g, const LineStyle& line, uint32_t depth);
    // Points 0 and 1 as a line strip with per-point half-widths.
    void DrawTaperedSegment(const Geometry& g, const LineStyle& line, const LineWidths& widths,
                            uint32_t depth);
    // All points as a line strip; nothing below 2 points.
    void DrawTaperedPolyline(const Geometry& g, const LineStyle& line, const LineWidths& widths,
                             uint32_t depth);
    // Nothing below 2 points. With both modes on, segment by segment with
    // side stripes from the pattern (segments past the pattern keep the
    // last stripes) and the arrow end on the last one only; otherwise one
    // polyline without the pattern.
    void DrawPolyline(const Geometry& g, const LineStyle& line, uint32_t depth,
                      int32_t patternLength, const uint8_t* pattern);
    // One pen for all parts; each drawn part (2 points or more) consumes
    // its segment count of pattern bytes.
    void DrawMultiPolyline(const Geometry& g, const LineStyle& line, uint32_t depth,
                           int32_t patternLength, const uint8_t* pattern);
    // The region of style filled and bordered; nothing below 3 points.
    void DrawPolygon(const Geometry& g, const GeometryStyle& style, uint32_t depth,
                     int32_t patternLength, const uint8_t* pattern);
    // The fill where it is nearer or equal (border at the fill's depth);
    // only the depth-tested anti-aliased drawer draws it.
    void DrawPolygonOutline(const Geometry& g, const GeometryStyle& style, uint32_t depth);
    // The rings of all parts with 3 points or more in one even-odd fill
    // (rings inside rings are holes); nothing when any such part cannot be
    // had. Two-point parts are drawn as segments when the line style has
    // dots. With the line style's stripes byte (alternating parts): even
    // parts filled in the border colour, odd ones in the fill colour, and
    // nothing for exactly two parts.
    void DrawMultiPolygon(const Geometry& g, const GeometryStyle& style, uint32_t depth);
    // By kind: point, segment, polyline, multi-polyline, polygon,
    // multi-polygon; nothing for any other kind.
    void DrawGeometry(const Geometry& g, const GeometryStyle& style, uint32_t depth,
                      int32_t patternLength, const uint8_t* pattern);
    // DrawPolygonOutline for polygons; nothing for other kinds.
    void DrawPolygonGeometry(const Geometry& g, const GeometryStyle& style, uint32_t depth);

private:
    Drawer* DrawerFor(bool depthTest, bool antialias) const;
    void MakeCurrent(Drawer* drawer);
    // A depth buffer of the target's size (values not initialised).
    void AllocateDepth();
    // Whether drawing may go ahead: a target, and depth pixels in depth mode.
    bool CanDraw() const;
    void FillSingle(const Geometry& g, const FillStyle& fill, int32_t patternLength,
                    const uint8_t* pattern, bool lessEqual);

    IconSource* iconSource_ = nullptr;
    Drawers drawers_;
    Drawer* current_ = nullptr;
    std::unique_ptr<RasterTarget> target_;
    RasterTarget depthTarget_;
    MemBlock depthPixels_;
    bool depthReleased_ = false;
    int32_t depthAcquisitions_ = 0;
    bool depthTest_ = false;
    bool antialias_ = false;
    std::unique_ptr<::Rasterizer3D> rasterizer3D_;
    std::array<uint32_t, 8> colours_;
};
