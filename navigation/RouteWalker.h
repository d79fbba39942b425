// Walks a calculated route from a position to its next manoeuvre: sums the
// lengths and times of the segments passed, and at every change of graph
// edge asks the route part for the roads that meet there and decides from
// their directions, categories, subtypes and one-way flags whether the
// driver must turn, keep left or right, enter or leave a roundabout, turn
// back, pass a via point or arrive. A walk examines a bounded number of
// segments per call and goes on in the next call; every segment is counted
// once however often the walk is taken up again. A junction whose roads
// cannot be read (a suspended road layer, for one) stops the walk there
// until they can.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "navigation/RouteGuidance.h"
#include "navigation/RouteProgress.h"

class RouteSegment;

class RouteWalker {
public:
    enum State : int32_t { kIdle = 0, kReady = 1, kFound = 2 };
    static constexpr uint32_t kNoLimit = std::numeric_limits<uint32_t>::max();

    // Neither is owned. `stepBudget` segments at most per Walk.
    RouteWalker(const RouteGuidance& guidance, RoadElementCache& cache, int32_t stepBudget);

    // A new walk from p: everything zero, side unknown, state ready.
    void Reset(const RoutePosition& p);
    // Walks on inside the current leg until a manoeuvre (state found, the
    // manoeuvre in Maneuver()), or until the step budget is spent, the leg
    // length passes `budgetM`, or a junction cannot be read (state ready,
    // the sums kept for the next call). A walk past the end of the route
    // finds code -1. `count` gets the segments walked in this call.
    State Walk(uint32_t budgetM = kNoLimit, int32_t* count = nullptr);

    // Merges two turns towards the inner side into one U-turn in `a` (code
    // 15, with b's sums and position added): 1 when b follows within the
    // U-turn distance, both roads at the ends are one-way or restricted,
    // run opposite (beyond the reverse angle + 40 degrees) and share a name.
    int TryMergeUTurn(ManeuverInfo& a, const ManeuverInfo& b);

    State GetState() const { return state_; }
    const ManeuverInfo& Maneuver() const { return info_; }
    const RoutePosition& Position() const { return position_; }

    // The road behind a segment, copied out of the cache.
    struct Road {
        bool found = false;
        int64_t nameId = 0;
        int32_t subtype = 0;
        int32_t category = 0;
        int32_t lengthM = 0;
        std::vector<int32_t> xy;
    };
    // A junction road: the branch and what the rules learnt of it.
    struct Branch {
        std::unique_ptr<RouteSegment> segment;
        const RouteSegment& S() const { return *segment; }
        Road road;
        int32_t angle = 0;    // from the incoming direction; negative is left
        int32_t bearing = 0;  // of its piece at the junction
    };
    using Branches = std::vector<Branch>;

private:
    Road RoadOf(const RouteSegment& s);
    // The bearing of the whole shape, first point to last.
    static int32_t OverallBearing(const Road& road);

    enum class JunctionResult { kDecided, kUnreadable, kFlat };
    // The code at the junction after segment b (0 for none); kFlat when a
    // road there has no length, kUnreadable when its roads cannot be read.
    JunctionResult Junction(const RouteSegment& cur, const RouteSegment& nxt, int32_t b,
                            int32_t& code);
    // The branches at the end of `cur`; false when they cannot be read.
    bool QueryBranches(const RouteSegment& cur, Branches& out);
    void FillBranchGeometry(Branches& branches, const RouteSegment& nxt);
    int SortBranches(Branches& branches, int32_t curId, int32_t nxtId);
    int MergeCarriageways(Branches& branches, int32_t nxtId);
    int BranchDirections(Branches& branches);
    int32_t Turn2(const Branches& branches);
    int32_t Turn3(const Branches& branches, int32_t nxtId);
    int32_t Turn4(const Branches& branches, int32_t nxtId);
    int32_t TurnMany(Branches& branches, int32_t nxtId);
    int32_t RoundaboutSide(const Branches& branches, int32_t nxtId);
    int32_t RoundaboutExit(int32_t part, int32_t leg, int32_t s, int32_t x, int32_t& side);
    void ResolveSide();
    void Count(const RouteSegment& s, int32_t b);

    const RouteGuidance& guidance_;
    RoadElementCache& cache_;
    ManeuverInfo info_;
    RoutePosition position_;
    State state_ = kIdle;
    int32_t stepBudget_;
    // The first segment of the current leg whose length the sums lack.
    int32_t uncounted_ = 0;
};
