// The battery as the battery widget shows it.
#pragma once

#include "platform/power.h"

struct BatteryReading {
    int powerSource = 0;  // 0 unknown, 1 battery, 2 mains
    int chargeState = 0;  // 0 other or unknown, 1 high, 2 low, 3 critical, 4 charging, 5 no battery
    int percent = -1;     // 0..100, -1 unknown
};

// A fresh reading; unknown values when the system tells nothing.
BatteryReading GetBatteryStatus();
// The status of a reading of the system (`ok` false: the reading failed).
BatteryReading BatteryReadingFrom(bool ok, const platform::PowerStatus& reading);
