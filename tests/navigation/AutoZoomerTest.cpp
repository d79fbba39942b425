/*
 * Feeds AutoZoomer distances to the next manoeuvre and speeds, and checks the zoom it answers. A
 * zoomer remembers its last zoom and state between calls, so the order of the ComputeZoom calls is
 * part of each test, and independent cases get a new zoomer. Some steps show only in the log,
 * which is captured from the shared channel.
 */
#include "navigation/AutoZoomer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/LogChannel.h"
#include "base/LogOutput.h"
#include "navigation/AutoZoomLog.h"

namespace {

// The channel is the program's; the capture lives as long as it does.
class Lines : public LogOutput {
public:
    void Write(const std::string& line) override { lines.push_back(line); }
    void Flush() override {}
    std::vector<std::string> lines;
};

Lines& Captured() {
    // Attached once, at the first call, and shared by all tests here. Tests therefore clear the
    // lines before the action they check, which also makes sure the capture is attached by then.
    static Lines* lines = [] {
        auto* l = new Lines;
        AutoZoomerLog->AddOutput(l);
        return l;
    }();
    return *lines;
}

bool Logged(const std::string& text) {
    for (const std::string& line : Captured().lines) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

AutoZoomer Zoomer(int32_t normal) {
    AutoZoomer z(AutoZoomer::Settings{}, normal);
    // A new zoomer is off and would answer just the normal zoom.
    z.SetOn(true);
    return z;
}

TEST(AutoZoomerTest, ApproachAndNearZoomFollowDistanceAndSpeed) {
    struct Case {
        int32_t distance, speed, zoom;
    };
    // At speed 50 the zoom runs in a line from 60 at 50 m to the normal 400 at 300 m, rounded
    // down: 175 m gives 60 + 340 * 125 / 250 = 230, and 51 m gives 61.
    for (const Case& c : {Case{175, 50, 230}, {30, 50, 60}, {30, 90, 230}, {30, 150, 400},
                          {30, -1, 60}, {300, 50, 400}, {51, 50, 61}}) {
        SCOPED_TRACE(testing::Message() << c.distance << " m at " << c.speed);
        AutoZoomer z = Zoomer(400);
        EXPECT_EQ(z.ComputeZoom(c.distance, c.speed), c.zoom);
    }
    // Wider targets are reached one step per position.
    AutoZoomer z = Zoomer(400);
    EXPECT_EQ(z.ComputeZoom(60, 50), 73);
    EXPECT_EQ(z.ComputeZoom(250, 50), 123);  // target 332, one step of 50
}

TEST(AutoZoomerTest, PastTheManoeuvreTheZoomIsHeldThenStepsBackOut) {
    for (const int32_t normal : {400, 410}) {
        SCOPED_TRACE(normal);
        Captured().lines.clear();
        AutoZoomer z = Zoomer(normal);
        EXPECT_EQ(z.ComputeZoom(30, 50), 60);
        EXPECT_EQ(z.ComputeZoom(800, 50), 60);  // the next manoeuvre is far: held
        EXPECT_EQ(z.State(), AutoZoomer::kAfter);
        EXPECT_EQ(z.ComputeZoom(760, 50), 60);  // 40 m driven: still held
        std::vector<int32_t> zooms;
        // The first call is 41 m past the 800 m reading, one more than is still held. Each call
        // then adds 50; from 360 the next step is 410, which is cut to 400 in the first pass and
        // fits exactly in the second.
        for (int32_t d = 759; zooms.empty() || zooms.back() != normal; d -= 10) {
            zooms.push_back(z.ComputeZoom(d, 50));
        }
        EXPECT_EQ(zooms, (std::vector<int32_t>{110, 160, 210, 260, 310, 360, normal}));
        if (normal == 400) {
            EXPECT_TRUE(Logged("out finished: 400, tried to 410"));
        } else {
            EXPECT_TRUE(Logged("last zoom out from 360 to 410"));
        }
        EXPECT_TRUE(Logged("out zoom: 110"));
    }
}

TEST(AutoZoomerTest, TheUsersZoomHoldsUntilTheNearState) {
    AutoZoomer z = Zoomer(400);
    EXPECT_EQ(z.ComputeZoom(175, 50), 230);
    Captured().lines.clear();
    z.SetNormalZoom(200);
    EXPECT_TRUE(Logged("Setting normal zoom: 200"));
    // The approach line with a normal zoom of 200 would give 116 here and 88 at 100 m.
    EXPECT_EQ(z.ComputeZoom(150, 50), 200);
    EXPECT_EQ(z.ComputeZoom(100, 50), 200);
    EXPECT_EQ(z.ComputeZoom(40, 50), 200);  // near: the flag is cleared, the zoom kept
    EXPECT_EQ(z.ComputeZoom(30, 50), 60);
}

TEST(AutoZoomerTest, OffOrAlreadyCloseItAnswersTheNormalZoom) {
    AutoZoomer close = Zoomer(50);
    EXPECT_EQ(close.ComputeZoom(30, 50), 50);
    AutoZoomer off(AutoZoomer::Settings{}, 400);
    EXPECT_EQ(off.ComputeZoom(30, 50), 400);
    // A critical speed of 0 from the settings widens nothing (and divides by
    // nothing).
    AutoZoomer::Settings still;
    still.criticalSpeed = 0;
    AutoZoomer z(still, 400);
    z.SetOn(true);
    EXPECT_EQ(z.ComputeZoom(30, 150), 60);
}

}  // namespace
