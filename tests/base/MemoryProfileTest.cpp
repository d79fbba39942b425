/*
 * Pins the cache budgets that MemoryProfile derives from a figure of available bytes: a table
 * fixes each step, and Compute must agree with the figure the host reports.
 */
#include <gtest/gtest.h>

#include <climits>

#include "base/MemoryProfile.h"

namespace {

constexpr int kMB = 1048576;

TEST(MemoryProfileTest, BudgetsFollowTheAvailableMemoryAtEachBoundary) {
    struct Case {
        int available;
        int map, small, graph;
        int large;
    };
    // A limit belongs to the step below it: exactly 34 MB still gives a 2 MB map budget, one byte
    // more gives 3 MB.
    const Case cases[] = {
        {0, 2 * kMB, 51200, 8 * kMB, 0},
        {34 * kMB, 2 * kMB, 51200, 8 * kMB, 0},
        {34 * kMB + 1, 3 * kMB, 102400, 10 * kMB, 0},
        {36 * kMB, 3 * kMB, 102400, 10 * kMB, 0},  // 37748736
        {36 * kMB + 1, 3 * kMB, 204800, 10 * kMB, 1},
        {40 * kMB, 3 * kMB, 204800, 10 * kMB, 1},
        {40 * kMB + 1, 4 * kMB, 524288, 15 * kMB, 1},
        {64 * kMB, 4 * kMB, 524288, 15 * kMB, 1},
        {64 * kMB + 1, 5 * kMB, 1048576, 25 * kMB, 1},
        {INT_MAX, 5 * kMB, 1048576, 25 * kMB, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        MemoryProfile p = MemoryProfile::ForAvailableMemory(c.available);
        EXPECT_EQ(p.mapSlotCacheBudget, c.map);
        EXPECT_EQ(p.smallSlotCacheBudget, c.small);
        EXPECT_EQ(p.graphCacheBudget, c.graph);
        EXPECT_EQ(p.largeMemory, c.large);
    }
}

TEST(MemoryProfileTest, ComputeUsesTheHostsAvailableMemory) {
    int available = GetAvailablePhysicalMemory();
    EXPECT_GT(available, 0);
    MemoryProfile p = MemoryProfile::Compute();
    // The host's figure may drift between the calls, but the graph budget changes only at 34, 40
    // and 64 MB.
    EXPECT_EQ(p.graphCacheBudget, MemoryProfile::ForAvailableMemory(available).graphCacheBudget);
}

}  // namespace
