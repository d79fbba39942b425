// Finds the manoeuvre ahead of a route position: remembers the last six
// manoeuvres the walker found and, when none of them covers the position,
// walks on to the next ones, merging two close turns into one U-turn (also
// looking a short way past the second to see whether it starts a U-turn of
// its own). One Find walks at most one step budget of segments per call; a
// position the walk has not reached yet answers 0 until later calls get
// there.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <deque>

#include "navigation/RouteGuidance.h"
#include "navigation/RouteProgress.h"
#include "navigation/RouteWalker.h"

class ManeuverFinder {
public:
    static constexpr size_t kRemembered = 6;

    // Neither is owned.
    ManeuverFinder(RouteWalker& walker, const RouteGuidance& guidance);

    // 1 with the manoeuvre whose leg holds p (start <= p <= manoeuvre
    // position) copied to `out`; 0 when none is known yet or the route ends.
    int Find(const RoutePosition& p, ManeuverInfo& out);
    void Clear() { remembered_.clear(); }
    void Reset(const RoutePosition& p) { walker_.Reset(p); }

    const std::deque<ManeuverInfo>& Remembered() const { return remembered_; }

private:
    // 1 when the walk got on, 0 when it must be taken up again later or the
    // route has ended.
    int Advance();
    bool Search(const RoutePosition& p, ManeuverInfo& out) const;
    void Remember(const ManeuverInfo& m);
    // Resets the walker one segment past `p`; false past the route's end.
    bool ResetAfter(const RoutePosition& p);
    // The walker found a manoeuvre that lies on the route.
    bool Found() const;

    RouteWalker& walker_;
    const RouteGuidance& guidance_;
    std::deque<ManeuverInfo> remembered_;
};
