#include <gtest/gtest.h>

#include "RecordingDriver.h"
#include "base/DeviceProfileManager.h"
#include "base/DisplayControl.h"
#include "base/SettingsStore.h"
#include "support/ScopedEnv.h"
#include "support/TempDeviceRoot.h"

namespace {

TEST(DisplayControlTest, LargeScreensReportStandardDpi) {
    struct Case {
        const char* screen;
        bool large;
    };
    const Case cases[] = {
        {"640x480", true}, {"480x640", true}, {"639x639", false}, {"480x272", false}};
    for (const Case& c : cases) {
        ScopedEnv screen("TROVIKA_SCREEN", c.screen);
        DisplayControl display;
        EXPECT_EQ(display.IsLargeScreen(), c.large) << c.screen;
        int x = 0, y = 0;
        display.GetDpi(x, y);
        if (c.large) {
            EXPECT_EQ(x, 96);
            EXPECT_EQ(y, 96);
        }
        EXPECT_GT(display.GetScreenWidth(), 0);
        EXPECT_EQ(display.GetColorDepth(), 32);
    }
}

class DisplayControlBacklightTest : public testing::Test {
protected:
    void Detect(const char* oemText) {
        ScopedEnv oem("TROVIKA_OEM", oemText);
        profiles.RegisterBuiltIns();
        DeviceDescription description;
        profiles.Detect(description);
    }

    TempDeviceRoot root;
    SettingsStore settings{"\\trovika.opt", "\\default.opt"};
    DeviceProfileManager profiles;
    RecordingDriver driver{"bkl1:", 0x220004, 0x220008};
};

TEST_F(DisplayControlBacklightTest, BrightnessRunsOppositeToTheControlAndIsRestored) {
    struct Case {
        int brightness;
        int levelWritten;
        int levelFound;
        int savedLevel;
    };
    for (const Case c : {Case{100, 10, 1, 0}, Case{0, 1, 10, 100}, Case{50, 5, 1, 0}}) {
        SCOPED_TRACE(c.brightness);
        driver.written.clear();
        driver.level = c.levelFound;
        Detect("TVK65");
        settings.SetInt(SettingSection::SoundVideo, SettingKey::ScreenBrightness, c.brightness);
        {
            DisplayControl display;
            display.Init(&profiles, settings);
            EXPECT_EQ(display.GetBrightnessSetting(), c.brightness);
            EXPECT_EQ(display.savedLevel, c.savedLevel);
            EXPECT_EQ(driver.written, (std::vector<int>{c.levelWritten}));
        }
        EXPECT_EQ(driver.written, (std::vector<int>{c.levelWritten, c.levelFound}));
    }
}

TEST_F(DisplayControlBacklightTest, LevelNotReadIsNotRestored) {
    driver.answers = false;
    Detect("TVK66");
    {
        DisplayControl display;
        display.Init(&profiles, settings);
        EXPECT_EQ(display.savedLevel, -1);
        display.SetBrightness(-5);  // ignored
    }
    EXPECT_EQ(driver.written, (std::vector<int>{5}));  // the default brightness 50 only
}

TEST_F(DisplayControlBacklightTest, WithoutABacklightControlNothingIsTouched) {
    Detect("A device without a profile");
    DisplayControl display;
    display.Init(&profiles, settings);
    EXPECT_EQ(display.backlight, nullptr);
    display.SetBrightness(80);
    EXPECT_EQ(driver.calls, 0);

    DisplayControl unattached;
    unattached.SetBrightness(80);
    EXPECT_EQ(driver.calls, 0);
}

TEST_F(DisplayControlBacklightTest, KeepOnReportsThatTheHostHasNoBacklightPower) {
    settings.SetInt(SettingSection::SoundVideo, SettingKey::DimControlEnable, 1);
    DisplayControl display;
    display.Init(&profiles, settings);
    EXPECT_EQ(display.powerRequirement, 0u);
    EXPECT_FALSE(display.KeepBacklightOn(true));
    EXPECT_TRUE(display.KeepBacklightOn(false));  // already off
}

}  // namespace
