/*
 * Feeds made-up power readings through BatteryReadingFrom and compares source, charge state and
 * percent, then asks the host once for a plausible answer.
 */
#include <gtest/gtest.h>

#include "base/Battery.h"

namespace {

TEST(BatteryTest, ReadingsMapToTheWidgetsStates) {
    struct Case {
        bool ok;
        uint8_t ac, flag, life;
        int source, state, percent;
    };
    // Flags 1, 2, 4, 8 and 128 give states 1 to 5; a combination such as 9 = 1 + 8 matches none
    // and gives 0. Life 255 means unknown and becomes -1.
    const Case cases[] = {
        {false, 1, 1, 50, 0, 0, -1},  // the reading failed
        {true, 0, 1, 80, 1, 1, 80},      {true, 1, 2, 20, 2, 2, 20},
        {true, 0, 4, 3, 1, 3, 3},        {true, 1, 8, 50, 2, 4, 50},
        {true, 1, 128, 255, 2, 5, -1},   {true, 1, 9, 90, 2, 0, 90},  // high and charging at once
        {true, 255, 255, 255, 0, 0, -1}, {true, 7, 0, 100, 0, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.ac) << "/" << int(c.flag) << "/" << int(c.life));
        platform::PowerStatus reading;
        reading.acLineStatus = c.ac;
        reading.batteryFlag = c.flag;
        reading.lifePercent = c.life;
        BatteryReading status = BatteryReadingFrom(c.ok, reading);
        EXPECT_EQ(status.powerSource, c.source);
        EXPECT_EQ(status.chargeState, c.state);
        EXPECT_EQ(status.percent, c.percent);
    }
}

TEST(BatteryTest, TheHostAnswersWithoutFailing) {
    BatteryReading status = GetBatteryStatus();
    // A host without a battery may answer -1, so that counts as a pass.
    EXPECT_GE(status.percent, -1);
    EXPECT_LE(status.percent, 100);
}

}  // namespace
