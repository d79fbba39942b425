#include <gtest/gtest.h>

#include "navigation/RouteProgress.h"

namespace {

TEST(RouteProgressTest, AccessorsAnswerOnlyWhatTheProgressHolds) {
    RouteProgress progress;
    ManeuverInfo out;
    out.code = 7;
    EXPECT_EQ(progress.GetNextManeuver(&out), -1);
    EXPECT_EQ(progress.GetSecondManeuver(&out), -1);
    EXPECT_EQ(out.code, 7) << "left untouched";
    EXPECT_EQ(progress.bearing, -1);
    EXPECT_EQ(progress.resetRequest, 1);
    EXPECT_EQ(progress.next.side, kSideUnknown);

    progress.next.code = -100;
    progress.next.distanceM = 300;
    progress.next.legM = 900;
    progress.next.side = kSideLeft;
    progress.next.nameId = 4;
    progress.nextValid = 1;
    EXPECT_EQ(progress.GetNextManeuver(nullptr), -1);
    ASSERT_EQ(progress.GetNextManeuver(&out), 0);
    EXPECT_EQ(out, progress.next);
    EXPECT_EQ(progress.GetSecondManeuver(&out), -1) << "only one manoeuvre ahead";
    const ManeuverOutlook outlook = progress.Outlook();
    EXPECT_EQ(outlook.next.code, -100);
    EXPECT_EQ(outlook.next.distanceM, 300);
    EXPECT_EQ(outlook.next.legM, 900);
    EXPECT_EQ(outlook.second.code, -1);
}

TEST(RouteProgressTest, ResetClearsAllButTheSidesAndMainRoadFlags) {
    RouteProgress progress;
    progress.next = {2, 5, 6, 7, 8, kSideLeft, {1, 2, 3}, {1, 2, 4}, 9, 1};
    progress.second = progress.next;
    progress.second.side = kSideRight;
    progress.nextValid = progress.secondValid = 1;
    progress.position = {1, 2, 3};
    progress.destinationM = 1000;
    progress.bearing = 90;
    progress.mode = 1;
    progress.resetRequest = 0;
    progress.Reset();

    ManeuverInfo cleared;
    cleared.side = kSideLeft;
    cleared.mainRoad = 1;
    EXPECT_EQ(progress.next, cleared);
    cleared.side = kSideRight;
    EXPECT_EQ(progress.second, cleared);
    EXPECT_EQ(progress.nextValid + progress.secondValid, 0);
    EXPECT_EQ(progress.position, RoutePosition{});
    EXPECT_EQ(progress.destinationM, 0);
    EXPECT_EQ(progress.bearing, -1);
    EXPECT_EQ(progress.mode, 0);
    EXPECT_EQ(progress.resetRequest, 1);
}

}  // namespace
