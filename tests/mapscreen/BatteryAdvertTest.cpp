// The battery picture by state and charge, its refresh while visible, and
// the advert's display time counted from its first paint.
#include <gtest/gtest.h>

#include <set>

#include "graphics/BitmapHandle.h"
#include "mapscreen/AdvertScreen.h"
#include "mapscreen/BatteryStatus.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "ui/Dialog.h"

namespace {

class BatteryAdvertTest : public ::testing::Test {
protected:
    platform::ManualClock clock_{1000};
    platform::ScopedClock scoped_{clock_};
    KitUi kit_{320, 240};
    UiHarness ui_{320, 240};
    Dialog dialog_{"d"};
};

TEST_F(BatteryAdvertTest, TheBatteryPictureFollowsStateAndCharge) {
    BatteryReading reading;
    auto* battery = new BatteryStatus("", -1, "BatteryStatus", [&] { return reading; });
    dialog_.AddChild(battery);
    struct Case {
        const char* name;
        int state, percent;
        int32_t image;
    } cases[] = {
        {"no battery at first keeps the start picture", 5, 50, 724},
        {"20 %", 2, 20, 749},
        {"21 %", 2, 21, 724},
        {"60 %", 1, 60, 725},
        {"61 %", 1, 61, 726},
        {"100 %", 1, 100, 727},
        {"unknown state keeps the last picture", 0, 10, 727},
        {"high of unknown charge", 1, -1, 726},
        {"low of unknown charge", 2, -1, 724},
        {"critical whatever the charge", 3, 90, 749},
        {"charging whatever the charge", 4, 15, 902},
        {"no battery keeps the last picture", 5, 100, 902},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reading.chargeState = c.state;
        reading.percent = c.percent;
        battery->Refresh();
        EXPECT_EQ(battery->GetImage().Key().id, c.image);
        EXPECT_FALSE(battery->GetImage().IsEmpty());
    }
}

// The modal loop's passes also move the manual clock (20 ms each), so the
// checks allow one pass of slack.
TEST_F(BatteryAdvertTest, TheBatteryIsReadEveryTenSecondsWhileVisible) {
    std::vector<uint32_t> reads;
    auto* battery = new BatteryStatus("", -1, "BatteryStatus", [&] {
        reads.push_back(clock_.TickMs());
        return BatteryReading{1, 1, 90};
    });
    dialog_.AddChild(battery);
    uint32_t shownAt = 0;
    ui_.Then([&](UiHarness&) {
        reads.clear();
        shownAt = clock_.TickMs();
        battery->SetVisible(true);
    });
    // 25 s in steps of 1 s, hidden after 15 s.
    for (int i = 1; i <= 25; ++i) {
        ui_.Then([&, i](UiHarness& h) {
            if (i == 15) {
                battery->SetVisible(false);
                EXPECT_FALSE(h.HasTimer(battery));
            }
            clock_.Advance(1000);
        });
    }
    ui_.Then([&](UiHarness&) { dialog_.Close(); });
    ui_.Run(dialog_);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_GE(reads[0] - shownAt, 10000u);
    EXPECT_LT(reads[0] - shownAt, 11100u);
    EXPECT_EQ(battery->GetImage().Key().id, 727);
}

TEST_F(BatteryAdvertTest, TheDevicesOwnBatteryIsReadWhetherOrNotThereIsOne) {
    BatteryStatus battery("", -1, "BatteryStatus");
    battery.Refresh();
    const std::set<int32_t> pictures{749, 724, 725, 726, 727, 902};
    EXPECT_EQ(pictures.count(battery.GetImage().Key().id), 1u);
}

// The display time is set 500 ms before the advert becomes visible and is
// first painted (tick t0). Each pass runs the due timers, then the step
// notes whether the advert still shows and moves the clock on by 100 ms (and
// the loop by 20 ms more). The checks come every 100 ms from t0.
TEST_F(BatteryAdvertTest, TheAdvertStaysItsDisplayTimeFromTheFirstPaint) {
    struct Case {
        uint32_t displayMs;
        // The first check that finds the time over, in ms after t0.
        uint32_t goneAfter;
    } cases[] = {{0, 100}, {500, 500}, {3000, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.displayMs);
        Dialog dialog("d");
        auto* advert = new AdvertScreen("", 1000, 1, "AdvertScreen");
        dialog.AddChild(advert);
        BitmapHandle picture;
        Button::SkinImage(picture, 305);
        advert->SetImage(picture);
        advert->SetAutoSize(true);
        advert->SetDisplayTime(c.displayMs);
        uint32_t t0 = 0;
        uint32_t goneAt = 0;
        ui_.Then([&](UiHarness&) {
            clock_.Advance(500);
            t0 = clock_.TickMs();
            advert->SetVisible(true);
            advert->InvalidateSelf();
        });
        for (int i = 0; i < 40; ++i) {
            ui_.Then([&](UiHarness&) {
                if (!advert->IsVisible() && goneAt == 0) goneAt = clock_.TickMs();
                clock_.Advance(100);
            });
        }
        ui_.Then([&](UiHarness& h) {
            EXPECT_TRUE(advert->GetImage().IsEmpty());
            EXPECT_EQ(advert->DisplayTime(), 0u);
            EXPECT_FALSE(h.HasTimer(advert));
            dialog.Close();
        });
        ui_.Run(dialog);
        ASSERT_NE(goneAt, 0u);
        EXPECT_GE(goneAt - t0, c.goneAfter);
        EXPECT_LT(goneAt - t0, c.goneAfter + 120);
    }
}

}  // namespace
