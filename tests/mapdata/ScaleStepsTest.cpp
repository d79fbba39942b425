/*
 * These tests check a fixed ladder of 18 map scale lengths, each with a length in metres and a
 * label, and the search for the step nearest to a given length. The search can run over the whole
 * ladder or over the usable steps at its start. Setting a maximum length decides how many steps
 * are usable, so the limited search depends on an earlier SetMaxLength call.
 */
#include <gtest/gtest.h>

#include "mapdata/ScaleSteps.h"

namespace {

TEST(ScaleStepsTest, LadderFromFortyMetresToAThousandKilometres) {
    ScaleSteps steps;
    ASSERT_EQ(steps.Count(), 18);
    struct Case {
        int32_t index, metres;
        const char* label;
    } cases[] = {{0, 40, "40 m"},      {5, 400, "400 m"},      {6, 1000, "1 km"},
                 {11, 16000, "16 km"}, {15, 200000, "200 km"}, {17, 1000000, "1000 km"}};
    for (const Case& c : cases) {
        const ScaleStep* s = steps.At(c.index);
        // An index outside 0 to 17 gives a null pointer, so the check has to stop the test before
        // the step is read.
        ASSERT_NE(s, nullptr) << c.index;
        EXPECT_EQ(s->metres, c.metres);
        EXPECT_EQ(s->label, c.label);
    }
    for (int32_t i = 1; i < steps.Count(); ++i)
        EXPECT_LT(steps.At(i - 1)->metres, steps.At(i)->metres);
    EXPECT_EQ(steps.At(18), nullptr);
    EXPECT_EQ(steps.At(-1), nullptr);
}

// A length below the ladder still maps to index 0, and 5000000 maps to the last step although it
// is 4000000 away. INT32_MIN lies 2147483688 from the 40 m step, more than a 32-bit signed integer
// can hold, and must still end as -1.
TEST(ScaleStepsTest, NearestStepTakesTheLowerOneOnTies) {
    ScaleSteps steps;
    struct Case {
        int32_t metres, index;
    } cases[] = {
        {50, 0},
        {130, 2},
        {40, 0},
        {0, 0},
        {-1000, 0},
        {61, 1},
        {999, 6},
        {3000, 7},
        {750000, 16},
        {5000000, 17},
        {INT32_MIN, -1},
        // Farther than the search's starting distance from every step.
        {INT32_MAX, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(steps.FindNearest(c.metres, false), c.index) << c.metres;
}

TEST(ScaleStepsTest, LimitedSearchSeesOnlyTheUsableSteps) {
    ScaleSteps steps;
    // Until the map set tells its largest scale only "40 m" may be used.
    EXPECT_EQ(steps.UsableCount(), 1);
    EXPECT_EQ(steps.FindNearest(1000000, true), 0);

    steps.SetMaxLength(250000);
    // Sixteen usable steps are indices 0 to 15, so the last one is 200 km. A limited search for
    // 1000000 therefore stops at 15, while the full search reaches 17.
    EXPECT_EQ(steps.UsableCount(), 16);
    EXPECT_EQ(steps.FindNearest(1000000, true), 15);
    EXPECT_EQ(steps.FindNearest(1000000, false), 17);
    EXPECT_EQ(steps.FindNearest(130, true), 2);

    steps.SetMaxLength(40);
    EXPECT_EQ(steps.UsableCount(), 1);

    // Nothing near: every step becomes usable.
    steps.SetMaxLength(INT32_MAX);
    EXPECT_EQ(steps.UsableCount(), 18);
}

}  // namespace
