#include "base/Battery.h"

BatteryReading BatteryReadingFrom(bool ok, const platform::PowerStatus& reading) {
    BatteryReading status;
    if (!ok) return status;
    status.powerSource = reading.acLineStatus == 0 ? 1 : reading.acLineStatus == 1 ? 2 : 0;
    // Exact values only: a combination such as high and charging is "other".
    switch (reading.batteryFlag) {
        case 1:
            status.chargeState = 1;
            break;
        case 2:
            status.chargeState = 2;
            break;
        case 4:
            status.chargeState = 3;
            break;
        case 8:
            status.chargeState = 4;
            break;
        case 128:
            status.chargeState = 5;
            break;
        default:
            status.chargeState = 0;
            break;
    }
    status.percent = reading.lifePercent == 255 ? -1 : reading.lifePercent;
    return status;
}

BatteryReading GetBatteryStatus() {
    platform::PowerStatus reading;
    bool ok = platform::ReadPowerStatus(reading);
    return BatteryReadingFrom(ok, reading);
}
