/*
 * Answers a position from a queue of remembered manoeuvres and, on a miss, advances the walker
 * once before searching again. Advance looks beyond the manoeuvre it finds for a partner to merge
 * with, then stores the outcome. The walker keeps its place between calls, so a later Find carries
 * on from there.
 */
#include "navigation/ManeuverFinder.h"

#include "navigation/VoicePrompts.h"

ManeuverFinder::ManeuverFinder(RouteWalker& walker, const RouteGuidance& guidance)
    : walker_(walker), guidance_(guidance) {}

int ManeuverFinder::Find(const RoutePosition& p, ManeuverInfo& out) {
    if (Search(p, out)) return 1;
    if (Advance() == 0) return 0;
    return Search(p, out) ? 1 : 0;
}

bool ManeuverFinder::Search(const RoutePosition& p, ManeuverInfo& out) const {
    for (const ManeuverInfo& m : remembered_) {
        // Both ends count and the oldest record is tried first, so a position shared by two
        // records goes to the earlier one.
        if (m.start <= p && p <= m.maneuver) {
            out.Assign(m);
            return true;
        }
    }
    return false;
}

void ManeuverFinder::Remember(const ManeuverInfo& m) {
    if (remembered_.size() == kRemembered) remembered_.pop_front();
    remembered_.push_back(m);
}

bool ManeuverFinder::ResetAfter(const RoutePosition& p) {
    RoutePosition next = p;
    const bool on = guidance_.NextPosition(next) == 1;
    walker_.Reset(next);
    return on;
}

bool ManeuverFinder::Found() const {
    return walker_.GetState() == RouteWalker::kFound && walker_.Maneuver().code != maneuver::kNone;
}

int ManeuverFinder::Advance() {
    if (walker_.GetState() != RouteWalker::kReady) return 1;
    walker_.Walk();
    if (walker_.GetState() != RouteWalker::kFound) return 0;
    // Past the end there is nothing to remember: a record of code -1 has no
    // place on the route.
    if (walker_.Maneuver().code == maneuver::kNone) return 0;
    ManeuverInfo a = walker_.Maneuver();
    // The second walk runs only if ResetAfter succeeded, and the comma makes Found judge that
    // fresh walk.
    if (!ResetAfter(a.maneuver) || (walker_.Walk(), !Found())) {
        Remember(a);
        return 1;
    }
    ManeuverInfo b = walker_.Maneuver();
    if (walker_.TryMergeUTurn(a, b) == 1) {
        Remember(a);
        ResetAfter(a.maneuver);
        return 1;
    }
    Remember(a);
    if (ResetAfter(b.maneuver)) {
        // A third manoeuvre found here serves only the merge with b and is not stored; the reset
        // below takes the walker back to just past b.
        walker_.Walk(uint32_t(guidance_.Values().uTurnDistanceM));
        if (Found()) walker_.TryMergeUTurn(b, walker_.Maneuver());
    }
    Remember(b);
    ResetAfter(b.maneuver);
    return 1;
}
