/*
 * Checks that the guidance state is a live view of a RouteProgress: it is built once over an empty
 * one, and later writes to the progress show in the manoeuvres and position it returns.
 */
#include "navigation/ProgressGuidanceState.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressGuidanceStateTest, ReadsTheManoeuvresAndPositionAsRouteCursorPositions) {
    RouteProgress progress;
    ProgressGuidanceState state(progress);
    // Odd starting values, so that a failed read writing to its argument would show.
    GuidanceManeuver m{77, {9, 9, 9}};
    EXPECT_FALSE(state.NextManeuver(m));
    EXPECT_FALSE(state.SecondManeuver(m));
    EXPECT_EQ(m.code, 77) << "untouched without a manoeuvre";

    progress.next.code = -100;
    progress.next.maneuver = {0, 1, 7};
    progress.nextValid = 1;
    progress.second.code = 4;
    progress.second.maneuver = {1, 0, 2};
    progress.secondValid = 1;
    progress.position = {0, 1, 5};
    ASSERT_TRUE(state.NextManeuver(m));
    EXPECT_EQ(m.code, -100);
    EXPECT_EQ(m.position, (CursorPosition{0, 1, 7}));
    ASSERT_TRUE(state.SecondManeuver(m));
    EXPECT_EQ(m.position, (CursorPosition{1, 0, 2}));
    EXPECT_EQ(state.CurrentPosition(), (CursorPosition{0, 1, 5}));

    progress.position = {-1, 0, 0};
    EXPECT_EQ(state.CurrentPosition().group, -1) << "past the end reads as unknown";
}

}  // namespace
