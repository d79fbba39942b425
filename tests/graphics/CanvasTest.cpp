/*
 * Checks what Canvas hands to its drawers and what ends up in the pixels. RecordingCanvas gives
 * Canvas four drawers that write to one log, so a test can compare operation, points, pen, fill
 * and pattern whichever drawer the mode flags pick. PixelCanvas runs the real drawers on a small
 * surface cleared to paper, and its tests sample single pixels or count a colour. Geometries come
 * from Make for one point list and from PartsGeometry for several parts. Target and mode flags
 * stay set on a canvas between calls, so the order of steps within a test matters.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/AllocatorForSize.h"
#include "base/MemBlock.h"
#include "graphics/Canvas.h"
#include "graphics/Drawer.h"
#include "graphics/Drawer2D.h"
#include "graphics/Drawer2DDepth.h"
#include "graphics/DrawerAA.h"
#include "graphics/DrawerAADepth.h"
#include "graphics/PointList.h"
#include "graphics/Surface.h"
#include "mapdata/Geometry.h"
#include "mapdata/GeometryStyle.h"
#include "mapdata/PartListGeometry.h"

namespace {

constexpr uint32_t kPaper = 0xFFFFFFFF;
constexpr uint32_t kFill = 0xFF00C000;
constexpr uint32_t kBorder = 0xFF0000C0;

// A drawer that records what reaches it.
struct Call {
    std::string op;
    std::vector<int32_t> points;
    Pen pen;
    FillStyle fill;
    int32_t patternLength = 0;
    std::vector<int32_t> pattern;
    // Number of point lists in the call; for a fill, points holds the first list only.
    int32_t lists = 0;
};

class RecordingDrawer : public Drawer {
public:
    // The log is shared and not owned; it has to outlive the drawer.
    explicit RecordingDrawer(std::vector<Call>* log) : log_(log) {}
    void AttachSurface(RasterTarget* target) override { target_ = target; }
    void Clear(uint32_t) override {}
    void DrawLineStrip(const PointList& list, const LineWidths&, const Pen& pen) override {
        Record("strip", &list, pen, {}, 0, nullptr, 1);
    }
    void DrawPolyline(const PointList& list, const Pen& pen, int32_t length,
                      const int32_t* pattern) override {
        Record("polyline", &list, pen, {}, length, pattern, 1);
    }
    void DrawSegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Pen& pen) override {
        int32_t pts[4] = {x0, y0, x1, y1};
        PointList list{2, pts};
        Record("segment", &list, pen, {}, 0, nullptr, 1);
    }
    bool FillPolygon(const PointListSet& set, const FillStyle& style, int32_t length,
                     const int32_t* pattern) override {
        // An empty set has no first list to read, so null is passed and the record keeps no
        // points.
        Record("fill", set.count > 0 ? set.lists[0] : nullptr, {}, style, length, pattern,
               set.count);
        return true;
    }
    void FillPolygonLessEqual(const PointListSet& set, const FillStyle& style) override {
        Record("fill<=", set.lists[0], {}, style, 0, nullptr, set.count);
    }
    void DrawBitmap(int32_t x, int32_t y, const ImageView*) override {
        int32_t pts[2] = {x, y};
        PointList list{1, pts};
        Record("bitmap", &list, {}, {}, 0, nullptr, 1);
    }
    // Circles and rectangles leave no record, so an empty log says nothing about them.
    void FillCircle(int32_t, int32_t, int32_t, const FillStyle&) override {}
    void DrawCircle(int32_t, int32_t, int32_t, const uint32_t*) override {}
    void FillRect(int32_t, int32_t, int32_t, int32_t, const uint32_t*) override {}
    void DrawRect(int32_t, int32_t, int32_t, int32_t, const uint32_t*) override {}

private:
    void Record(const char* op, const PointList* list, const Pen& pen, const FillStyle& fill,
                int32_t length, const int32_t* pattern, int32_t lists) {
        Call c{op, {}, pen, fill, length, {}, lists};
        // Two numbers for each point. The copy is needed because callers such as DrawSegment pass
        // stack arrays.
        if (list != nullptr) c.points.assign(list->points, list->points + 2 * list->count);
        if (pattern != nullptr) c.pattern.assign(pattern, pattern + length);
        log_->push_back(c);
    }
    std::vector<Call>* log_;
};

// A multi-part geometry of any kind over heap polylines.
class PartsGeometry : public PartListGeometry {
public:
    explicit PartsGeometry(int32_t kind) : PartListGeometry(kind) {}
    void Add(std::initializer_list<int32_t> xy) {
        auto* part = new PolylineGeometry();
        // Takes two numbers per step, so xy must hold an even count or the iterator would jump
        // past the end.
        for (auto it = xy.begin(); it != xy.end(); it += 2) part->AppendPoint(it[0], it[1]);
        PartListGeometry::Add(part, true);
    }
};

// Builds a geometry from x, y pairs. The returned pointer owns it, so *Polyline({...}) lasts for
// one statement, and tests that use a geometry again keep the pointer in a variable.
template <class G>
std::unique_ptr<G> Make(std::initializer_list<int32_t> xy) {
    auto g = std::make_unique<G>();
    for (auto it = xy.begin(); it != xy.end(); it += 2) g->AppendPoint(it[0], it[1]);
    return g;
}
const auto CanvasPolygon = Make<PolygonGeometry>;
const auto Polyline = Make<PolylineGeometry>;

GeometryStyle AreaStyle() {
    GeometryStyle style;
    // The style holds colours as signed values; the cast keeps the 32 bits, and the log shows
    // kFill again.
    style.regionColour = static_cast<int32_t>(kFill);
    style.border.colour = static_cast<int32_t>(kBorder);
    style.border.penWidth = 0;
    return style;
}

// A canvas whose four drawers record into one log, on a small surface.
struct RecordingCanvas {
    RecordingCanvas()
        : canvas(Canvas::Drawers{
              std::make_unique<RecordingDrawer>(&log), std::make_unique<RecordingDrawer>(&log),
              std::make_unique<RecordingDrawer>(&log), std::make_unique<RecordingDrawer>(&log)}),
          surface(16, 16) {
        canvas.SetTarget(&surface);
    }
    // Declared before canvas, so it is built before the drawers take its address and destroyed
    // after them.
    std::vector<Call> log;
    Canvas canvas;
    Surface surface;
};

// A real canvas on a small surface, cleared to paper.
struct PixelCanvas {
    explicit PixelCanvas(int32_t size = 16) : surface(size, size) {
        canvas.SetTarget(&surface);
        canvas.Clear(kPaper);
    }
    uint32_t At(int32_t x, int32_t y) const { return surface.Pixels()[y * surface.width + x]; }
    int32_t Count(uint32_t colour) const {
        int32_t n = 0;
        for (int32_t i = 0; i < surface.width * surface.height; ++i)
            n += surface.Pixels()[i] == colour;
        return n;
    }
    Canvas canvas;
    Surface surface;
};

TEST(CanvasTest, ModeFlagsPickTheDrawer) {
    Canvas canvas;
    Surface surface(8, 8);
    ASSERT_TRUE(canvas.SetTarget(&surface));
    EXPECT_NE(dynamic_cast<Drawer2D*>(&canvas.CurrentDrawer()), nullptr);
    struct Step {
        bool antialias;  // false: the step switches depth test
        bool on;
        bool (*isExpected)(Drawer&);
    };
    // The flags add up from step to step: antialias, antialias with depth, antialias, neither,
    // depth. Reordering the rows would change the drawer expected from each.
    const Step steps[] = {
        {true, true,
         [](Drawer& d) {
             // Ruling out DrawerAADepth keeps the depth drawer from passing as the plain one.
             return dynamic_cast<DrawerAA*>(&d) != nullptr &&
                    dynamic_cast<DrawerAADepth*>(&d) == nullptr;
         }},
        {false, true, [](Drawer& d) { return dynamic_cast<DrawerAADepth*>(&d) != nullptr; }},
        {false, false,
         [](Drawer& d) {
             return dynamic_cast<DrawerAA*>(&d) != nullptr &&
                    dynamic_cast<DrawerAADepth*>(&d) == nullptr;
         }},
        {true, false, [](Drawer& d) { return dynamic_cast<Drawer2D*>(&d) != nullptr; }},
        {false, true, [](Drawer& d) { return dynamic_cast<Drawer2DDepth*>(&d) != nullptr; }},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(steps[i].antialias ? canvas.SetAntialiasMode(steps[i].on)
                                       : canvas.SetDepthTestMode(steps[i].on));
        EXPECT_TRUE(steps[i].isExpected(canvas.CurrentDrawer()));
        // The drawer made current draws on the canvas's target and depth.
        EXPECT_EQ(canvas.CurrentDrawer().Target(), canvas.Target());
        EXPECT_EQ(canvas.CurrentDrawer().DepthTarget(), &canvas.DepthTarget());
    }
    EXPECT_FALSE(canvas.SetTarget(nullptr));
    EXPECT_EQ(canvas.Target()->width, 8);
}

TEST(CanvasTest, PatternBytesGiveSideStripesPerSegment) {
    RecordingCanvas r;
    // Sets entries 1 to 3 of StripeColours, which the pattern's hex digits select.
    r.canvas.SetTrafficColours(0xA, 0xB, 0xC);
    r.canvas.SetAntialiasMode(true);
    r.canvas.SetDepthTestMode(true);
    EXPECT_EQ(StripeColours[1], 0xAu);
    EXPECT_EQ(StripeColours[3], 0xCu);
    EXPECT_EQ(StripeColours[4], Canvas::kNoStripe);
    LineStyle line;
    line.arrowEnd = 1;
    const auto line5 = Polyline({0, 0, 4, 0, 8, 0, 12, 0, 12, 4});
    const Geometry& g = *line5;
    // The low hex digit picks the left stripe and the high one the right: 0x21 gives entry 1, 0xA,
    // on the left and entry 2, 0xB, on the right. Digits 0 and 4 give no stripe. The line has four
    // segments but only three bytes, so the last segment goes without.
    const uint8_t pattern[] = {0x21, 0x00, 0x44};
    r.canvas.DrawPolyline(g, line, 7, 3, pattern);
    ASSERT_EQ(r.log.size(), 4u);
    const uint32_t none = Canvas::kNoStripe;
    const uint32_t left[] = {0xA, none, none, none};
    const uint32_t right[] = {0xB, none, none, none};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.log[i].op, "segment");
        EXPECT_EQ(r.log[i].points,
                  (std::vector<int32_t>{g.X(int32_t(i)), g.Y(int32_t(i)), g.X(int32_t(i) + 1),
                                        g.Y(int32_t(i) + 1)}));
        EXPECT_EQ(r.log[i].pen.leftColour, left[i]);
        EXPECT_EQ(r.log[i].pen.rightColour, right[i]);
        // The line is split into single segments, so the arrow belongs on the last one alone;
        // otherwise it would appear at inner points too.
        EXPECT_EQ(r.log[i].pen.arrowEnd, i == 3);
        EXPECT_EQ(r.log[i].pen.depth, 7u);
    }
    // Without both modes the pattern is not passed on: one polyline.
    r.log.clear();
    r.canvas.SetAntialiasMode(false);
    r.canvas.DrawPolyline(g, line, 7, 3, pattern);
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log[0].op, "polyline");
    EXPECT_EQ(r.log[0].patternLength, 0);
    EXPECT_TRUE(r.log[0].pen.arrowEnd);
}

TEST(CanvasTest, MultiPolylinePartsConsumeTheirSegmentsOfPattern) {
    RecordingCanvas r;
    PartsGeometry g(kGeometryMultiPolyline);
    g.Add({0, 0, 1, 1, 2, 2});
    g.Add({5, 5});  // too short: drawn not, consumes nothing
    g.Add({3, 3, 4, 4, 5, 5, 6, 6});
    const uint8_t pattern[] = {1, 2, 3, 4, 5};
    LineStyle line;
    // No mode is set here and the pattern still reaches the drawer, unlike DrawPolyline above with
    // depth test alone.
    r.canvas.DrawMultiPolyline(g, line, 0, 5, pattern);
    ASSERT_EQ(r.log.size(), 2u);
    // A part receives everything still unused, not just its own share: the first gets all 5 though
    // it has two segments, and the last, after those two, gets 3.
    EXPECT_EQ(r.log[0].patternLength, 5);
    EXPECT_EQ(r.log[0].pattern, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(r.log[1].patternLength, 3);
    EXPECT_EQ(r.log[1].pattern, (std::vector<int32_t>{3, 4, 5}));
    EXPECT_EQ(r.log[1].points.size(), 8u);
}

TEST(CanvasTest, RecordsFollowTheStyle) {
    RecordingCanvas r;
    GeometryStyle style = AreaStyle();
    style.border.penWidth = 3;
    style.border.dashes = 1;
    const auto triangleHeld = CanvasPolygon({1, 1, 9, 1, 5, 8});
    const Geometry& triangle = *triangleHeld;
    r.canvas.DrawPolygon(triangle, style, 50, 0, nullptr);
    r.canvas.DrawPolygonGeometry(triangle, style, 50);
    // Same points but a polyline: DrawPolygonGeometry draws nothing for it, hence two records from
    // three calls.
    r.canvas.DrawPolygonGeometry(*Polyline({1, 1, 9, 1, 5, 8}), style, 50);
    ASSERT_EQ(r.log.size(), 2u);
    EXPECT_EQ(r.log[0].op, "fill");
    EXPECT_EQ(r.log[0].fill.fillColour, kFill);
    EXPECT_EQ(r.log[0].fill.depth, 50u);
    EXPECT_EQ(r.log[0].fill.border.colour, kBorder);
    EXPECT_EQ(r.log[0].fill.border.width, 3);
    EXPECT_TRUE(r.log[0].fill.border.dashes);
    // The border of the plain fill gets 128 more than the interior, 50 + 128 = 178, while the
    // fill<= record keeps it at 50.
    EXPECT_EQ(r.log[0].fill.border.depth, 178u);
    EXPECT_EQ(r.log[0].fill.border.leftColour, Canvas::kNoStripe);
    EXPECT_EQ(r.log[1].op, "fill<=");
    EXPECT_EQ(r.log[1].fill.border.depth, 50u);
}

TEST(CanvasTest, UnknownKindsAndShortGeometriesDrawNothing) {
    RecordingCanvas r;
    GeometryStyle style = AreaStyle();
    EmptyGeometry empty;
    PartsGeometry seven(7);
    // Enough points to draw, so the kind alone can be the reason for the empty log.
    seven.Add({0, 0, 5, 5, 0, 5});
    r.canvas.DrawGeometry(empty, style, 0, 0, nullptr);
    r.canvas.DrawGeometry(seven, style, 0, 0, nullptr);
    r.canvas.DrawGeometry(*CanvasPolygon({0, 0, 5, 5}), style, 0, 0, nullptr);
    r.canvas.DrawGeometry(*Polyline({0, 0}), style, 0, 0, nullptr);
    EXPECT_TRUE(r.log.empty());
    r.canvas.DrawGeometry(*Polyline({0, 0, 3, 3}), style, 0, 0, nullptr);
    EXPECT_EQ(r.log.size(), 1u);
}

TEST(CanvasTest, NoDepthBufferMeansNoDepthTestedDrawing) {
    // The depth buffer of a target this large cannot be allocated.
    RecordingCanvas r;
    MemBlock tiny;
    tiny.Allocate(AllocatorForSize(64), 64);
    // Claims 900 million pixels over a 64-byte block, so nothing may touch its pixels; the
    // recording drawers never do.
    Surface huge(30000, 30000, tiny, false);
    // The target is accepted even without a depth buffer; drawing calls are dropped later, while
    // depth test is on.
    ASSERT_TRUE(r.canvas.SetTarget(&huge));
    EXPECT_EQ(r.canvas.DepthTarget().pixels, nullptr);
    const auto triangleHeld = CanvasPolygon({1, 1, 9, 1, 5, 8});
    const Geometry& triangle = *triangleHeld;
    r.canvas.SetDepthTestMode(true);
    r.canvas.DrawPolygon(triangle, AreaStyle(), 0, 0, nullptr);
    r.canvas.DrawPolyline(*Polyline({0, 0, 3, 3}), LineStyle{}, 0, 0, nullptr);
    EXPECT_TRUE(r.log.empty());
    // A later target with a buffer draws again.
    ASSERT_TRUE(r.canvas.SetTarget(&r.surface));
    // Depth test is still on, so the new target's buffer is what lets this through.
    r.canvas.DrawPolygon(triangle, AreaStyle(), 0, 0, nullptr);
    EXPECT_EQ(r.log.size(), 1u);
    // Without depth test the missing buffer does not matter, and drawing on the huge target is
    // recorded.
    r.canvas.SetDepthTestMode(false);
    ASSERT_TRUE(r.canvas.SetTarget(&huge));
    r.canvas.DrawPolygon(triangle, AreaStyle(), 0, 0, nullptr);
    EXPECT_EQ(r.log.size(), 2u);
}

TEST(CanvasTest, PolygonsFillOnlyFromThreePoints) {
    PixelCanvas p;
    p.canvas.DrawPolygon(*CanvasPolygon({1, 1, 14, 1}), AreaStyle(), 0, 0, nullptr);
    EXPECT_EQ(p.Count(kPaper), 256);
    // The slanted side is x + y = 15: (3, 3) lies inside with 6, (12, 12) outside with 24. The
    // area is 84.5 pixels, so the floor of 60 leaves room for edge pixels in the border colour.
    p.canvas.DrawPolygon(*CanvasPolygon({1, 1, 14, 1, 1, 14}), AreaStyle(), 0, 0, nullptr);
    EXPECT_EQ(p.At(3, 3), kFill);
    EXPECT_EQ(p.At(12, 12), kPaper);
    EXPECT_GT(p.Count(kFill), 60);
}

TEST(CanvasTest, RingInsideRingStaysEmpty) {
    PixelCanvas p;
    PartsGeometry g(kGeometryMultiPolygon);
    g.Add({1, 1, 15, 1, 15, 15, 1, 15, 1, 1});
    // Both rings count towards one even-odd result: (8, 8) is inside both and stays empty, (13, 8)
    // is inside the outer one alone and is filled.
    g.Add({5, 5, 11, 5, 11, 11, 5, 11, 5, 5});
    p.canvas.DrawMultiPolygon(g, AreaStyle(), 0);
    EXPECT_EQ(p.At(3, 3), kFill);
    EXPECT_EQ(p.At(13, 8), kFill);
    EXPECT_EQ(p.At(8, 8), kPaper);
}

TEST(CanvasTest, AlternatingPartsFillEvenInBorderAndOddInFillColour) {
    GeometryStyle style = AreaStyle();
    // With stripes set, parts 0 and 2 take the border colour and part 1 the fill colour.
    style.line.stripes = 1;
    PartsGeometry two(kGeometryMultiPolygon);
    two.Add({1, 1, 7, 1, 7, 7, 1, 7});
    two.Add({9, 1, 15, 1, 15, 7, 9, 7});
    PixelCanvas p;
    p.canvas.DrawMultiPolygon(two, style, 0);
    // Two parts are too few for this fill, so the canvas stays blank and can serve the next draw
    // too.
    EXPECT_EQ(p.Count(kPaper), 256);

    PartsGeometry three(kGeometryMultiPolygon);
    three.Add({1, 1, 7, 1, 7, 7, 1, 7});
    three.Add({9, 1, 15, 1, 15, 7, 9, 7});
    three.Add({1, 9, 7, 9, 7, 15, 1, 15});
    p.canvas.DrawMultiPolygon(three, style, 0);
    EXPECT_EQ(p.At(4, 4), kBorder);
    EXPECT_EQ(p.At(12, 4), kFill);
    EXPECT_EQ(p.At(4, 12), kBorder);
    EXPECT_EQ(p.At(12, 12), kPaper);
}

class TableIcons : public IconSource {
public:
    // Hands out its own member, so the source has to stay alive while the canvas may still ask it.
    const Surface* IconFor(int32_t id) override { return id == 7 ? &icon : nullptr; }
    Surface icon{3, 3};
};

TEST(CanvasTest, PointsDrawTheirIconOrTheDefaultMarker) {
    PixelCanvas p;
    GeometryStyle style;
    style.pointBitmapId = 7;
    // Without a source: the default dot, centred on the point.
    p.canvas.DrawPoint(PointGeometry(8, 8), style, 0);
    EXPECT_NE(p.At(8, 8), kPaper);
    // Four pixels below the point, which limits how large the dot may be.
    EXPECT_EQ(p.At(8, 12), kPaper);
    TableIcons icons;
    std::fill(icons.icon.Pixels(), icons.icon.Pixels() + 9, 0xFF123456u);
    p.canvas.SetIconSource(&icons);
    p.canvas.DrawPoint(PointGeometry(3, 12), style, 0);
    EXPECT_EQ(p.Count(0xFF123456u), 9);
    // A 3 x 3 icon centred on (3, 12) covers x 2 to 4 and y 11 to 13, so its corner is (2, 11) and
    // all nine pixels show.
    EXPECT_EQ(p.At(2, 11), 0xFF123456u);
    // An id the source does not know: the default dot again.
    style.pointBitmapId = 8;
    p.canvas.DrawPoint(PointGeometry(12, 3), style, 0);
    EXPECT_NE(p.At(12, 3), kPaper);
}

}  // namespace

namespace {

TEST(CanvasTest, DepthModeDrawsTheNearerRoadOnTop) {
    for (bool antialias : {false, true}) {
        SCOPED_TRACE(antialias);
        PixelCanvas p(32);
        p.canvas.SetAntialiasMode(antialias);
        p.canvas.SetDepthTestMode(true);
        p.canvas.ClearDepth();
        LineStyle near, far;
        near.penWidth = far.penWidth = 6;
        near.colour = static_cast<int32_t>(kFill);
        far.colour = static_cast<int32_t>(kBorder);
        near.outlineColour = far.outlineColour = static_cast<int32_t>(kBorder);
        p.canvas.DrawPolyline(*Polyline({2, 16, 30, 16}), near, 10, 0, nullptr);
        // The smaller depth is nearer. The far line is drawn last and would cover the crossing at
        // (16, 16) without the depth test; (16, 5) lies on the far line alone.
        p.canvas.DrawPolyline(*Polyline({16, 2, 16, 30}), far, 20, 0, nullptr);
        EXPECT_EQ(p.At(16, 16), kFill);
        EXPECT_EQ(p.At(16, 5), kBorder);
    }
}

}  // namespace
