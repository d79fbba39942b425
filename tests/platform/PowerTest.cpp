/*
 * Builds small imitations of the host's power supply folder and checks the AC state, battery flag
 * and charge percentage read from them. Each case writes one folder per supply with one file per
 * attribute, then reads the whole tree back through the platform call. The backlight calls are
 * tested apart, without such a tree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/power.h"
#include "support/TempDeviceRoot.h"

namespace {

using Supply = std::map<std::string, std::string>;  // file -> content

// The stream is a temporary, so the file is flushed and closed before the next one is written. The
// added newline means the reader has to cope with a line end after each value.
void MakeSupply(const std::string& folder, const std::string& name, const Supply& files) {
    std::filesystem::create_directories(folder + "/" + name);
    for (const auto& [file, content] : files) {
        std::ofstream(folder + "/" + name + "/" + file) << content << "\n";
    }
}

TEST(PowerTest, ReadsTheHostsPowerSupplies) {
    struct Case {
        const char* what;
        std::map<std::string, Supply> supplies;
        bool ok;
        uint8_t ac, flag, life;
    };
    // Flags combine: capacity 20 while charging expects 2 | 8, which is 10. Without a mains entry
    // the AC value follows the battery status: Discharging gives 0, Full gives 1, Unknown gives
    // 255.
    const Case cases[] = {
        {"nothing", {}, false, 255, 255, 255},
        {"desktop", {{"AC", {{"type", "Mains"}, {"online", "1"}}}}, true, 1, 128, 255},
        {"discharging high",
         {{"AC", {{"type", "Mains"}, {"online", "0"}}},
          {"BAT0", {{"type", "Battery"}, {"capacity", "80"}, {"status", "Discharging"}}}},
         true,
         0,
         1,
         80},
        {"charging low",
         {{"AC", {{"type", "Mains"}, {"online", "1"}}},
          {"BAT0", {{"type", "Battery"}, {"capacity", "20"}, {"status", "Charging"}}}},
         true,
         1,
         2 | 8,
         20},
        {"critical, no mains entry",
         {{"BAT0", {{"type", "Battery"}, {"capacity", "3"}, {"status", "Discharging"}}}},
         true,
         0,
         4,
         3},
        {"middle",
         {{"BAT0", {{"type", "Battery"}, {"capacity", "50"}, {"status", "Unknown"}}}},
         true,
         255,
         0,
         50},
        {"battery absent",
         {{"AC", {{"type", "Mains"}, {"online", "1"}}},
          {"BAT0", {{"type", "Battery"}, {"present", "0"}, {"capacity", "50"}}}},
         true,
         1,
         128,
         255},
        {"damaged capacity",
         {{"BAT0", {{"type", "Battery"}, {"capacity", "lots"}, {"status", "Full"}}}},
         true,
         1,
         255,
         255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDeviceRoot scratch;
        std::string folder = scratch.HostPath("\\power_supply");
        // Made even when a case has no supplies, so "nothing" tests an empty folder; a missing one
        // is tried after the loop.
        std::filesystem::create_directories(folder);
        for (const auto& [name, files] : c.supplies) MakeSupply(folder, name, files);
        platform::PowerStatus status;
        EXPECT_EQ(platform::ReadPowerStatusFrom(folder, status), c.ok);
        EXPECT_EQ(status.acLineStatus, c.ac);
        EXPECT_EQ(status.batteryFlag, c.flag);
        EXPECT_EQ(status.lifePercent, c.life);
    }
    platform::PowerStatus status;
    EXPECT_FALSE(platform::ReadPowerStatusFrom("/nonexistent/power", status));
}

TEST(PowerTest, TheBacklightRequestIsRefusedWithoutADevice) {
    // An arbitrary start value shows that neither refused call writes to the holder.
    uintptr_t holder = 77;
    EXPECT_EQ(platform::SetBacklightPowerRequirement(holder), 2);
    EXPECT_EQ(platform::ReleaseBacklightPowerRequirement(holder), 2);
    EXPECT_EQ(holder, 77u);
}

}  // namespace
