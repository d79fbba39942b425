// The route tree as the calculation fills it: segment times, leg totals
// and bounds, parts and routes, junction categories, the off-road route and
// its fixed map context.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "mapdata/AttributeSchema.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/DataKeyProvider.h"
#include "mapdata/Geometry.h"
#include "mapdata/MapFolder.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/ObjectCollector.h"
#include "routing/DirectRoute.h"
#include "routing/GraphManager.h"
#include "routing/GraphRoute.h"
#include "routing/MapObjectStore.h"
#include "tests/routing/AsciiGraph.h"
#include "tests/routing/GraphWorld.h"

// Builds route trees by hand, from segments through legs and parts to whole routes, and checks the
// times, lengths, bounds and branch lists they answer. Graph-backed trees are filled through two
// small helpers, while straight-line routes are laid along the equator, where a leg's length can
// be chosen to the metre. The junction test joins a small drawn graph to a fake road layer through
// the edge ids both share. The Rect printer makes failed bounds readable; it has to stay in Rect's
// own namespace, outside the unnamed one, because GoogleTest finds it by argument-dependent
// lookup.
void PrintTo(const Rect& r, std::ostream* os) {
    *os << "{" << r.x0 << ", " << r.y0 << ", " << r.x1 << ", " << r.y1 << "}";
}

namespace {

// The nodes are derived from the id, so segments with consecutive ids join up: segment 1 runs from
// node 1 to node 2, where segment 2 starts. Flags keep their default, and a test that needs them
// sets them afterwards.
EdgeSegment Segment(int32_t id, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t length,
                    int32_t speed = 50) {
    EdgeSegment s;
    s.edgeId = id;
    s.firstNode = id;
    s.secondNode = id + 1;
    s.firstX = x0;
    s.firstY = y0;
    s.secondX = x1;
    s.secondY = y1;
    s.length = length;
    s.speed = speed;
    return s;
}

// The fold pushes the arguments in the order given, and UpdateTotals runs after the last push so
// that the totals and bounds cover the whole leg. An empty argument list is valid too: the fold
// then does nothing and the leg has no segments.
template <typename... Segments>
std::unique_ptr<GraphRouteLeg> Leg(Segments&&... segments) {
    auto leg = std::make_unique<GraphRouteLeg>();
    (leg->Segments().push_back(std::forward<Segments>(segments)), ...);
    leg->UpdateTotals();
    return leg;
}

// Rounding to the nearest second would fail here: 9 at speed 50 is 0.648 s and must give 0, and
// 1000 * 36 / 130 = 276 (from 276.9), / 10 = 27, where rounding would give 28.
TEST(RouteTreeTest, SegmentTimeTruncatesTwice) {
    const struct {
        int32_t length, speed, seconds;
    } cases[] = {
        {250, 50, 18},  // 250 * 36 / 50 = 180, / 10 = 18
        {9, 50, 0},     // 9 * 36 / 50 = 6, / 10 = 0
        {1000, 130, 27},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Segment(1, 0, 0, 0, 0, c.length, c.speed).GetTime(), c.seconds) << c.length;
    }
    GraphEdge edge;
    edge.id = 7;
    // The flags are set together so that one segment shows how each query reads them. The edge id
    // 7 must not turn up as the object id, which stays 0 for a segment made from a graph edge.
    edge.flags = kSegmentOneWay | kSegmentAgainstWay | kSegmentMissingNode;
    const EdgeSegment made = MakeEdgeSegment(edge);
    EXPECT_EQ(made.GetType(), kRouteSegmentType);
    EXPECT_EQ(made.GetObjectId(), 0);
    EXPECT_FALSE(made.IsDirectionAllowed());
    EXPECT_FALSE(made.IsTwoWay());
    EXPECT_TRUE(made.HasFlag200());
    EXPECT_FALSE(made.HasFlag40());
}

TEST(RouteTreeTest, LegTotalsAndBoundsComeFromItsSegments) {
    // (0,0) -> (100,-50) -> (300,20): bounds from the first segment's box
    // and the later end points.
    auto leg = Leg(Segment(1, 0, 0, 100, -50, 250), Segment(2, 100, -50, 300, 20, 1000));
    // The second segment takes 1000 * 36 / 50 = 720, / 10 = 72 seconds. Segment times are
    // truncated before they are added.
    EXPECT_EQ(leg->GetTime(), 18 + 72);
    EXPECT_EQ(leg->GetLength(), 1250);
    EXPECT_EQ(leg->GetBounds(), (Rect{0, -50, 300, 20}));

    // A last segment without its second node: the square of 0.9 x 100
    // around its first point, {210, -70, 390, 110}.
    EdgeSegment open = Segment(3, 300, 20, 0, 0, 100);
    open.secondNode = 0;
    open.flags = kSegmentMissingNode;
    auto withOpenEnd = Leg(Segment(1, 0, 0, 300, 20, 10), std::move(open));
    // The first segment's box {0, 0, 300, 20} joined with that square: the left edge 0 comes from
    // the first segment, the other three sides from the square.
    EXPECT_EQ(withOpenEnd->GetBounds(), (Rect{0, -70, 390, 110}));

    // A leg without segments answers zeros, and asking it for segment 0 gives null instead of
    // reading past the end.
    auto empty = Leg();
    EXPECT_EQ(empty->GetBounds(), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(empty->GetTime(), 0);
    EXPECT_EQ(empty->GetSegment(0), nullptr);
}

TEST(RouteTreeTest, EraseFrontDropsTravelledSegments) {
    auto leg =
        Leg(Segment(1, 0, 0, 1, 0, 10), Segment(2, 1, 0, 2, 0, 10), Segment(3, 2, 0, 3, 0, 10));
    // The argument is a count, not an index: 0 removes nothing, 2 leaves the third segment in
    // front, and a count beyond the end, 5 with one segment left, empties the leg.
    leg->EraseFront(0);
    EXPECT_EQ(leg->GetSegmentCount(), 3);
    leg->EraseFront(2);
    ASSERT_EQ(leg->GetSegmentCount(), 1);
    EXPECT_EQ(leg->GetSegment(0)->GetEdgeId(), 3);
    leg->EraseFront(5);
    EXPECT_EQ(leg->GetSegmentCount(), 0);
}

TEST(RouteTreeTest, PartsAndRoutesKeepBoundsAndTotals) {
    GraphRoute route;
    EXPECT_EQ(route.GetTime(), 0);
    EXPECT_EQ(route.GetLength(), 0);

    // Bounds, totals and leg order need neither of the constructor's two pointers, so both are
    // null here.
    auto part = std::make_unique<GraphRoutePart>(nullptr, nullptr);
    part->AddLeg(Leg(Segment(1, 0, 0, 100, 100, 250)), false);
    part->AddLeg(Leg(), false);  // no segments: the bounds stay
    // With true the leg goes in at the front, with false at the back. The order is now edge 2,
    // edge 1, empty leg, which is why LegAt(0) answers edge 2 below.
    part->AddLeg(Leg(Segment(2, -50, 20, 0, 0, 1000)), true);
    EXPECT_EQ(part->Bounds(), (Rect{-50, 0, 100, 100}));
    EXPECT_EQ(part->LegAt(0)->GetSegment(0)->GetEdgeId(), 2);
    EXPECT_EQ(part->GetTime(), 18 + 72);
    EXPECT_EQ(part->GetLength(), 1250);

    // The route owns the part from here on and the local pointer is null, so the part is reached
    // through PartAt.
    route.AddPart(std::move(part));
    EXPECT_EQ(route.Bounds(), (Rect{-50, 0, 100, 100}));
    EXPECT_EQ(route.GetTime(), 90);
    EXPECT_EQ(route.GetLength(), 1250);

    RoutePart& first = *route.PartAt(0);
    // An index outside 0 to LegCount() - 1 answers null and removes nothing; both neighbours of
    // the valid range are tried.
    EXPECT_EQ(first.RemoveLeg(-1), nullptr);
    EXPECT_EQ(first.RemoveLeg(first.LegCount()), nullptr);
    // Ownership of the removed leg passes to the caller. This is the leg of edge 2, the one that
    // stretched the bounds to x = -50.
    std::unique_ptr<RouteLeg> removed = first.RemoveLeg(0);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(first.LegCount(), 2);
    EXPECT_EQ(route.Bounds(), (Rect{-50, 0, 100, 100}));  // until recomputed
    // Removing a leg does not shrink the bounds. The explicit call does, and the left edge moves
    // from -50 back to 0.
    route.RecomputeBounds();
    EXPECT_EQ(route.Bounds(), (Rect{0, 0, 100, 100}));
}

// The outcome for one branch depends on the others in the list: 5 turns into 12 beside 13 but
// stays 5 beside 2. Results are compared by position, so the replacement must also keep the order
// of the branches.
TEST(RouteTreeTest, MajorBranchesAreDowngradedOnlyBesideMinorOnes) {
    const struct {
        const char* name;
        std::vector<int32_t> categories, expected;
    } cases[] = {
        {"5 beside 13", {5, 13}, {12, 13}},
        {"5 beside 2", {5, 2}, {5, 2}},
        {"every replacement", {4, 7, 8, 9, 10, 11, 22, 20}, {12, 12, 13, 13, 15, 17, 18, 20}},
        {"minor only", {12, 14}, {12, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<RouteSegment>> branches;
        for (int32_t category : c.categories) {
            branches.push_back(std::make_unique<EdgeSegment>());
            branches.back()->SetType(category);
        }
        DowngradeMajorBranches(branches);
        std::vector<int32_t> types;
        for (const auto& b : branches) types.push_back(b->GetType());
        EXPECT_EQ(types, c.expected);
    }
}

TEST(RouteTreeTest, TheMapObjectStoreIsAFixedUnitMap) {
    const MapObjectStore& store = MapObjectStore::Instance();
    ASSERT_NE(store.GetCoordinateSystem(), nullptr);
    EXPECT_EQ(store.GetCoordinateSystem()->GetUnitsPerDegree(), 100000);
    // 12.345674 degrees is 1234567.4 units, and the fraction is dropped.
    EXPECT_EQ(store.GetCoordinateSystem()->ToUnits(12.345674), 1234567);
    ASSERT_NE(store.Product(), nullptr);
    EXPECT_EQ(store.Product()->name, BuiltInDataKeys().MapReaderPassword());
    EXPECT_EQ(store.Product()->name.size(), 12u);
}

// Points along the equator whose distance is exactly `metres`: the first
// unit offset at which the measure reaches it.
std::vector<DegreePoint> EquatorLegs(const std::vector<int32_t>& metres) {
    const CoordinateSystem& cs = *MapObjectStore::Instance().GetCoordinateSystem();
    std::vector<DegreePoint> points{{0.0, 0.0}};
    int32_t x = 0;
    for (int32_t m : metres) {
        // Starts about 20 units below the estimate, so that the loop climbs to the distance from
        // beneath: 1000 m gives 898 - 20 = 878. The int32_t product m * 100000 fits up to m =
        // 21474.
        int32_t dx = m * 100000 / 111320 - 20;
        while (cs.DistanceUnits(x, 0, x + dx, 0) < m) ++dx;
        // One unit is about 1.1 m, so the measure can step over a metre value. A length that
        // cannot be hit exactly is reported here and not as a puzzling difference in the calling
        // test.
        EXPECT_EQ(cs.DistanceUnits(x, 0, x + dx, 0), m);
        // The next leg starts where this one ended, so n lengths give n + 1 points.
        x += dx;
        points.push_back({cs.ToDegrees(x), 0.0});
    }
    return points;
}

TEST(RouteTreeTest, DirectLegsCarryAPointEveryFiveKilometres) {
    const struct {
        int32_t metres;
        int32_t points;
    } cases[] = {{4999, 2}, {5000, 3}, {12000, 4}};
    // The number of inner points is the length divided by 5000, rounded down: none for 4999, one
    // for 5000, two for 12000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metres);
        DirectRoute route(EquatorLegs({c.metres}), 1);
        const RouteSegment& s = *route.PartAt(0)->LegAt(0)->GetSegment(0);
        EXPECT_EQ(s.GetLength(), c.metres);
        ASSERT_NE(s.GetGeometry(), nullptr);
        const Geometry& g = *s.GetGeometry();
        ASSERT_EQ(g.PointCount(), c.points);
        const int32_t n = c.points - 2;
        for (int32_t k = 1; k <= n; ++k) {
            // The inner points divide the leg evenly and do not sit at 5 km marks: the 12000 m leg
            // has them at its thirds, 4 km apart. Multiplying before dividing matters, since
            // dividing first would lose the remainder k times over.
            EXPECT_EQ(g.X(k), s.GetFirstX() + k * (s.GetSecondX() - s.GetFirstX()) / (n + 1));
        }
        EXPECT_EQ(g.X(c.points - 1), s.GetSecondX());
    }
}

TEST(RouteTreeTest, DirectRouteTimesByVehicle) {
    // The second constructor argument picks the speed, which works out in tenths of km/h: 30 is 3
    // km/h for vehicle 0, and 500 is 50 km/h for vehicle 7.
    DirectRoute walking(EquatorLegs({1500}), 0);
    EXPECT_EQ(walking.GetTime(), 1800);  // 1500 * 36 / 30
    EXPECT_EQ(walking.GetLength(), 1500);
    DirectRoute driving(EquatorLegs({1500}), 7);
    EXPECT_EQ(driving.GetTime(), 108);  // 1500 * 36 / 500
    // One point still gives a part, but no leg, so the time is 0.
    DirectRoute single({{1.0, 1.0}}, 1);
    EXPECT_EQ(single.PartAt(0)->LegCount(), 0);
    EXPECT_EQ(single.GetTime(), 0);
}

TEST(RouteTreeTest, DirectRouteFollowsTheVehicle) {
    const std::vector<DegreePoint> points = EquatorLegs({1000, 1000});
    const CoordinateSystem& cs = *MapObjectStore::Instance().GetCoordinateSystem();
    const int32_t middle = cs.ToUnits(points[1].x);
    // Positions are passed as float degrees and turned back into whole units of about 1.1 m, hence
    // the tolerance of 2 m in the length checks below.
    auto degrees = [&cs](int32_t units) { return static_cast<float>(cs.ToDegrees(units)); };

    DirectRoute route(points, 1);
    auto& part = static_cast<DirectRoutePart&>(*route.PartAt(0));
    // 300 m along the first leg: it is shortened, not left.
    route.UpdatePosition(degrees(middle * 3 / 10), 0.0f);
    EXPECT_EQ(part.CurrentLeg(), 0);
    EXPECT_NEAR(part.LegAt(0)->GetLength(), 700, 2);
    // About 10 m short of its end: the next leg becomes current and starts
    // at the vehicle.
    route.UpdatePosition(degrees(middle - 9), 0.0f);
    EXPECT_EQ(part.CurrentLeg(), 1);
    // The leg left behind is cleared, and its remaining metres go to the next one: 1000 + 10 =
    // 1010. TotalLength keeps the full 2000 and does not shrink with the progress.
    EXPECT_EQ(part.LegAt(0)->GetLength(), 0);
    EXPECT_EQ(part.LegAt(0)->GetSegment(0)->GetSecondX(), 0);
    EXPECT_NEAR(part.LegAt(1)->GetLength(), 1010, 2);
    EXPECT_EQ(part.TotalLength(), 2000);

    // With two route points the single leg is only ever shortened.
    DirectRoute one(EquatorLegs({1000}), 1);
    // Both routes begin with a 1000 m leg from the origin, so middle is also the end of this one.
    // About 5 m remain, and with no leg to follow, leg 0 stays current.
    one.UpdatePosition(degrees(middle - 5), 0.0f);
    auto& onePart = static_cast<DirectRoutePart&>(*one.PartAt(0));
    EXPECT_EQ(onePart.CurrentLeg(), 0);
    EXPECT_LT(onePart.LegAt(0)->GetLength(), 10);
}

TEST(RouteTreeTest, DirectPartAnswersTheSegmentItselfAsItsBranch) {
    DirectRoute route(EquatorLegs({1000}), 1);
    const RouteSegment& s = *route.PartAt(0)->LegAt(0)->GetSegment(0);
    EXPECT_EQ(s.GetObjectId(), 1);
    EXPECT_EQ(s.GetFirstNode(), 1);
    EXPECT_EQ(s.GetSecondNode(), 2);
    std::vector<std::unique_ptr<RouteSegment>> out;
    // Two stale entries go in first, to show that the answer replaces the list and is not appended
    // to it. The map source may be null for a direct part.
    out.push_back(std::make_unique<EdgeSegment>());
    out.push_back(std::make_unique<EdgeSegment>());
    EXPECT_TRUE(route.PartAt(0)->GetJunctionBranches(s, out, nullptr));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->GetLength(), 1000);
    EXPECT_EQ(out[0]->GetSecondX(), s.GetSecondX());
    EXPECT_EQ(out[0]->GetType(), 0);
    // The branch repeats the length and end point of the segment but carries no geometry.
    EXPECT_EQ(out[0]->GetGeometry(), nullptr);
}

}  // namespace

namespace {

// A road layer over given roads: a query answers every road with an end in
// the box, and each road object carries its edge id as "mescal_id".
class RoadLayer : public MapObjectSource {
public:
    struct Road {
        int64_t id;
        int32_t kind;
        // The ends keep the order in which the road was given, so x0 may be greater than x1.
        Rect ends;  // {x0, y0, x1, y1}
        int32_t mescal;
    };
    // The order of the columns matters: "mescal_id" must come second, because RoadObject answers
    // the edge id for column index 1.
    explicit RoadLayer(std::vector<Road> roads) : roads_(std::move(roads)) {
        schema_.AddColumn(1, "name");
        schema_.AddColumn(1, "mescal_id");
    }
    int Query(const Rect* area, ObjectCollector* collector, QueryFilter*, int) override {
        for (const Road& r : roads_) {
            // Tests the two end points, not the line between them, so a road that merely crosses
            // the box is not found. The area must not be null.
            if (RectContains(*area, r.ends.x0, r.ends.y0) ||
                RectContains(*area, r.ends.x1, r.ends.y1)) {
                Rect box = r.ends;
                // Works on a copy, since a box needs its smaller coordinates first while the
                // stored ends keep their direction.
                box.Normalize();
                collector->Add(&box, r.id, r.kind);
            }
        }
        return 0;
    }
    // Makes a new object per call and keeps no pointer to it, so the caller has to release it. An
    // unknown id answers null.
    MapObject* CreateObject(int64_t id) override {
        for (const Road& r : roads_) {
            if (r.id == id) return new RoadObject(r.mescal);
        }
        return nullptr;
    }
    AttributeSchema* GetSchema() override { return &schema_; }
    void Suspend() override {}
    void Resume() override {}
    bool IsSuspended() override { return false; }
    bool HasData() override { return true; }

private:
    class RoadObject : public MapObject {
    public:
        explicit RoadObject(int32_t mescal) : mescal_(mescal) {}
        int32_t GetIntAttribute(int32_t column) const override { return column == 1 ? mescal_ : 0; }
        int32_t GetIntAttributeAlt(int32_t column) const override {
            return GetIntAttribute(column);
        }
        int64_t GetAttribute(int32_t) const override { return 0; }
        std::string& GetAttributeText(int32_t, std::string& out) const override { return out; }
        Geometry* GetGeometry() override { return nullptr; }

    private:
        int32_t mescal_;
    };
    std::vector<Road> roads_;
    AttributeColumns schema_;
};

TEST(RouteTreeTest, JunctionBranchesTakeTheirRoadsCategories) {
    //       A
    //       |          Arriving from A at C: four branches, the incoming
    //   B---C---D      one pointing into C, each with the category of the
    //       |          road whose "mescal_id" is its edge; 5 beside 13
    //       E          becomes 12.
    const AsciiGraph g("    A\n    |\nB---C---D\n    |\n    E", {});
    GraphWorld world;
    ASSERT_TRUE(world.Add("1", g.Encoded()));
    GraphManager& graph = world.Load();
    GraphRoutePart part(nullptr, &graph);

    GraphEdge arriving;
    ASSERT_EQ(graph.GetEdge(g.Edge('A', 'C'), arriving), 0);
    arriving.id = g.Edge('A', 'C');
    // The edge may be stored in either direction. Turning it to start at A makes C the second
    // node, which is the junction whose branches are asked for.
    if (arriving.first != g.Node('A')) arriving.Reverse();
    EdgeSegment s = MakeEdgeSegment(arriving);
    s.secondX = g.X('C');
    s.secondY = g.Y('C');

    auto road = [&g](int64_t id, int32_t kind, char a, char b) {
        return RoadLayer::Road{id, kind, Rect{g.X(a), g.Y(a), g.X(b), g.Y(b)},
                               static_cast<int32_t>(g.Edge(a, b))};
    };
    RoadLayer roads(
        {road(1, 5, 'A', 'C'), road(2, 13, 'B', 'C'), road(3, 5, 'C', 'D'), road(4, 2, 'C', 'E')});
    std::vector<std::unique_ptr<RouteSegment>> out;
    ASSERT_TRUE(part.GetJunctionBranches(s, out, &roads));
    ASSERT_EQ(out.size(), 4u);
    // Keyed by edge id, so the test does not depend on the order of the branches.
    std::map<int32_t, int32_t> typeOf;
    for (const auto& b : out) {
        typeOf[b->GetEdgeId()] = b->GetType();
        if (b->GetEdgeId() == static_cast<int32_t>(g.Edge('A', 'C'))) {
            EXPECT_EQ(b->GetSecondNode(), static_cast<int32_t>(g.Node('C')));
            EXPECT_EQ(b->GetFirstX(), g.X('A'));
        } else {
            EXPECT_EQ(b->GetFirstNode(), static_cast<int32_t>(g.Node('C')));
            EXPECT_EQ(b->GetFirstX(), g.X('C'));
        }
    }
    // The 13 of B-C downgrades both roads of category 5, including the one arrived on, while the 2
    // of C-E stays.
    EXPECT_EQ(typeOf, (std::map<int32_t, int32_t>{{int32_t(g.Edge('A', 'C')), 12},
                                                  {int32_t(g.Edge('B', 'C')), 13},
                                                  {int32_t(g.Edge('C', 'D')), 12},
                                                  {int32_t(g.Edge('C', 'E')), 2}}));

    // A branch without its road: the query fails and the list stays.
    RoadLayer missing({road(1, 5, 'A', 'C'), road(2, 13, 'B', 'C'), road(3, 5, 'C', 'D')});
    out.clear();
    // One placeholder branch makes it visible that a failed query leaves the caller's list as it
    // was.
    out.push_back(std::make_unique<EdgeSegment>());
    EXPECT_FALSE(part.GetJunctionBranches(s, out, &missing));
    EXPECT_EQ(out.size(), 1u);
    s.secondNode = 0;  // no node to ask
    EXPECT_FALSE(part.GetJunctionBranches(s, out, &roads));
}

}  // namespace
