// The speed-limit sign: which skin sign a limit shows, the order in which
// its sources decide, and the road's source in the over-the-limit mode.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/BitmapHandle.h"
#include "mapscreen/GpsSpeedLimitSource.h"
#include "mapscreen/SpeedLimitSign.h"
#include "support/KitUi.h"
#include "ui/ImageButton.h"

namespace {

struct FakeSource : SpeedLimitSource {
    FakeSource(int priority, int limit, bool show = true)
        : priority(priority), limit(limit), show(show) {}
    bool ShouldShow(int mode) override {
        modes.push_back(mode);
        return show;
    }
    bool IsExceeded(int) override { return false; }
    int GetPriority() override { return priority; }
    int GetLimit() override { return limit; }

    int priority, limit;
    bool show;
    std::vector<int> modes;
};

struct FakeRoad : RoadSpeedReader {
    int SpeedKmh() override { return speed; }
    int RoadLimitKmh() override { return limit; }
    int speed = 0, limit = 0;
};

class SpeedLimitSignTest : public ::testing::Test {
protected:
    // The image id the sign shows; 0 when hidden.
    int32_t Shown() const {
        if (!button_->IsVisible()) return 0;
        return button_->GetIcon().Key().id;
    }

    KitUi kit{320, 240};
    std::unique_ptr<ImageButton> button_{SpeedLimitSign::NewSignButton()};
    SpeedLimitSign sign_{button_.get()};
};

TEST_F(SpeedLimitSignTest, EachLimitShowsTheSignAtOrBelowIt) {
    struct Case {
        int limit;
        int32_t image;
    } cases[] = {{30, 906},
                 {35, 906},
                 {50, 908},
                 {90, 912},
                 {140, 917},
                 {145, 917},
                 // There is no sign below 30: 25 must not show the 30 sign.
                 {29, 0},
                 {25, 0},
                 {20, 0},
                 {0, 0},
                 {-5, 0},
                 {150, 0}};
    FakeSource source(0, 0);
    ASSERT_TRUE(sign_.AddSource(&source));
    sign_.SetMode(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(SpeedLimitSign::ImageForLimit(c.limit), c.image);
        source.limit = c.limit;
        sign_.Update();
        EXPECT_EQ(Shown(), c.image);
    }
}

TEST_F(SpeedLimitSignTest, TheFirstSourceThatKnowsALimitDecidesAlone) {
    FakeSource poi(0, 0);
    FakeSource road(1, 50);
    FakeSource same(1, 90);
    EXPECT_FALSE(sign_.AddSource(nullptr));
    EXPECT_TRUE(sign_.AddSource(&road));
    EXPECT_TRUE(sign_.AddSource(&poi));
    EXPECT_FALSE(sign_.AddSource(&same));
    sign_.SetMode(0);
    // The POI list knows nothing: the road decides, and hides in mode 0.
    road.show = false;
    sign_.Update();
    EXPECT_EQ(Shown(), 0);
    EXPECT_EQ(road.modes.back(), 0);
    // A POI's speed shows even in mode 0, ahead of the road's limit.
    poi.limit = 70;
    road.modes.clear();
    sign_.Update();
    EXPECT_EQ(Shown(), 910);
    EXPECT_TRUE(road.modes.empty());
    // When the deciding source may not show, later ones are not asked.
    poi.show = false;
    road.show = true;
    sign_.Update();
    EXPECT_EQ(Shown(), 0);
    EXPECT_TRUE(road.modes.empty());
    // Removing goes by priority: the same-priority stand-in removes the road.
    EXPECT_TRUE(sign_.RemoveSource(&same));
    EXPECT_FALSE(sign_.RemoveSource(&road));
    poi.limit = 0;
    sign_.Update();
    EXPECT_EQ(Shown(), 0);
}

TEST_F(SpeedLimitSignTest, OverTheLimitModeShowsTheRoadSignOnlyWhileFaster) {
    FakeRoad road;
    road.limit = 50;
    GpsSpeedLimitSource source(road);
    FakeSource poi(0, 0);
    sign_.AddSource(&poi);
    sign_.AddSource(&source);
    sign_.SetMode(1);
    struct Step {
        int speed;
        int32_t image;
    } steps[] = {{0, 0}, {50, 0}, {51, 908}, {80, 908}, {50, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.speed);
        road.speed = s.speed;
        sign_.Update();
        EXPECT_EQ(Shown(), s.image);
    }
    sign_.SetMode(2);
    EXPECT_EQ(Shown(), 908);
    sign_.SetMode(0);
    EXPECT_EQ(Shown(), 0);
}

TEST(GpsSpeedLimitSourceTest, ExceededOnlyWhileMovingFasterThanLimitAndMargin) {
    FakeRoad road;
    GpsSpeedLimitSource source(road);
    struct Case {
        int speed, limit, margin;
        bool exceeded;
    } cases[] = {{61, 50, 10, true},
                 {60, 50, 10, false},
                 {51, 50, 0, true},
                 {0, -5, 0, false},
                 {10, 0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.limit << " " << c.margin);
        road.speed = c.speed;
        road.limit = c.limit;
        EXPECT_EQ(source.IsExceeded(c.margin), c.exceeded);
    }
    EXPECT_EQ(source.GetPriority(), 1);
}

TEST(SpeedLimitSignButtonTest, WithoutAButtonNothingHappens) {
    SpeedLimitSign sign(nullptr);
    FakeSource source(0, 50);
    sign.AddSource(&source);
    sign.SetMode(2);
    EXPECT_TRUE(source.modes.empty());
    std::unique_ptr<ImageButton> button(SpeedLimitSign::NewSignButton());
    EXPECT_EQ(button->Name(), "SpeedLimit");
    EXPECT_EQ(button->Id(), 36);
    EXPECT_TRUE(button->IsAutoSize());
    EXPECT_FALSE(button->IsVisible());
}

}  // namespace
