// The simplified copies of a country's wide views: lines kept within their
// tolerance, roads chained where they meet, copies too small to see left
// out, and each level's kinds apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tools/OsmMapCompilerWideViews.h"

namespace {

TEST(OsmMapCompilerWideViewsTest, SimplifiedLinesKeepTheirEndsAndStayWithinTheTolerance) {
    struct Case {
        std::string name;
        WidePoints line;
        int32_t tolerance;
        WidePoints kept;
    };
    const std::vector<Case> cases = {
        {"two points", {{0, 0}, {100, 0}}, 10, {{0, 0}, {100, 0}}},
        {"a small wobble", {{0, 0}, {50, 5}, {100, 0}}, 10, {{0, 0}, {100, 0}}},
        {"a corner", {{0, 0}, {100, 0}, {100, 100}}, 10, {{0, 0}, {100, 0}, {100, 100}}},
        {"a zigzag over the tolerance",
         {{0, 0}, {10, 20}, {20, 0}, {30, 20}, {40, 0}},
         10,
         {{0, 0}, {10, 20}, {20, 0}, {30, 20}, {40, 0}}},
        // A closed ring stays closed and keeps its far side.
        {"a ring",
         {{0, 0}, {50, 1}, {100, 0}, {100, 100}, {0, 100}, {0, 0}},
         10,
         {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SimplifyLine(c.line, c.tolerance), c.kept);
    }
}

TEST(OsmMapCompilerWideViewsTest, LinesAreChainedWhereTheyMeet) {
    // Three edges of one road, one of them drawn backwards, and a road apart.
    const std::vector<WidePoints> chains =
        ChainLines({{{100, 0}, {200, 0}}, {{300, 0}, {200, 0}}, {{0, 0}, {100, 0}},
                    {{0, 500}, {100, 500}}});
    ASSERT_EQ(chains.size(), 2u);
    std::set<WidePoints> ends;
    for (WidePoints chain : chains) {
        if (chain.front() > chain.back()) std::reverse(chain.begin(), chain.end());
        ends.insert(chain);
    }
    EXPECT_EQ(ends, (std::set<WidePoints>{{{0, 0}, {100, 0}, {200, 0}, {300, 0}},
                                          {{0, 500}, {100, 500}}}));
}

TEST(OsmMapCompilerWideViewsTest, EachLevelHasItsKindsAndLeavesOutWhatItCannotShow) {
    const std::vector<OsmWideLevel> levels = OsmWideLevels(1000);
    ASSERT_GE(levels.size(), 2u);
    // The levels follow one another from the end of the detailed layers.
    EXPECT_EQ(levels.front().drawnFrom, 1001);
    for (size_t i = 1; i < levels.size(); ++i) {
        EXPECT_EQ(levels[i].drawnFrom, levels[i - 1].drawnTo + 1);
        EXPECT_GT(levels[i].tolerance, levels[i - 1].tolerance);
    }
    EXPECT_LT(kWideLevelKinds * static_cast<int32_t>(levels.size()), 32);

    // A long road in many short edges, a short road seen at the first level
    // only, a large lake and a pond.
    const int32_t near = levels.front().tolerance, far = levels.back().tolerance;
    WideLayerCopies roads, water;
    for (int32_t x = 0; x < 100 * far; x += 2 * near) roads.AddLine(1, {{x, 0}, {x + 2 * near, 0}});
    roads.AddLine(3, {{0, 1000}, {3 * near / 2, 1000}});
    water.AddArea(2, {3, {{0, 0}, {10 * far, 0}, {10 * far, 10 * far}, {0, 10 * far}}, {}});
    water.AddArea(2, {3, {{0, 0}, {near / 2, 0}, {near / 2, near / 2}}, {}});
    const auto order = [](int32_t x, int32_t y) { return uint64_t(uint32_t(x)) + uint64_t(y); };

    std::multiset<int32_t> roadKinds;
    size_t points = 0;
    for (const WrittenObject& o : roads.Build(levels, order)) {
        roadKinds.insert(static_cast<int32_t>(o.values.at(0)));
        EXPECT_LE(PointCount(o.geometry), kWideObjectPoints);
        points += PointCount(o.geometry);
    }
    std::multiset<int32_t> expected;
    for (size_t level = 0; level < levels.size(); ++level) {
        expected.insert(1 + static_cast<int32_t>(level) * kWideLevelKinds);
    }
    expected.insert(3);
    EXPECT_EQ(roadKinds, expected);
    // The straight road is one line of two points at every level.
    EXPECT_EQ(points, 2 * levels.size() + 2);

    std::multiset<int32_t> waterKinds;
    for (const WrittenObject& o : water.Build(levels, order)) {
        waterKinds.insert(static_cast<int32_t>(o.values.at(0)));
        EXPECT_EQ(o.geometry.type, 3u);
        EXPECT_EQ(o.geometry.points.size(), 4u);
    }
    EXPECT_EQ(waterKinds.size(), levels.size());
}

}  // namespace
