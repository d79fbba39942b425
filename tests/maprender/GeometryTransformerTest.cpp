/*
 * Checks that GeometryTransformer projects a geometry in place, builds a polygon band around a
 * polyline, and cuts a line at the entries of a traffic table. Transform works on a geometry the
 * caller keeps, while TransformOwned takes the geometry over until ReleaseResults, so ownership is
 * checked with a line that counts its destructions. The fixture supplies a fresh 200 x 100 view at
 * scale 1000 for each test, and the transformer holds a pointer to it. Options and style flags
 * therefore have to be set before the transform they should affect.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include "base/SlotCache.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/PartListGeometry.h"
#include "maprender/GeometryTransformer.h"
#include "maprender/ViewTransform2D.h"

namespace {

// A polyline that counts its own destructions.
class TrackedLine : public PolylineGeometry {
public:
    // The list is read as x, y pairs, so it must hold an even number of values; an odd count would
    // step past the end.
    TrackedLine(int* deaths, std::initializer_list<int32_t> xy) : deaths_(deaths) {
        for (auto it = xy.begin(); it != xy.end(); it += 2) AppendPoint(it[0], it[1]);
    }
    // Counts through the caller's pointer, so the counter has to outlive the line, including a
    // line handed over to the transformer.
    ~TrackedLine() override { ++*deaths_; }

private:
    int* deaths_;
};

// Returns a flat copy x0, y0, x1, y1 and so on, which stays valid when the geometry is later
// changed or freed.
std::vector<int32_t> TransformedPointsOf(const Geometry& g) { return {g.Begin(), g.End()}; }

class GeometryTransformerTest : public ::testing::Test {
protected:
    GeometryTransformerTest() {
        view.SetCoordinateSystem(&cs);
        view.SetScreenSize(200, 100);
        view.SetScale(1000);
        view.SetCentre(7.0, 45.0);
        view.Update();
    }
    // A band of the view's option in map units: half-width option x scale / 100.
    void RequestBand(int32_t option, bool arrowHead) {
        view.SetOption(option);
        t.SetStyleFlag(GeometryTransformer::kShapes, 1);
        t.SetStyleFlag(GeometryTransformer::kRouteBand, 1);
        t.SetStyleFlag(GeometryTransformer::kArrowEnd, arrowHead ? 1 : 0);
    }
    // Compares flat coordinate lists with a tolerance of one unit. The size check comes first
    // because it guards the indexing below; when it fails it leaves this helper, not the calling
    // test.
    void ExpectPointsNear(const Geometry& g, const std::vector<int32_t>& expected) {
        ASSERT_EQ(g.End() - g.Begin(), static_cast<ptrdiff_t>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            // The band's directions come from an approximate inverse root.
            EXPECT_NEAR(g.Begin()[i], expected[i], 1);
        }
    }

    // The declaration order matters: the view is given a pointer to cs and t one to the view, and
    // members are destroyed in reverse, so neither pointer outlives its target.
    UnitCoordinateSystem cs{100000};
    ViewTransform2D view;
    GeometryTransformer t{&view};
};

TEST_F(GeometryTransformerTest, WithoutBandTheCallersGeometryIsProjectedInPlace) {
    PolylineGeometry line;
    line.AppendPoint(view.CentreX(), view.CentreY());
    line.AppendPoint(view.CentreX() + 1000, view.CentreY() - 500);
    line.AppendPoint(view.VisibleRect().x0, view.VisibleRect().y1);
    // The expected screen points are worked out before Transform, which overwrites the map
    // coordinates in the line itself.
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < line.PointCount(); ++i) {
        int32_t sx = 0, sy = 0;
        view.WorldToScreen(line.X(i), line.Y(i), sx, sy);
        expected.insert(expected.end(), {sx, sy});
    }
    t.Transform(&line);
    EXPECT_EQ(t.Output(), &line);
    EXPECT_EQ(TransformedPointsOf(line), expected);
    // The centre lands on the screen centre, y grows downwards.
    EXPECT_EQ(line.X(0), view.ScreenCentreX());
    EXPECT_EQ(line.Y(0), view.ScreenCentreY());
    // The second point lies 1000 units right of the centre and 500 lower in map y, so both of its
    // screen coordinates must be larger.
    EXPECT_GT(line.X(1), line.X(0));
    EXPECT_GT(line.Y(1), line.Y(0));
    // A band is only built for polylines with both flags.
    RequestBand(3, false);
    // Clearing one flag after RequestBand leaves kShapes set, which shows that kShapes alone does
    // not produce a band.
    t.SetStyleFlag(GeometryTransformer::kRouteBand, 0);
    PolylineGeometry other;
    other.AppendPoint(0, 0);
    other.AppendPoint(10, 0);
    t.Transform(&other);
    EXPECT_EQ(t.Output(), &other);
}

TEST_F(GeometryTransformerTest, RouteBandsInMapUnits) {
    view.SetOption(3);  // half-width 3 px x scale 1000 / 100 = 30 units: sides 20, ends 30
    // A line of n points gives 2n + 3 band points: n on the left, a tip, n on the right, a tail
    // and the closing point, so 7 for two points. In the diagonal case the leaning side vector is
    // still scaled to length 20, giving about (-18, 8), and each end reaches 30 / sqrt(2), about
    // 21, along both axes.
    struct Case {
        const char* name;
        std::vector<int32_t> line;
        std::vector<int32_t> band;
    } cases[] = {
        {"two points: left, tip, right, tail, closing",
         {0, 0, 1000, 0},
         {0, 20, 1000, 20, 1030, 0, 1000, -20, 0, -20, -30, 0, 0, 20}},
        {"three points, corners not mitred",
         {0, 0, 1000, 0, 2000, 0},
         {0, 20, 1000, 20, 2000, 20, 2030, 0, 2000, -20, 1000, -20, 0, -20, -30, 0, 0, 20}},
        // The side vector (-1.5 dy, 0.667 dx) leans against the map's y squeeze.
        {"diagonal",
         {0, 0, 1000, 1000},
         {-18, 8, 981, 1008, 1021, 1021, 1018, 991, 18, -8, -21, -21, -18, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolylineGeometry line;
        for (size_t i = 0; i < c.line.size(); i += 2) line.AppendPoint(c.line[i], c.line[i + 1]);
        // BuildRouteBand is called directly, so no style flags are needed. The caller owns the new
        // geometry, and a line with fewer than two points, like the single one below, yields null.
        std::unique_ptr<Geometry> band(t.BuildRouteBand(line, false));
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->Kind(), kGeometryPolygon);
        ExpectPointsNear(*band, c.band);
    }
    PolylineGeometry single;
    single.AppendPoint(5, 5);
    EXPECT_EQ(t.BuildRouteBand(single, false), nullptr);
}

// With an arrow head the band keeps its 2n + 3 points, but the tip at 2030 is replaced by a second
// copy of the right-hand corner (2000, -20), which makes that end flat. The triangle is a separate
// part: its wings reach 2.5 x 20 = 50 to the sides and its tip 2.5 x 30 = 75 beyond the last
// point.
TEST_F(GeometryTransformerTest, ArrowHeadEndsTheBandFlatBesideATriangle) {
    view.SetOption(3);
    PolylineGeometry line;
    for (int32_t x : {0, 1000, 2000}) line.AppendPoint(x, 0);
    std::unique_ptr<Geometry> result(t.BuildRouteBand(line, true));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Kind(), kGeometryMultiPolygon);
    ASSERT_EQ(result->PartCount(), 2);
    ExpectPointsNear(*result->PartAt(0), {0, 20, 1000, 20, 2000, 20, 2000, -20, 2000, -20, 1000,
                                          -20, 0, -20, -30, 0, 0, 20});
    // Wings 2.5 x the side, tip 2.5 x the end, closed.
    ExpectPointsNear(*result->PartAt(1), {2000, 50, 2075, 0, 2000, -50, 2000, 50});
}

TEST_F(GeometryTransformerTest, TransformOwnedOfPartsCollectsTheTransformedParts) {
    int deaths = 0;
    auto* parts = new MultiPolylineGeometry();
    auto* a = new TrackedLine(&deaths, {view.CentreX(), view.CentreY(), view.CentreX() + 10, 0});
    auto* b = new TrackedLine(&deaths, {view.CentreX(), view.CentreY(), 0, 0});
    parts->AddPart(a);
    parts->AddPart(b);
    // From here the transformer owns the container and its parts; a and b stay usable as plain
    // pointers until ReleaseResults.
    t.TransformOwned(parts);
    Geometry* result = t.OwnedResult();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Kind(), kGeometryMultiPolygon);
    ASSERT_EQ(result->PartCount(), 2);
    // Without bands the result collection holds the very same part objects as the input, so the
    // release has to free them once although two containers refer to them.
    EXPECT_EQ(result->PartAt(0), a);
    EXPECT_EQ(result->PartAt(1), b);
    EXPECT_EQ(a->X(0), view.ScreenCentreX());  // projected in place
    t.ReleaseResults();
    EXPECT_EQ(deaths, 2);  // the input with its parts, once each
    EXPECT_EQ(t.Output(), nullptr);
    EXPECT_EQ(t.Input(), nullptr);

    // With bands, the collection owns the bands and the input keeps its parts.
    RequestBand(3, false);
    parts = new MultiPolylineGeometry();
    parts->AddPart(new TrackedLine(&deaths, {0, 0, 1000, 0}));
    t.TransformOwned(parts);
    ASSERT_EQ(t.OwnedResult()->PartCount(), 1);
    EXPECT_EQ(t.OwnedResult()->PartAt(0)->PointCount(), 7);
    t.ReleaseResults();
    // The band is not a TrackedLine, so the count rises by one for the input part alone.
    EXPECT_EQ(deaths, 3);
}

TEST_F(GeometryTransformerTest, KeepFlagLeavesInputAndResultToTheCaller) {
    int deaths = 0;
    RequestBand(3, false);
    // The order of the rounds matters for the counts: the first frees its input and brings deaths
    // to 1, the second must leave it at 1 until the explicit delete.
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        t.SetKeep(keep);
        auto* line = new TrackedLine(&deaths, {0, 0, 1000, 0});
        t.TransformOwned(line);
        // The pointer is fetched before ReleaseResults because OwnedResult is null afterwards,
        // even when the keep flag leaves the band alive for the caller to delete.
        Geometry* band = t.OwnedResult();
        ASSERT_NE(band, line);
        t.ReleaseResults();
        EXPECT_EQ(t.OwnedResult(), nullptr);
        if (keep) {
            EXPECT_EQ(deaths, 1);  // only the earlier round's input
            EXPECT_EQ(band->PointCount(), 7);
            delete band;
            delete line;
        } else {
            EXPECT_EQ(deaths, 1);
        }
    }
    EXPECT_EQ(deaths, 2);
    // Without a band the one geometry is input and result: freed once.
    t.SetKeep(false);
    t.SetStyleFlag(GeometryTransformer::kRouteBand, 0);
    t.TransformOwned(new TrackedLine(&deaths, {0, 0, 5, 5}));
    EXPECT_EQ(t.OwnedResult(), t.Output());
    t.ReleaseResults();
    EXPECT_EQ(deaths, 3);
}

TEST_F(GeometryTransformerTest, StretchFollowsTheViewsCorrection) {
    EXPECT_FALSE(t.StretchY());  // the view corrects by default
    t.SetStretchY(true);
    EXPECT_TRUE(t.StretchY());
    EXPECT_FALSE(view.CorrectionEnabled());
    t.SetStretchY(false);
    EXPECT_TRUE(view.CorrectionEnabled());
    // Clearing differs from setting false: the stretch is off in both cases, but here the view's
    // correction ends up off too instead of on.
    t.ClearStretchY();
    EXPECT_FALSE(t.StretchY());
    EXPECT_FALSE(view.CorrectionEnabled());
    view.SetCorrectionEnabled(false);
    // A new transformer takes its starting value from the view, so with the correction off it
    // begins stretched.
    GeometryTransformer fresh(&view);
    EXPECT_TRUE(fresh.StretchY());
}

// Entry positions run from 0 to 255 along the line. Cuts are interpolated between the positions of
// the neighbouring vertices: position 200 between vertices at 127 and 255 gives 500 + 500 x 73 /
// 128, about 785. In the expected codes the low two bits of an entry's code move to the high
// nibble and the bits above them to the low one, so 6 (binary 110) becomes 0x21. There is one code
// per output segment, and 0 marks stretches without an entry.
TEST_F(GeometryTransformerTest, TrafficSplitCutsAtEntriesAndSwapsCodeFields) {
    struct Case {
        const char* name;
        std::vector<int32_t> line;
        std::vector<uint8_t> entries;  // start, end, code
        std::vector<int32_t> points;
        std::vector<uint8_t> codes;
    } cases[] = {
        {"empty table", {0, 0, 500, 0, 1000, 0}, {}, {0, 0, 500, 0, 1000, 0}, {0, 0}},
        {"whole line, fields swapped",
         {0, 0, 500, 0, 1000, 0},
         {0, 255, 6},
         {0, 0, 500, 0, 1000, 0},
         {0x21, 0x21}},
        {"inside one segment",
         {0, 0, 1000, 0},
         {51, 153, 1},
         {0, 0, 199, 0, 599, 0, 1000, 0},
         {0, 0x10, 0}},
        {"repeated points dropped",
         {0, 0, 0, 0, 1000, 0, 1000, 0},
         {51, 153, 1},
         {0, 0, 199, 0, 599, 0, 1000, 0},
         {0, 0x10, 0}},
        {"start at the previous end adds no point",
         {0, 0, 1000, 0},
         {0, 100, 4, 100, 255, 2},
         {0, 0, 392, 0, 1000, 0},
         {0x01, 0x20}},
        // The middle vertex lies at position 127.
        {"ends on a vertex, next starts there",
         {0, 0, 500, 0, 1000, 0},
         {0, 127, 4, 127, 255, 2},
         {0, 0, 500, 0, 1000, 0},
         {0x01, 0x20}},
        {"ends on a vertex, next starts later",
         {0, 0, 500, 0, 1000, 0},
         {0, 127, 4, 200, 255, 2},
         {0, 0, 500, 0, 785, 0, 1000, 0},
         {0x01, 0, 0x20}},
        {"starts on a vertex",
         {0, 0, 500, 0, 1000, 0},
         {127, 255, 2},
         {0, 0, 500, 0, 1000, 0},
         {0, 0x20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolylineGeometry line;
        for (size_t i = 0; i < c.line.size(); i += 2) line.AppendPoint(c.line[i], c.line[i + 1]);
        TrafficSegmentTable table;
        // Three bytes make one entry. The table only points into the case's vector, which outlives
        // the call.
        table.count = static_cast<uint8_t>(c.entries.size() / 3);
        table.entries = c.entries.data();
        // The 99 must be gone afterwards: the split replaces the vector's old contents and does
        // not append to them.
        std::vector<uint8_t> codes = {99};
        std::unique_ptr<Geometry> split(t.SplitByTrafficSegments(&line, table, &codes));
        ASSERT_NE(split, nullptr);
        EXPECT_EQ(split->Kind(), kGeometryPolyline);
        EXPECT_EQ(split->StorageSize(), 2 * split->PointCount() + 1);
        EXPECT_EQ(TransformedPointsOf(*split), c.points);
        EXPECT_EQ(codes, c.codes);
    }
    // Nothing to split.
    PolylineGeometry same;
    same.AppendPoint(7, 7);
    same.AppendPoint(7, 7);
    // Two equal points collapse to one, which leaves no segment to cut. The null codes pointer is
    // accepted in these calls.
    EXPECT_EQ(t.SplitByTrafficSegments(&same, TrafficSegmentTable{}, nullptr), nullptr);
    PolygonGeometry area;
    for (int32_t p : {0, 10, 20}) area.AppendPoint(p, p * p);
    EXPECT_EQ(t.SplitByTrafficSegments(&area, TrafficSegmentTable{}, nullptr), nullptr);
    EXPECT_EQ(t.SplitByTrafficSegments(nullptr, TrafficSegmentTable{}, nullptr), nullptr);
}

TEST_F(GeometryTransformerTest, TrafficSplitHandsTheEntriesBackOnEveryPath) {
    SlotCache cache(4096, 64);
    auto* entries = static_cast<uint8_t*>(cache.Allocate(1, 0, 64));
    ASSERT_NE(entries, nullptr);
    const uint8_t table[] = {0, 255, 6};
    std::copy(std::begin(table), std::end(table), entries);
    ASSERT_GE(cache.SetUserValue(entries, 7), 0);
    PolylineGeometry road, point;
    road.AppendPoint(0, 0);
    road.AppendPoint(1000, 0);
    point.AppendPoint(5, 5);
    for (const Geometry* g :
         {static_cast<const Geometry*>(&road), static_cast<const Geometry*>(&point),
          static_cast<const Geometry*>(nullptr)}) {
        // Takes the reference that the split is expected to give back, also when it returns null
        // for the single point or the null geometry. Had it been kept, the Release below would
        // return true.
        ASSERT_TRUE(cache.AddRef(entries));
        std::unique_ptr<Geometry> split(
            t.SplitByTrafficSegments(g, TrafficSegmentTable{1, entries, &cache}, nullptr));
        EXPECT_EQ(split != nullptr, g == &road);
        EXPECT_FALSE(cache.Release(entries));  // the split gave the one reference back
    }
}

}  // namespace
