// The device's volume, backlight and Bluetooth stack, reached differently on
// each device model. A control works in percent of its own level range:
//   level   = minLevel + percent * (maxLevel - minLevel) / 100
//   percent = (level - minLevel) * 100 / (maxLevel - minLevel)
// (integer arithmetic, truncating toward zero).
//
// Every call opens and closes its library, driver or registry key itself;
// where the device lacks one, the call answers -1 and changes nothing else.
// The backlight controls take, in SetPercent, a percentage in which 100 is
// the lowest level and 0 the highest; GetPercent reports the level read
// without that inversion.
#pragma once

#include <cstdint>

class DeviceControl {
public:
    static constexpr int kTypeBacklight = 1;
    static constexpr int kTypeVolume = 2;
    static constexpr int kTypeBluetoothStack = 3;

    DeviceControl() = default;
    virtual ~DeviceControl() = default;
    DeviceControl(const DeviceControl&) = delete;
    DeviceControl& operator=(const DeviceControl&) = delete;

    // -1 here: a control that has no device behind it.
    virtual int SetPercent(int percent);
    virtual int GetPercent();

    int PercentToLevel(int percent) const;
    int LevelToPercent(int level) const;

    int type = 0;
    int minLevel = 0;
    int maxLevel = 10;
    int lastLevel = 0;

protected:
    DeviceControl(int type, int minLevel, int maxLevel);
};

// The speaker volume through wave-out device 0, both channels alike.
class VolumeControl : public DeviceControl {
public:
    // `unmute`: before each change, make sure the system's sounds are not
    // muted in the registry.
    explicit VolumeControl(bool unmute);
    // A percentage outside 0..100 does nothing. Returns -1 (no caller uses it).
    int SetPercent(int percent) override;
    // The louder channel; -1 when the volume cannot be read.
    int GetPercent() override;

    uint8_t unmute = 0;
};

// Backlight levels 1..5 through the device library "\windows\naviapi.dll",
// mirrored in the registry value "BacklightCurrentLevel" of
// CUser\ControlPanel\Backlight.
class NaviApiBacklightControl : public DeviceControl {
public:
    NaviApiBacklightControl();
    // `percent` when the library took the level, else -1.
    int SetPercent(int percent) override;
    int GetPercent() override;
};

// Backlight levels 1..10 through the driver "bkl1:".
class BacklightIoctl10Control : public DeviceControl {
public:
    BacklightIoctl10Control();
    // The level written, or -1.
    int SetPercent(int percent) override;
    int GetPercent() override;
};

// Backlight levels 1..64 through the driver "BKL1:".
class BacklightIoctl64Control : public DeviceControl {
public:
    BacklightIoctl64Control();
    // `percent` when the driver took the level, else -1.
    int SetPercent(int percent) override;
    int GetPercent() override;
};

// Which Bluetooth stack the device has: 1 Microsoft, 2 Widcomm, 3 BlueSoleil.
// Nothing to set or get.
class BluetoothStackControl : public DeviceControl {
public:
    explicit BluetoothStackControl(int stackId);
    int stackId = 0;
};
