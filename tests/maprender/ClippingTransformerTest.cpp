#include "maprender/ClippingTransformer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "mapdata/BufferAllocator.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/PackedGeometry.h"
#include "mapdata/PartListGeometry.h"
#include "maprender/FrameChunkPool.h"
#include "maprender/ViewTransform2D.h"
#include "maprender/ViewTransform3D.h"

namespace {

using Pts = std::vector<int32_t>;

std::unique_ptr<PolylineGeometry> ClipLine(const Pts& xy) {
    auto g = std::make_unique<PolylineGeometry>();
    for (size_t i = 0; i + 1 < xy.size(); i += 2) g->AppendPoint(xy[i], xy[i + 1]);
    return g;
}

std::unique_ptr<PolygonGeometry> Ring(const Pts& xy) {
    auto g = std::make_unique<PolygonGeometry>();
    for (size_t i = 0; i + 1 < xy.size(); i += 2) g->AppendPoint(xy[i], xy[i + 1]);
    return g;
}

// A packed record {count << 8 | type, x0, y0, ...}.
Pts Record(uint32_t type, const Pts& xy) {
    Pts r{static_cast<int32_t>(static_cast<uint32_t>(xy.size() / 2) << 8 | type)};
    r.insert(r.end(), xy.begin(), xy.end());
    return r;
}

// Of the visible area's edges only the last, the far (top) edge, cuts; the
// others only decide whether a geometry is drawn at all.
class ClippingTransformerTest : public ::testing::Test {
protected:
    ClippingTransformerTest() {
        view.SetCoordinateSystem(&cs);
        view.SetScreenSize(200, 100);
        view.SetScale(1000);
        view.SetCentre(7.0, 45.0);
        view.Update();  // the visible area with this centre's correction
        const Rect& r = view.VisibleRect();
        x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
        cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        w = x1 - x0, h = y1 - y0;
    }
    // Projected points lie on the screen, to a pixel.
    void ExpectOnScreen(const Geometry& g) {
        for (int32_t i = 0; i < g.PointCount(); ++i) {
            EXPECT_GE(g.X(i), -1);
            EXPECT_LE(g.X(i), 201);
            EXPECT_GE(g.Y(i), -1);
            EXPECT_LE(g.Y(i), 101);
        }
    }

    UnitCoordinateSystem cs{100000};
    ViewTransform2D view;
    FrameChunkPool pool{1 << 16, 4, nullptr};
    HeapBufferAllocator heap;
    ClippingTransformer t{&view, &pool};
    int32_t x0, y0, x1, y1, cx, cy, w, h;
};

TEST_F(ClippingTransformerTest, PackedGeometriesBeyondTheScratchSizeAreDropped) {
    for (const int32_t points : {8191, 8192}) {
        SCOPED_TRACE(points);
        Pts xy;
        for (int32_t i = 0; i < points; ++i) xy.insert(xy.end(), {cx + i % 7, cy + i % 5});
        Pts record = Record(kRecordPolyline, xy);
        PackedGeometry line(record.data(), false, nullptr);
        t.Transform(&line);
        EXPECT_EQ(t.Output() != nullptr, points == 8191);
        t.ReleaseResults();
    }
}

TEST_F(ClippingTransformerTest, PolygonsAreKeptCutOrDropped) {
    struct Case {
        const char* name;
        Pts ring;
        enum { kSame, kCut, kGone } expect;
    };
    const Case cases[] = {
        {"inside", {cx - w / 4, cy, cx + w / 4, cy, cx, cy + h / 4}, Case::kSame},
        {"outside", {x1 + w, cy, x1 + 2 * w, cy, x1 + w, cy + h / 4}, Case::kGone},
        {"across the far edge", {cx - w / 4, cy, cx + w / 4, cy, cx, y1 + h}, Case::kCut},
    };
    for (const Case& c : cases) {
        for (const bool packed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (packed ? ", packed" : ", vector"));
            Pts record = Record(kRecordPolygon, c.ring);
            std::unique_ptr<Geometry> polygon;
            if (packed) {
                polygon = std::make_unique<PackedGeometry>(kGeometryPolygon, record.data(), false,
                                                           nullptr);
            } else {
                polygon = Ring(c.ring);
            }
            t.TransformOwned(polygon.release());
            switch (c.expect) {
                case Case::kSame:
                    EXPECT_EQ(t.Intermediate(), t.Input());
                    break;
                case Case::kGone:
                    EXPECT_EQ(t.Output(), nullptr);
                    break;
                case Case::kCut:
                    ASSERT_NE(t.Output(), nullptr);
                    EXPECT_NE(t.Output(), t.Input());
                    EXPECT_GE(t.Output()->PointCount(), 4);
                    ExpectOnScreen(*t.Output());
                    break;
            }
            t.ReleaseResults();
        }
    }
}

TEST_F(ClippingTransformerTest, LinesLeavingAndReturningBecomeParts) {
    const Pts zigzag{cx - w / 4, cy, cx, y1 + h, cx + w / 4, cy};
    t.SetAllocator(&heap);
    t.TransformOwned(ClipLine(zigzag).release());
    ASSERT_NE(t.Output(), nullptr);
    EXPECT_EQ(t.Output()->Kind(), kGeometryMultiPolyline);
    EXPECT_EQ(t.Output()->PartCount(), 2);
    for (int32_t i = 0; i < 2; ++i) ExpectOnScreen(*t.Output()->PartAt(i));
    t.ReleaseResults();

    // Coloured pieces cannot be split: the line stays whole with its codes.
    std::vector<uint8_t> codes{0x11, 0x22};
    t.TransformOwned(ClipLine(zigzag).release(), &codes);
    EXPECT_EQ(t.Output(), t.Input());
    EXPECT_EQ(codes, (std::vector<uint8_t>{0x11, 0x22}));
    t.ReleaseResults();

    // A segment beyond the edge is dropped; one across it is cut in place.
    SegmentGeometry out(cx, y1 + h, cx, y1 + 2 * h);
    t.Transform(&out);
    EXPECT_EQ(t.Output(), nullptr);
    SegmentGeometry across(cx, cy, cx, y1 + h);
    t.Transform(&across);
    ASSERT_EQ(t.Output(), &across);
    EXPECT_NEAR(across.Y(1), 0, 1);
}

TEST_F(ClippingTransformerTest, LinesAreDecoratedIntoPolygons) {
    t.SetAllocator(&heap);
    view.SetOption(w / 100);
    t.SetStyleFlag(GeometryTransformer::kShapes, 1);
    const Pts straight{cx - w / 4, cy, cx + w / 4, cy};
    const Pts zigzag{cx - w / 4, cy, cx, y1 + h, cx + w / 4, cy};
    struct Case {
        const char* name;
        int32_t flag;  // -1: the plain outline
        const Pts& line;
        int32_t kind;
        bool hasParts;
    };
    const Case cases[] = {
        {"outline", -1, straight, kGeometryPolygon, false},
        {"dots", GeometryTransformer::kDots, straight, kGeometryMultiPolygon, false},
        {"arrow end", GeometryTransformer::kArrowEnd, straight, kGeometryMultiPolygon, false},
        {"clipped into parts, outlined", -1, zigzag, kGeometryMultiPolygon, true},
        {"clipped into parts, dashed", GeometryTransformer::kDashes, zigzag,
         kGeometryMultiPolygon, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32_t f = GeometryTransformer::kDots; f <= GeometryTransformer::kStripes; ++f) {
            t.SetStyleFlag(f, f == c.flag ? 1 : 0);
        }
        t.TransformOwned(ClipLine(c.line).release());
        ASSERT_NE(t.Output(), nullptr);
        EXPECT_EQ(t.Output()->Kind(), c.kind);
        EXPECT_EQ(t.GetStyleFlag(GeometryTransformer::kHasParts), c.hasParts ? 1 : 0);
        if (c.kind == kGeometryMultiPolygon) {
            EXPECT_GT(t.Output()->PartCount(), 0);
        }
        t.ReleaseResults();
    }
    // A route band is not decorated.
    t.SetStyleFlag(GeometryTransformer::kRouteBand, 1);
    t.TransformOwned(ClipLine(straight).release());
    EXPECT_EQ(t.Output(), t.Input());
    t.ReleaseResults();
}

TEST_F(ClippingTransformerTest, StretchMovesPointsAwayFromTheCentreLine) {
    t.SetStretchY(true);
    EXPECT_FALSE(view.CorrectionEnabled());
    const int32_t centre = view.CentreY();
    PolylineGeometry* line = ClipLine({cx, centre + 100, cx, centre - 10, cx, INT32_MAX - 5}).release();
    t.TransformOwned(line);  // cut at the far edge: the piece is the transformer's
    ASSERT_NE(t.Output(), nullptr);
    // The input itself is stretched, by 1.5 about the centre; a point that
    // would leave the coordinate range stays at its edge.
    EXPECT_EQ(line->Y(0), centre + 150);
    EXPECT_EQ(line->Y(1), centre - 15);
    EXPECT_EQ(line->Y(2), INT32_MAX);
    t.ReleaseResults();
    t.ClearStretchY();
    EXPECT_FALSE(t.StretchY());
}

// A label placed on prepared geometry is re-projected in later frames from
// its map point: in the tilted view that point must land where the frame's
// preparation puts the map (stretched, uncorrected), whatever correction the
// view holds between frames; otherwise labels drift off their roads.
TEST(ClippingTransformerProjectionTest, MapPointsLandWhereTheFramePreparesThem) {
    UnitCoordinateSystem cs{100000};
    ViewTransform3D view{50, 0};
    view.SetCoordinateSystem(&cs);
    view.SetScreenSize(640, 480);
    view.SetTilt(50);
    view.SetScale(200);
    view.SetCentre(7.4246, 43.7384);
    view.Update();
    FrameChunkPool pool{1 << 16, 4, nullptr};
    ClippingTransformer t{&view, &pool};
    const int32_t cx = view.CentreX(), cy = view.CentreY();
    for (const auto& [dx, dy] : {std::pair{0, 0}, {-150, 40}, {200, -120}, {30, 250}}) {
        SCOPED_TRACE(dx);
        t.SetStretchY(true);  // as the frame's preparation
        t.TransformOwned(new PointGeometry(cx + dx, cy + dy));
        ASSERT_NE(t.Output(), nullptr);
        const int32_t px = t.Output()->X(0), py = t.Output()->Y(0);
        t.ReleaseResults();
        t.SetStretchY(false);  // between frames the view corrects again
        int32_t sx = 0, sy = 0;
        t.ProjectAsPrepared(cx + dx, cy + dy, sx, sy);
        EXPECT_LE(std::abs(sx - px), 1);
        EXPECT_LE(std::abs(sy - py), 1);
        EXPECT_TRUE(view.CorrectionEnabled());
    }
}

}  // namespace
