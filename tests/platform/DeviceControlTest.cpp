#include <gtest/gtest.h>

#include "platform/devicecontrol.h"

namespace {

class EchoDriver : public platform::DriverStandIn {
public:
    bool Control(uint32_t code, const void*, uint32_t, void* out, uint32_t outSize,
                 uint32_t& returned) override {
        if (code != 7 || outSize < 1) return false;
        *static_cast<char*>(out) = 'k';
        returned = 1;
        return true;
    }
};

TEST(PlatformDriverTest, OnlyRegisteredDriversOpen) {
    platform::DriverHandle handle = 99;
    EXPECT_EQ(platform::OpenDriver("bkl1:", handle), 2);  // the host has none
    EXPECT_EQ(handle, 0u);
    char out = 0;
    uint32_t returned = 5;
    EXPECT_FALSE(platform::DriverIoControl(handle, 7, nullptr, 0, &out, 1, &returned));

    EchoDriver echo;
    platform::RegisterDriver("XYZ1:", &echo);
    ASSERT_EQ(platform::OpenDriver("xyz1:", handle), 0);  // names ignore case
    EXPECT_TRUE(platform::DriverIoControl(handle, 7, nullptr, 0, &out, 1, &returned));
    EXPECT_EQ(out, 'k');
    EXPECT_EQ(returned, 1u);
    EXPECT_FALSE(platform::DriverIoControl(handle, 8, nullptr, 0, &out, 1, &returned));
    EXPECT_EQ(returned, 0u);

    // A driver that goes away leaves its open handles dead.
    platform::RegisterDriver("xyz1:", nullptr);
    EXPECT_FALSE(platform::DriverIoControl(handle, 7, nullptr, 0, &out, 1, &returned));
    platform::CloseDriver(handle);
    EXPECT_EQ(platform::OpenDriver("XYZ1:", handle), 2);
}

TEST(PlatformDriverTest, WaveOutVolumeIsKeptForDeviceZeroOnly) {
    uint32_t v = 0;
    EXPECT_EQ(platform::SetWaveOutVolume(0, 0x12345678u), 0);
    EXPECT_EQ(platform::GetWaveOutVolume(0, v), 0);
    EXPECT_EQ(v, 0x12345678u);
    EXPECT_EQ(platform::SetWaveOutVolume(1, 0), 2);
    EXPECT_EQ(platform::GetWaveOutVolume(1, v), 2);
    EXPECT_EQ(platform::GetWaveOutVolume(0, v), 0);
    EXPECT_EQ(v, 0x12345678u);
}

}  // namespace
