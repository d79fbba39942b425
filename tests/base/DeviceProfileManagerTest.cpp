#include <gtest/gtest.h>

#include "base/DeviceProfileManager.h"
#include "base/RegKey.h"
#include "support/ScopedEnv.h"
#include "support/TempDeviceRoot.h"

namespace {

void MakeMachineKey(const char* path) {
    RegKey machine("LMachine"), key;
    ASSERT_TRUE(RegKey::CreatePath(machine, path, key)) << path;
}

TEST(DeviceProfileManagerTest, BuiltInsAreRegisteredOnce) {
    DeviceProfileManager manager;
    EXPECT_EQ(manager.RegisterBuiltIns(), 7);
    EXPECT_EQ(manager.RegisterBuiltIns(), 0);
    EXPECT_EQ(manager.profiles.size(), 7u);
    EXPECT_EQ(manager.GetCurrent(), nullptr);
}

TEST(DeviceProfileManagerTest, DetectsByModelCodeInTheOemText) {
    struct Case {
        const char* oem;
        int id;
        const char* port;
        int backlightMin, backlightMax;  // 0, 0: no backlight
    };
    const Case cases[] = {
        {"TVK65", 65, "COM7:", 1, 10},
        {"Maker TVK68 rev 2", 68, "COM7:", 1, 10},
        {"TVK69B", 69, "COM1:", 1, 64},
        {"TVK70", 70, "COM1:", 1, 64},
        {"x TVK71C", 71, "COM7:", 1, 5},
        {"TVK66 TVK65", 65, "COM7:", 1, 10},  // the profile registered first wins
        {"tvk65", 0, nullptr, 0, 0},
        {"", 0, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oem);
        TempDeviceRoot root;
        ScopedEnv oem("TROVIKA_OEM", c.oem);
        DeviceProfileManager manager;
        manager.RegisterBuiltIns();
        DeviceDescription description{"stale", "stale", "stale", 99};
        EXPECT_EQ(manager.Detect(description), c.id != 0);
        EXPECT_EQ(description.id, c.id);
        DeviceProfile* current = manager.GetCurrent();
        ASSERT_NE(current, nullptr);
        EXPECT_NE(current->FindControl(DeviceControl::kTypeVolume), nullptr);
        EXPECT_EQ(current->FindControl(DeviceControl::kTypeBluetoothStack), nullptr);
        DeviceControl* backlight = current->FindControl(DeviceControl::kTypeBacklight);
        if (c.id == 0) {
            EXPECT_EQ(backlight, nullptr);
            EXPECT_TRUE(current->GetGpsPorts().empty());
            EXPECT_EQ(description.model, "");
            EXPECT_EQ(manager.profiles.size(), 7u);
            continue;
        }
        ASSERT_NE(backlight, nullptr);
        EXPECT_EQ(backlight->minLevel, c.backlightMin);
        EXPECT_EQ(backlight->maxLevel, c.backlightMax);
        ASSERT_EQ(current->GetGpsPorts().size(), 1u);
        EXPECT_EQ(current->GetGpsPorts()[0].name, c.port);
        EXPECT_EQ(current->GetGpsPorts()[0].baudRate, 57600);
        EXPECT_EQ(description.model, current->description.model);
        EXPECT_TRUE(manager.profiles.empty());  // only the chosen one is kept
    }
}

TEST(DeviceProfileManagerTest, BluetoothStackFromTheRegistry) {
    struct Case {
        std::vector<const char*> keys;
        int stack;
    };
    const Case cases[] = {
        {{}, 0},
        {{"SOFTWARE\\Microsoft\\Bluetooth"}, 1},
        {{"SOFTWARE\\Microsoft\\Bluetooth", "SOFTWARE\\WIDCOMM\\BTConfig"}, 2},
        {{"SOFTWARE\\WIDCOMM\\BTConfig", "SOFTWARE\\IVT Corporation\\BlueSoleil"}, 3},
    };
    for (const Case& c : cases) {
        TempDeviceRoot root;
        for (const char* key : c.keys) MakeMachineKey(key);
        EXPECT_EQ(ProbeBluetoothStack(), c.stack);

        // A device that matches no profile: volume and the stack, no backlight.
        ScopedEnv oem("TROVIKA_OEM", "Unknown device");
        DeviceProfileManager manager;
        manager.RegisterBuiltIns();
        DeviceDescription description;
        manager.Detect(description);
        DeviceProfile* current = manager.GetCurrent();
        ASSERT_NE(current, nullptr);
        auto* bluetooth = static_cast<BluetoothStackControl*>(
            current->FindControl(DeviceControl::kTypeBluetoothStack));
        EXPECT_EQ(bluetooth != nullptr ? bluetooth->stackId : 0, c.stack);
        EXPECT_NE(current->FindControl(DeviceControl::kTypeVolume), nullptr);
        EXPECT_EQ(current->FindControl(DeviceControl::kTypeBacklight), nullptr);
    }
}

TEST(DeviceProfileTest, OneControlPerTypeAndDetectionByMethod) {
    DeviceProfile profile;
    EXPECT_TRUE(profile.AddControl(std::make_unique<VolumeControl>(false)));
    EXPECT_FALSE(profile.AddControl(std::make_unique<VolumeControl>(true)));
    EXPECT_TRUE(profile.AddControl(std::make_unique<BacklightIoctl10Control>()));
    EXPECT_EQ(profile.controls.size(), 2u);
    EXPECT_EQ(static_cast<VolumeControl*>(profile.FindControl(DeviceControl::kTypeVolume))->unmute,
              0);

    ScopedEnv oem("TROVIKA_OEM", "ABC");
    profile.oemIdentifiers = {u"B"};
    profile.requestedMethod = 2;
    EXPECT_FALSE(profile.Detect());  // the profile does not allow the method
    profile.detectionMethods = DeviceProfile::kDetectByOemInfo;
    EXPECT_TRUE(profile.Detect());
    profile.requestedMethod = 1;
    EXPECT_FALSE(profile.Detect());
}

}  // namespace
