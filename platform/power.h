// Power services of the device: the battery reading, the idle timer that
// keeps the device awake, and power requests for the backlight.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The device's power reading: AC line 0 offline, 1 online, 255 unknown;
// battery flag bits 1 high, 2 low, 4 critical, 8 charging, 128 no battery,
// 255 unknown; life percent 0..100 or 255 unknown.
struct PowerStatus {
    uint8_t acLineStatus = 255;
    uint8_t batteryFlag = 255;
    uint8_t lifePercent = 255;
};

// A fresh reading of /sys/class/power_supply; false when the host tells
// nothing about its power.
bool ReadPowerStatus(PowerStatus& out);
// The same from another folder laid out like /sys/class/power_supply.
bool ReadPowerStatusFrom(const std::string& folder, PowerStatus& out);

// Tells the system that the user is active. The host has no idle timer to
// reset; the calls are counted.
void ResetSystemIdleTimer();
uint64_t IdleTimerResetCount();

// Keeps the backlight device at full power, or releases that request. The
// host has no backlight device: both answer 2 (not found) and leave the
// holder alone.
int SetBacklightPowerRequirement(uintptr_t& holder);
int ReleaseBacklightPowerRequirement(uintptr_t& holder);

}  // namespace platform
