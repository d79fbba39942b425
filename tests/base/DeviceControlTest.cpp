#include <gtest/gtest.h>

#include "RecordingDriver.h"
#include "base/DeviceControl.h"
#include "base/RegKey.h"
#include "platform/devicecontrol.h"
#include "support/ScopedLibraryFunction.h"
#include "support/TempDeviceRoot.h"

namespace {

class TestControl : public DeviceControl {
public:
    TestControl(int min, int max) {
        minLevel = min;
        maxLevel = max;
    }
};

TEST(DeviceControlTest, PercentAndLevelConversions) {
    struct Case {
        int min, max;
        int percent, level;        // percent -> level
        int fromLevel, toPercent;  // level -> percent
    };
    const Case cases[] = {
        {1, 64, 50, 32, 64, 100},  {1, 64, 0, 1, 1, 0},       {1, 64, 100, 64, 32, 49},
        {1, 10, 100, 10, 10, 100}, {1, 10, 55, 5, 5, 44},     {1, 5, 99, 4, 3, 50},
        {0, 100, 37, 37, 37, 37},  {0, 10, -30, -3, -3, -30},
    };
    for (const Case& c : cases) {
        TestControl control(c.min, c.max);
        EXPECT_EQ(control.PercentToLevel(c.percent), c.level) << c.min << ".." << c.max;
        EXPECT_EQ(control.LevelToPercent(c.fromLevel), c.toPercent) << c.min << ".." << c.max;
    }
    DeviceControl base;
    EXPECT_EQ(base.type, 0);
    EXPECT_EQ(base.SetPercent(50), -1);
    EXPECT_EQ(base.GetPercent(), -1);
}

// --- Volume ----------------------------------------------------------------------

int audioUpdates = 0;
void CountAudioUpdate() { ++audioUpdates; }

// A registry word, 0xDEAD when it cannot be read.
uint32_t StoredDword(const char* keyPath, const char* name) {
    RegKey key(keyPath);
    uint32_t v = 0xDEAD;
    if (!key.QueryDword(name, v)) return 0xDEAD;
    return v;
}

uint32_t MuteValue() { return StoredDword("CUser\\ControlPanel\\Volume", "MUTE"); }

TEST(DeviceControlTest, VolumeSetsBothChannelsAndUnmutes) {
    TempDeviceRoot root;
    ScopedLibraryFunction update("coredll.dll", "AudioUpdateFromRegistry", &CountAudioUpdate);
    audioUpdates = 0;
    {
        RegKey user("CUser"), key;
        ASSERT_TRUE(RegKey::CreatePath(user, "ControlPanel\\Volume", key));
        ASSERT_TRUE(key.SetDword("MUTE", 1));
    }
    VolumeControl volume(true);
    EXPECT_EQ(volume.type, DeviceControl::kTypeVolume);
    EXPECT_EQ(volume.SetPercent(50), -1);
    uint32_t v = 0;
    ASSERT_EQ(platform::GetWaveOutVolume(0, v), 0);
    EXPECT_EQ(v, 32767u | 32767u << 16);
    EXPECT_EQ(MuteValue(), 3u);
    EXPECT_EQ(audioUpdates, 1);
    EXPECT_EQ(volume.GetPercent(), 49);  // 32767 of 65535

    for (int outside : {101, -1}) {
        volume.SetPercent(outside);
        ASSERT_EQ(platform::GetWaveOutVolume(0, v), 0);
        EXPECT_EQ(v, 32767u | 32767u << 16) << outside;
    }
    EXPECT_EQ(audioUpdates, 1);

    // The louder channel counts.
    platform::SetWaveOutVolume(0, 0xFFFFu << 16 | 0x1000u);
    EXPECT_EQ(volume.GetPercent(), 100);
}

TEST(DeviceControlTest, VolumeWithoutUnmuteLeavesTheRegistryAlone) {
    TempDeviceRoot root;
    VolumeControl volume(false);
    volume.SetPercent(100);
    uint32_t v = 0;
    ASSERT_EQ(platform::GetWaveOutVolume(0, v), 0);
    EXPECT_EQ(v, 0xFFFFFFFFu);
    EXPECT_EQ(MuteValue(), 0xDEADu);  // never created
    VolumeControl unmuting(true);
    unmuting.SetPercent(0);
    EXPECT_EQ(MuteValue(), 2u);  // created with the sounds bit
    EXPECT_EQ(unmuting.GetPercent(), 0);
}

// --- Backlight through the device library ------------------------------------------

int libraryLevel = 0;
int libraryAnswer = 1;
int SetLevel(int* level) {
    libraryLevel = *level;
    return libraryAnswer;
}
int GetLevel(int* level) {
    *level = libraryLevel;
    return libraryAnswer;
}

uint32_t MirroredLevel() {
    return StoredDword("CUser\\ControlPanel\\Backlight", "BacklightCurrentLevel");
}

TEST(DeviceControlTest, NaviApiBacklightInvertsAndMirrorsTheLevel) {
    TempDeviceRoot root;
    NaviApiBacklightControl backlight;
    EXPECT_EQ(backlight.SetPercent(50), -1);  // no library on this device
    EXPECT_EQ(backlight.GetPercent(), -1);    // nor a mirrored level

    ScopedLibraryFunction set("naviapi.dll", "AtlasSetBKLightLevel", &SetLevel);
    ScopedLibraryFunction get("naviapi.dll", "AtlasGetBKLightLevel", &GetLevel);
    libraryAnswer = 1;
    EXPECT_EQ(backlight.SetPercent(100), 100);
    EXPECT_EQ(libraryLevel, 1);
    EXPECT_EQ(MirroredLevel(), 1u);
    EXPECT_EQ(backlight.lastLevel, 1);
    EXPECT_EQ(backlight.SetPercent(0), 0);
    EXPECT_EQ(libraryLevel, 5);
    EXPECT_EQ(MirroredLevel(), 5u);
    EXPECT_EQ(backlight.GetPercent(), 100);  // level 5, read without inversion

    libraryLevel = 9;  // outside 1..5: the mirror answers
    EXPECT_EQ(backlight.GetPercent(), 100);
    libraryAnswer = 0;  // the library refuses
    EXPECT_EQ(backlight.SetPercent(100), -1);
    EXPECT_EQ(MirroredLevel(), 5u);
    EXPECT_EQ(backlight.lastLevel, 5);
    libraryAnswer = 1;
}

// --- Backlight drivers -----------------------------------------------------------------

TEST(DeviceControlTest, BacklightDriversWriteInvertedLevels) {
    BacklightIoctl10Control ten;
    BacklightIoctl64Control sixtyFour;
    // No driver on this host: nothing pretends success.
    EXPECT_EQ(ten.SetPercent(50), -1);
    EXPECT_EQ(ten.GetPercent(), -1);
    EXPECT_EQ(sixtyFour.SetPercent(50), -1);
    EXPECT_EQ(sixtyFour.GetPercent(), -1);

    RecordingDriver bkl10("bkl1:", 0x220004, 0x220008);
    EXPECT_EQ(ten.SetPercent(100), 1);
    EXPECT_EQ(ten.SetPercent(0), 10);
    EXPECT_EQ(ten.SetPercent(150), -1);  // no level below 1
    EXPECT_EQ(bkl10.written, (std::vector<int>{1, 10}));
    bkl10.level = 10;
    EXPECT_EQ(ten.GetPercent(), 100);
    bkl10.answers = false;
    EXPECT_EQ(ten.GetPercent(), -1);
}

TEST(DeviceControlTest, SixtyFourLevelDriverUsesItsOwnCodes) {
    // The two drivers' names differ only in case, as do the device's names
    // for one driver; only one stand-in can be there at a time.
    RecordingDriver bkl64("BKL1:", 0x220008, 0x22000C);
    BacklightIoctl64Control backlight;
    EXPECT_EQ(backlight.SetPercent(100), 100);
    EXPECT_EQ(backlight.SetPercent(50), 50);
    EXPECT_EQ(bkl64.written, (std::vector<int>{1, 32}));
    bkl64.level = 64;
    EXPECT_EQ(backlight.GetPercent(), 100);
    bkl64.level = 1;
    EXPECT_EQ(backlight.GetPercent(), 0);
}

TEST(DeviceControlTest, BluetoothRecordHasNothingToSet) {
    BluetoothStackControl bluetooth(2);
    EXPECT_EQ(bluetooth.type, DeviceControl::kTypeBluetoothStack);
    EXPECT_EQ(bluetooth.stackId, 2);
    EXPECT_EQ(bluetooth.SetPercent(10), -1);
    EXPECT_EQ(bluetooth.GetPercent(), -1);
}

}  // namespace
