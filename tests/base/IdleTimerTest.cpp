/*
 * Drives the idle timer with chosen tick values, directly or through a manual clock, so no test
 * waits for real time. A reset is due once more than 5000 ms have passed since the first step or
 * the last reset.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/IdleTimer.h"
#include "platform/clock.h"
#include "platform/power.h"

namespace {

TEST(IdleTimerTest, ResetsAtMostEveryFiveSeconds) {
    IdleTimer timer;
    std::vector<uint32_t> resetAt;
    for (uint32_t second = 0; second <= 20; ++second) {
        if (timer.Step(1000 + second * 1000)) resetAt.push_back(second);
    }
    // At second 5 exactly 5000 ms have passed since the first step, which is not enough, so 6
    // comes first.
    EXPECT_EQ(resetAt, (std::vector<uint32_t>{6, 12, 18}));
}

TEST(IdleTimerTest, SurvivesTheWrapOfTheTickCount) {
    IdleTimer timer;
    EXPECT_FALSE(timer.Step(0xFFFFF000u));
    EXPECT_FALSE(timer.Step(0x00000100u));  // 4352 ms later
    EXPECT_TRUE(timer.Step(0x00000800u));   // 6144 ms later
}

TEST(IdleTimerTest, KeepDeviceAwakeUsesTheProgramClock) {
    platform::ManualClock clock(5000);
    platform::ScopedClock scoped(clock);
    uint64_t before = platform::IdleTimerResetCount();
    KeepDeviceAwake();
    EXPECT_EQ(platform::IdleTimerResetCount(), before);
    clock.Advance(5001);
    KeepDeviceAwake();
    EXPECT_EQ(platform::IdleTimerResetCount(), before + 1);
}

}  // namespace
