/*
 * Presents the route progress as guidance maneuvers and cursor positions, converted afresh on each
 * call.
 */
#include "navigation/ProgressGuidanceState.h"

namespace {

CursorPosition ToCursor(const RoutePosition& p) {
    if (p.part < 0) return CursorPosition::Invalid();
    return {p.part, p.leg, p.segment};
}

bool Read(int found, const ManeuverInfo& info, GuidanceManeuver& out) {
    // On failure `out` keeps what the caller had in it.
    if (found != 0) return false;
    out.code = info.code;
    out.position = ToCursor(info.maneuver);
    return true;
}

}  // namespace

bool ProgressGuidanceState::NextManeuver(GuidanceManeuver& out) const {
    ManeuverInfo info;
    // `info` is passed by reference, so Read sees what the getter filled in.
    return Read(progress_.GetNextManeuver(&info), info, out);
}

bool ProgressGuidanceState::SecondManeuver(GuidanceManeuver& out) const {
    ManeuverInfo info;
    return Read(progress_.GetSecondManeuver(&info), info, out);
}

CursorPosition ProgressGuidanceState::CurrentPosition() const {
    return ToCursor(progress_.position);
}
