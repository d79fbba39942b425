#include <gtest/gtest.h>

#include <vector>

#include "gps/MapHeadingFilter.h"

namespace {

// The headings the map follower would show for a scripted sequence of
// courses, one per fix.
std::vector<int32_t> Shown(const std::vector<int32_t>& courses) {
    MapHeadingFilter filter;
    HeadingFilter& f = filter;
    f.Reset();
    std::vector<int32_t> shown;
    for (int32_t course : courses) {
        f.Add(course);
        shown.push_back(f.Get());
    }
    return shown;
}

TEST(MapHeadingFilterTest, FollowedMapTurnsAtMost15DegreesPerFix) {
    EXPECT_EQ(Shown({10, 100, 100, 100, 100, 100, 100, 100}),
              (std::vector<int32_t>{10, 25, 40, 55, 70, 85, 100, 100}));
    EXPECT_EQ(Shown({10, 20}), (std::vector<int32_t>{10, 20}));
    EXPECT_EQ(Shown({350, 10, 10}), (std::vector<int32_t>{350, 5, 10}))
        << "through north the short way";
    EXPECT_EQ(Shown({10, -20}), (std::vector<int32_t>{10, 355}));
}

}  // namespace
