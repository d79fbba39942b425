// The junction rules of the route walker: which roads meet where the route
// passes from one edge to the next, in which directions, and what the driver
// is told there.
#include <algorithm>
#include <cstdlib>

#include "mapdata/GeometryMeasurements.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/Route.h"
#include "navigation/RouteWalker.h"
#include "navigation/VoicePrompts.h"

namespace {

constexpr int32_t kUnitsPerDegree = 100000;
constexpr int32_t kRoundabout = 1;

using Branches = RouteWalker::Branches;

int32_t Bearing(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return GeoBearing(x0, y0, x1, y1, kUnitsPerDegree);
}

bool TwoWayAllowed(const RouteSegment& s) { return s.IsTwoWay() && s.IsDirectionAllowed(); }

// The last outgoing branch with that edge id; -1 when none.
int32_t LastWithId(const Branches& branches, int32_t id) {
    int32_t found = -1;
    // Slot 0 holds the incoming edge, so the search starts at 1.
    for (size_t i = 1; i < branches.size(); ++i) {
        if (branches[i].S().GetEdgeId() == id) found = int32_t(i);
    }
    return found;
}

// The branch's points from its first node to its second: reversed when
// neither end of the shape lies at the node it should.
std::vector<int32_t> Oriented(const Branches::value_type& b) {
    std::vector<int32_t> xy = b.road.xy;
    const RouteSegment& s = b.S();
    if (xy.size() < 4) {
        // With fewer than two points the straight line between the nodes stands in, so the result
        // has at least two points and the bearing helpers may index it unchecked.
        return {s.GetFirstX(), s.GetFirstY(), s.GetSecondX(), s.GetSecondY()};
    }
    const size_t n = xy.size();
    if ((xy[0] != s.GetFirstX() || xy[1] != s.GetFirstY()) &&
        (xy[n - 2] != s.GetSecondX() || xy[n - 1] != s.GetSecondY())) {
        std::vector<int32_t> back(n);
        // Moves whole x, y pairs, so x stays in front of y: with n = 6 the pair at 0 goes to 4 and
        // 5.
        for (size_t i = 0; i < n; i += 2) {
            back[n - 2 - i] = xy[i];
            back[n - 1 - i] = xy[i + 1];
        }
        xy.swap(back);
    }
    return xy;
}

int32_t FirstPieceBearing(const std::vector<int32_t>& xy) {
    return Bearing(xy[0], xy[1], xy[2], xy[3]);
}

int32_t LastPieceBearing(const std::vector<int32_t>& xy) {
    const size_t n = xy.size();
    return Bearing(xy[n - 4], xy[n - 3], xy[n - 2], xy[n - 1]);
}

// The sign tells on which side of the other road the taken one lies, not which way it bends: a =
// 20 and o = 50 give a negative code, although 20 itself bends to the right.
int32_t Signed(int32_t magnitude, int32_t a, int32_t o) { return a < o ? -magnitude : magnitude; }

}  // namespace

// Fills only the segments, whose ownership moves into the branches; roads, bearings and angles
// come later from SortBranches and BranchDirections. On failure the list is left empty.
bool RouteWalker::QueryBranches(const RouteSegment& cur, Branches& out) {
    out.clear();
    std::vector<std::unique_ptr<RouteSegment>> found;
    RoutePart* part = guidance_.GetRoute()->PartAt(position_.part);
    if (!part->GetJunctionBranches(cur, found, guidance_.RoadLayer())) return false;
    for (auto& s : found) {
        Branch b;
        b.segment = std::move(s);
        out.push_back(std::move(b));
    }
    return true;
}

// Gives the listed twin of the route's next segment that segment's own shape, when it has one and
// its edge id is not positive. The ids are not compared; the twin is known by equal end points and
// speed, and the first match gets a copy. Must run before SortBranches, which reads the shape.
void RouteWalker::FillBranchGeometry(Branches& branches, const RouteSegment& nxt) {
    if (nxt.GetEdgeId() > 0 || nxt.GetGeometry() == nullptr) return;
    for (Branch& b : branches) {
        const RouteSegment& s = b.S();
        if (s.GetFirstX() == nxt.GetFirstX() && s.GetFirstY() == nxt.GetFirstY() &&
            s.GetSecondX() == nxt.GetSecondX() && s.GetSecondY() == nxt.GetSecondY() &&
            s.GetSpeed() == nxt.GetSpeed()) {
            b.segment->SetGeometry(CloneGeometry(*nxt.GetGeometry()));
            return;
        }
    }
}

// Brings the branches into the order the other rules rely on: the incoming edge in slot 0, then
// the outgoing ones by rising angle, from the leftmost to the rightmost. Duplicates are removed on
// the way. Returns -1 as soon as one road cannot be found, with the list then only partly
// prepared.
int RouteWalker::SortBranches(Branches& branches, int32_t curId, int32_t nxtId) {
    auto first = std::find_if(branches.begin(), branches.end(),
                              [curId](const Branch& b) { return b.S().GetEdgeId() == curId; });
    if (first != branches.end()) std::rotate(branches.begin(), first, branches.end());
    for (Branch& b : branches) {
        b.road = RoadOf(b.S());
        if (!b.road.found) return -1;
        // A segment's own shape goes before the one from the road record; this is how the copy
        // made by FillBranchGeometry takes effect.
        if (const Geometry* own = b.S().GetGeometry(); own != nullptr && own->PointCount() >= 2) {
            b.road.xy.assign(own->Begin(), own->End());
        }
    }
    // The same road listed twice: the incoming edge seen from its other end,
    // or two records of one outgoing edge (the route's own one stays).
    for (size_t i = 0; i < branches.size(); ++i) {
        for (size_t j = i + 1; j < branches.size();) {
            const RouteSegment& p = branches[i].S();
            const RouteSegment& q = branches[j].S();
            // Equal end nodes alone do not make a duplicate, since two different roads may join
            // the same nodes; speed, length and subtype must agree too.
            const bool alike = p.GetSpeed() == q.GetSpeed() && p.GetLength() == q.GetLength() &&
                               branches[i].road.subtype == branches[j].road.subtype;
            if (alike && i == 0 && p.GetFirstNode() == q.GetSecondNode() &&
                p.GetSecondNode() == q.GetFirstNode()) {
                branches.erase(branches.begin() + std::ptrdiff_t(j));
                continue;
            }
            if (alike && i > 0 && p.GetFirstNode() == q.GetFirstNode() &&
                p.GetSecondNode() == q.GetSecondNode()) {
                if (q.GetEdgeId() == nxtId) {
                    // The route's edge must survive, because later rules look it up by its id.
                    // Erasing slot i moves another branch into it, so the comparison starts again
                    // from i + 1.
                    branches.erase(branches.begin() + std::ptrdiff_t(i));
                    j = i + 1;
                    continue;
                }
                branches.erase(branches.begin() + std::ptrdiff_t(j));
                continue;
            }
            ++j;
        }
    }
    // The incoming road is measured on its last piece and the others on their first, so the angles
    // describe the roads close to the junction, not their overall course.
    const int32_t in = LastPieceBearing(Oriented(branches[0]));
    branches[0].angle = 0;
    for (size_t i = 1; i < branches.size(); ++i) {
        branches[i].angle = AngleDifference(in, FirstPieceBearing(Oriented(branches[i])));
    }
    // Sorting starts behind slot 0, and branches with equal angles keep their order.
    std::stable_sort(branches.begin() + 1, branches.end(),
                     [](const Branch& x, const Branch& y) { return x.angle < y.angle; });
    return 0;
}

// When the incoming road and the last branch, its neighbour round the junction, both qualify and
// run in nearly opposite directions, they count as two carriageways of one road and the last
// branch is dropped. It stays if the route continues on it. Returns the number of branches left,
// or -1 when a road was not found.
int RouteWalker::MergeCarriageways(Branches& branches, int32_t nxtId) {
    auto qualifies = [](const Branch& b) {
        const int32_t c = b.S().GetType();
        return !TwoWayAllowed(b.S()) && (c == 1 || (c >= 2 && c <= 8 && c % 2 == 0));
    };
    const int32_t n = int32_t(branches.size());
    int32_t i = 0;
    while (i < n && !qualifies(branches[size_t(i)])) ++i;
    if (i == n) return n;
    const int32_t j = i > 0 ? i - 1 : n - 1;
    if (j == i || !qualifies(branches[size_t(j)])) return n;
    if (!branches[size_t(i)].road.found || !branches[size_t(j)].road.found) return -1;
    const int32_t di = OverallBearing(branches[size_t(i)].road);
    const int32_t dj = OverallBearing(branches[size_t(j)].road);
    const int32_t d = i == 0 ? AngleDifference(di, dj) : AngleDifference(dj, di);
    // The margin of 15 degrees accepts carriageways that are not quite parallel.
    if (std::abs(d) > guidance_.Values().reverseAngle - 15) {
        if (i > 0) {
            branches.erase(branches.begin() + i);
        } else if (branches[size_t(j)].S().GetEdgeId() != nxtId) {
            branches.erase(branches.begin() + j);
        }
    }
    return int32_t(branches.size());
}

// Measures bearings and angles again from the road shapes, anchored at the junction point, which
// is the incoming segment's second node. The incoming bearing points into the junction and the
// others point out of it. The branches are not sorted again, so the slots keep the order from
// SortBranches.
int RouteWalker::BranchDirections(Branches& branches) {
    const RouteSegment& incoming = branches[0].S();
    const int32_t jx = incoming.GetSecondX();
    const int32_t jy = incoming.GetSecondY();
    for (size_t i = 0; i < branches.size(); ++i) {
        const std::vector<int32_t>& xy = branches[i].road.xy;
        const size_t n = xy.size();
        int32_t bearing;
        if (n < 4) {
            const std::vector<int32_t> line = Oriented(branches[i]);
            bearing = i == 0 ? LastPieceBearing(line) : FirstPieceBearing(line);
        } else if (i == 0 && xy[n - 2] == jx && xy[n - 1] == jy) {
            bearing = Bearing(xy[n - 4], xy[n - 3], xy[n - 2], xy[n - 1]);
        } else if (i == 0 && xy[0] == jx && xy[1] == jy) {
            // The shape is stored starting at the junction, so its first piece is read backwards
            // to get the direction of arrival.
            bearing = Bearing(xy[2], xy[3], xy[0], xy[1]);
        } else if (i > 0 && xy[0] == jx && xy[1] == jy) {
            bearing = Bearing(xy[0], xy[1], xy[2], xy[3]);
        } else if (i > 0 && xy[n - 2] == jx && xy[n - 1] == jy) {
            // This shape ends at the junction; its last piece is read backwards so that the
            // bearing leads away.
            bearing = Bearing(xy[n - 2], xy[n - 1], xy[n - 4], xy[n - 3]);
        } else {
            // Neither end lies on the junction point, so the segment's nodes decide the direction
            // instead.
            const std::vector<int32_t> line = Oriented(branches[i]);
            bearing = i == 0 ? LastPieceBearing(line) : FirstPieceBearing(line);
        }
        branches[i].bearing = bearing;
    }
    // A loop of its own, after all bearings are set. Negative angles lie to the left and positive
    // ones to the right, as Turn2 reads them.
    for (Branch& b : branches) b.angle = AngleDifference(branches[0].bearing, b.bearing);
    return 0;
}

// Handles a single way on: a bend within the turn angle is not announced. Junction does not call
// this itself; TurnMany does, once closed roads are removed.
int32_t RouteWalker::Turn2(const Branches& branches) {
    const int32_t a = branches[1].angle;
    const int32_t turn = guidance_.Values().turnAngle;
    if (a > turn) return maneuver::kRight;
    if (a < -turn) return maneuver::kLeft;
    return 0;
}

// Decides between the taken road and one other. The tests run from special to general: an other
// road that may not be entered, a reversal, an opposite carriageway, then the distance between the
// two type numbers, and last the angles alone. Each test relies on the earlier ones having
// returned.
int32_t RouteWalker::Turn3(const Branches& branches, int32_t nxtId) {
    const GuidanceValues& v = guidance_.Values();
    const size_t t = branches[1].S().GetEdgeId() == nxtId ? 1 : 2;
    const Branch& taken = branches[t];
    // The outgoing slots are 1 and 2, so 3 - t is the one not taken.
    const Branch& other = branches[3 - t];
    const Branch& incoming = branches[0];
    const int32_t a = taken.angle;
    const int32_t o = other.angle;
    const int32_t absA = std::abs(a);
    const int32_t absO = std::abs(o);

    if (!other.S().IsDirectionAllowed()) {  // no choice but this road
        if (!incoming.road.found || incoming.road.subtype == 9 || absA <= v.turnAngle) return 0;
        if (incoming.road.subtype == 6) return Signed(100, a, o);
        return incoming.S().GetEdgeId() == other.S().GetEdgeId() ? 0 : Signed(100, a, o);
    }
    // The route nearly doubles back. It is a U-turn if the name stays the same and the taken road
    // is not open both ways; otherwise it is announced as a turn.
    if (absA > v.reverseAngle + 40) {
        if (!incoming.road.found || !taken.road.found) return 0;
        if (incoming.road.nameId != taken.road.nameId) return Signed(100, a, o);
        return TwoWayAllowed(taken.S()) ? Signed(100, a, o) : maneuver::kUTurn;
    }
    // The other road leads back almost the way the driver came and is not open both ways, so it
    // offers no real choice.
    if (!TwoWayAllowed(other.S()) && absO > v.reverseAngle - 15) return 0;

    const int32_t tc = taken.S().GetType();
    const int32_t oc = other.S().GetType();
    const int32_t k = std::abs(tc - oc);
    // Both roads run nearly ahead, but the other one is straighter, so a driver without advice
    // would follow that. If the keep angle were 45, a = 20 with o = -5 would count, and a = 5 with
    // o = -20 would not.
    const bool slight = absA <= v.keepAngle && absO <= v.keepAngle && absO < absA;
    // With a type number more than 3 above the other's, the taken road is announced whatever its
    // angle; only the wording depends on the angles.
    if (k > 3 && tc > oc) {
        if (absA > v.turnAngle) return Signed(100, a, o);
        if (slight && incoming.S().GetType() <= 6) return Signed(102, a, o);
        return a < o ? maneuver::kLeft : maneuver::kRight;
    }
    // Here the taken road has the lower type number, so staying on it needs advice only when it
    // bends beyond the turn angle.
    if (k > 3) return absA > v.turnAngle ? Signed(100, a, o) : 0;
    if (k > 1 && tc > oc) return Signed(absA > v.turnAngle ? 100 : 102, a, o);
    if (k > 1) {
        if (absA > v.turnAngle) return Signed(100, a, o);
        return slight ? Signed(102, a, o) : 0;
    }
    // From here the type numbers differ by at most 1 and the decision rests on subtypes and
    // angles.
    if (!taken.road.found || !other.road.found) return 0;
    if (taken.road.subtype == 9) return Signed(100, a, o);
    if (other.road.subtype == 9) return 0;
    // Both roads leave on the same side, with 0 counted as right. If they are well apart, only the
    // sharper one is announced: a = 80 with o = 10 is a turn, the reverse is not. If they are
    // close together, the code names the side of the other road.
    if ((a >= 0) == (o >= 0)) {
        if (std::abs(a - o) >= v.keepAngle) return absA > absO ? Signed(100, a, o) : 0;
        return Signed(102, a, o);
    }
    // The roads part to different sides, both nearly ahead: a fork, where the driver has to be
    // told which half to take.
    if (absA < v.keepAngle && absO < v.keepAngle) return Signed(102, a, o);
    if (absA < v.keepAngle) return 0;
    return Signed(100, a, o);
}

// Compares the taken road with the straightest of the outgoing ones and says nothing when they are
// the same. With angles -80, 5 and 90, the road at 5 is passed over in silence and the one at 90
// is announced. On a tie the earlier slot counts as straightest.
int32_t RouteWalker::Turn4(const Branches& branches, int32_t nxtId) {
    size_t straight = 1;
    for (size_t i = 2; i < branches.size(); ++i) {
        if (std::abs(branches[i].angle) < std::abs(branches[straight].angle)) straight = i;
    }
    const int32_t taken = LastWithId(branches, nxtId);
    if (taken < 0 || size_t(taken) == straight) return 0;
    const int32_t a = branches[size_t(taken)].angle;
    if (std::abs(a) > guidance_.Values().keepAngle) {
        return a < 0 ? maneuver::kLeft : maneuver::kRight;
    }
    return a < 0 ? maneuver::kKeepLeft : maneuver::kKeepRight;
}

// Removes the roads closed to the driver, then hands a list that became small enough to the rule
// for its size. The list is changed for the caller too; slot 0 stays.
int32_t RouteWalker::TurnMany(Branches& branches, int32_t nxtId) {
    // Roads that may not be entered from here are no choice.
    branches.erase(std::remove_if(branches.begin() + 1, branches.end(),
                                  [](const Branch& b) {
                                      return b.S().IsTwoWay() && !b.S().IsDirectionAllowed();
                                  }),
                   branches.end());
    switch (branches.size()) {
        case 2:
            return Turn2(branches);
        case 3:
            return Turn3(branches, nxtId);
        case 4:
            return Turn4(branches, nxtId);
        default:
            break;
    }
    // Reached with five or more branches, or with the incoming one alone, for which the lookup
    // gives -1 and nothing is announced.
    const int32_t taken = LastWithId(branches, nxtId);
    if (taken < 0) return 0;
    const int32_t a = branches[size_t(taken)].angle;
    const GuidanceValues& v = guidance_.Values();
    // With this many roads the limit lies halfway between the turn angle and the keep angle.
    if (std::abs(a) < (v.turnAngle + v.keepAngle) / 2) return 0;
    return a <= 0 ? maneuver::kLeft : maneuver::kRight;
}

// Tells on which side the ring is driven from the order at the entry, so the branches must come
// from SortBranches. If the route's ring edge is the leftmost way on, or is not listed, the answer
// is left. If another ring edge lies to the left of it, the answer is right.
int32_t RouteWalker::RoundaboutSide(const Branches& branches, int32_t nxtId) {
    int32_t i = -1;
    for (size_t k = 1; k < branches.size() && i < 0; ++k) {
        if (branches[k].S().GetEdgeId() == nxtId) i = int32_t(k);
    }
    if (i <= 1) return kSideLeft;
    for (int32_t k = 1; k < i; ++k) {
        if (!branches[size_t(k)].road.found) return kSideUnknown;
        // The ring goes on to the left of the entry: driven anticlockwise.
        if (branches[size_t(k)].road.subtype == kRoundabout) return kSideRight;
    }
    return kSideLeft;
}

// Walks the ring from segment s to segment x, the one that leaves it, and counts the exits passed.
// If two are passed, the result is kFirstExit + 2. Returns 0 when a junction cannot be read or
// does not list the route's next edge; side may be set even then, so callers should check the
// result first.
int32_t RouteWalker::RoundaboutExit(int32_t part, int32_t legIndex, int32_t s, int32_t x,
                                    int32_t& side) {
    side = kSideUnknown;
    const RouteLeg* leg = guidance_.LegAt({part, legIndex, 0});
    Branches branches;
    // The entry can be examined only if the leg has a segment before the ring. When it has none,
    // or that junction cannot be read, the side stays unknown and the loop below settles it.
    if (s > 0) {
        const RouteSegment& before = *leg->GetSegment(s - 1);
        const RouteSegment& first = *leg->GetSegment(s);
        const Road road = RoadOf(before);
        if (road.found && road.subtype != kRoundabout && QueryBranches(before, branches)) {
            FillBranchGeometry(branches, first);
            if (SortBranches(branches, before.GetEdgeId(), first.GetEdgeId()) == 0) {
                side = RoundaboutSide(branches, first.GetEdgeId());
            }
        }
    }
    int32_t exits = 0;
    for (int32_t g = s; g < x; ++g) {
        const RouteSegment& ring = *leg->GetSegment(g);
        const RouteSegment& on = *leg->GetSegment(g + 1);
        if (!QueryBranches(ring, branches)) return 0;
        FillBranchGeometry(branches, on);
        if (SortBranches(branches, ring.GetEdgeId(), on.GetEdgeId()) != 0) return 0;
        // Needed for the angle read just below; the slot order still comes from the sort.
        BranchDirections(branches);
        int32_t i = -1;
        for (size_t k = 1; k < branches.size() && i < 0; ++k) {
            if (branches[k].S().GetEdgeId() == on.GetEdgeId()) i = int32_t(k);
        }
        if (i < 0) return 0;
        // Fallback at the first junction on the ring: a route that bends left there is taken as
        // driven anticlockwise, which means right-hand traffic.
        if (side == kSideUnknown) side = branches[size_t(i)].angle < 0 ? kSideRight : kSideLeft;
        // Exits lie on the outer side of the ring: to the right of the route's edge when driven
        // anticlockwise, to the left otherwise.
        const size_t from = side == kSideRight ? size_t(i) + 1 : 1;
        const size_t to = side == kSideRight ? branches.size() : size_t(i);
        for (size_t k = from; k < to; ++k) {
            // Roads that may not be entered are not counted as exits.
            if (branches[k].S().IsDirectionAllowed()) ++exits;
        }
    }
    return maneuver::kFirstExit + exits;
}

// Chooses the rule for the step from cur to nxt. A code of 0 together with kDecided means there is
// nothing to tell the driver, while kUnreadable means the map data could not answer. The
// preparation order is fixed: geometry first, then sorting, then merging, which needs the sorted
// neighbours.
RouteWalker::JunctionResult RouteWalker::Junction(const RouteSegment& cur, const RouteSegment& nxt,
                                                  int32_t b, int32_t& code) {
    code = 0;
    Branches branches;
    if (!QueryBranches(cur, branches)) return JunctionResult::kUnreadable;
    if (branches.size() < 2) return JunctionResult::kDecided;
    FillBranchGeometry(branches, nxt);
    if (SortBranches(branches, cur.GetEdgeId(), nxt.GetEdgeId()) != 0 ||
        MergeCarriageways(branches, nxt.GetEdgeId()) < 0) {
        return JunctionResult::kUnreadable;
    }
    const Road from = RoadOf(cur);
    const Road to = RoadOf(nxt);
    if (!from.found || !to.found) return JunctionResult::kUnreadable;
    if (from.lengthM == 0 || to.lengthM == 0) return JunctionResult::kFlat;

    const bool onRing = from.subtype == kRoundabout;
    const bool toRing = to.subtype == kRoundabout;
    // Going on round the ring is not announced; the exits passed are counted once the route leaves
    // it.
    if (onRing && toRing) return JunctionResult::kDecided;
    if (onRing) {
        // The start segment is an index within its own leg. If the ring was entered on another
        // leg, counting begins at this leg's first segment.
        const bool sameLeg = info_.start.part == position_.part && info_.start.leg == position_.leg;
        int32_t side = kSideUnknown;
        code = RoundaboutExit(position_.part, position_.leg, sameLeg ? info_.start.segment : 0,
                              b + 1, side);
        // A failed count must not overwrite the side already stored.
        if (code != 0) info_.side = side;
        return JunctionResult::kDecided;
    }
    if (toRing) {
        code = maneuver::kRoundabout;
        info_.side = RoundaboutSide(branches, nxt.GetEdgeId());
        return JunctionResult::kDecided;
    }
    BranchDirections(branches);
    // The count is taken after duplicates and the opposite carriageway are gone. Two branches left
    // mean a single way on, which gets no advice here, and neither do eight or more.
    switch (branches.size()) {
        case 3:
            code = Turn3(branches, nxt.GetEdgeId());
            break;
        case 4:
            code = Turn4(branches, nxt.GetEdgeId());
            break;
        case 5:
        case 6:
        case 7:
            code = TurnMany(branches, nxt.GetEdgeId());
            break;
        default:
            break;
    }
    return JunctionResult::kDecided;
}

// Joins two quick turns across a divided road into one U-turn. Both must turn towards the opposite
// carriageway, which is left when driving on the right and right otherwise. On success a takes
// over b's place and name and 1 is returned, while b itself is unchanged; on 0 neither has been
// altered.
int RouteWalker::TryMergeUTurn(ManeuverInfo& a, const ManeuverInfo& b) {
    const GuidanceValues& v = guidance_.Values();
    if (b.distanceM >= v.uTurnDistanceM) return 0;
    const int32_t inward = a.side == kSideRight ? maneuver::kLeft : maneuver::kRight;
    if (a.code != inward || b.code != inward) return 0;
    // Steps a copy forward, because the road behind the second turn is needed while b keeps its
    // own position.
    RoutePosition after = b.maneuver;
    if (guidance_.NextPosition(after) != 1) return 0;
    const RouteSegment* first = guidance_.SegmentAt(a.maneuver);
    const RouteSegment* last = guidance_.SegmentAt(after);
    // A road open both ways is not one half of a divided road, so the two turns stay separate.
    if (first == nullptr || last == nullptr || TwoWayAllowed(*first) || TwoWayAllowed(*last)) {
        return 0;
    }
    const Road there = RoadOf(*first);
    const Road back = RoadOf(*last);
    if (!there.found || !back.found) return 0;
    // The roads before and after must run in nearly opposite directions and carry the same name;
    // otherwise these are two ordinary turns.
    if (std::abs(AngleDifference(OverallBearing(there), OverallBearing(back))) <=
            v.reverseAngle + 40 ||
        there.nameId != back.nameId) {
        return 0;
    }
    a.code = maneuver::kUTurn;
    // The stretch between the turns is added, so the totals reach to the second one: 400 m and 30
    // m become 430 m.
    a.distanceM += b.distanceM;
    a.legM += b.legM;
    a.timeS += b.timeS;
    a.legTimeS += b.legTimeS;
    a.maneuver = b.maneuver;
    a.nameId = b.nameId;
    return 1;
}
