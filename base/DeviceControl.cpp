/*
 * Maps percentages to device levels and passes them on by a different route per control: the
 * wave-out volume, functions looked up in a library, or driver control codes. The range each
 * constructor hands to DeviceControl drives the shared conversions PercentToLevel and
 * LevelToPercent. The setters report success differently: the volume control returns -1 either
 * way, the 10-level backlight returns the level, and the other two backlights return the
 * percentage.
 */
#include "base/DeviceControl.h"

#include <algorithm>

#include "base/DynLib.h"
#include "base/RegKey.h"
#include "platform/devicecontrol.h"

namespace {

constexpr uint32_t kMuteSoundsOn = 2;

constexpr const char* kBacklightKey = "ControlPanel\\Backlight";
constexpr const char* kBacklightValue = "BacklightCurrentLevel";
constexpr const char* kNaviApiLibrary = "\\windows\\naviapi.dll";

// Each pair belongs to its own driver and must not be mixed: 0x220008 reads the level in the first
// pair and writes it in the second.
constexpr uint32_t kIoctl10Set = 0x220004;
constexpr uint32_t kIoctl10Get = 0x220008;
constexpr uint32_t kIoctl64Set = 0x220008;
constexpr uint32_t kIoctl64Get = 0x22000C;

using LevelFunction = int (*)(int*);

// Opens (creating when missing) a key below HKEY_CURRENT_USER.
bool OpenUserKey(const char* path, RegKey& key) {
    RegKey user("CUser");
    return RegKey::CreatePath(user, path, key);
}

// Opens the driver, runs one control code with a 4-byte argument, closes it.
bool DriverCall(const char* name, uint32_t code, int* in, int* out) {
    platform::DriverHandle driver = 0;
    if (platform::OpenDriver(name, driver) != 0) return false;
    uint32_t returned = 0;
    const bool ok = platform::DriverIoControl(driver, code, in, in != nullptr ? sizeof(int) : 0,
                                              out, out != nullptr ? sizeof(int) : 0, &returned);
    platform::CloseDriver(driver);
    // A read that delivers fewer than 4 bytes counts as failed, so the getters do not use a partly
    // filled level.
    return ok && (out == nullptr || returned >= sizeof(int));
}

}  // namespace

DeviceControl::DeviceControl(int type, int minLevel, int maxLevel)
    : type(type), minLevel(minLevel), maxLevel(maxLevel) {}

int DeviceControl::SetPercent(int) { return -1; }

int DeviceControl::GetPercent() { return -1; }

int DeviceControl::PercentToLevel(int percent) const {
    // Multiplied before dividing, since percent / 100 alone would truncate to 0 for anything below
    // 100.
    return minLevel + percent * (maxLevel - minLevel) / 100;
}

int DeviceControl::LevelToPercent(int level) const {
    // A range of a single level would divide by zero below.
    if (maxLevel == minLevel) return 0;
    return (level - minLevel) * 100 / (maxLevel - minLevel);
}

// --- Volume --------------------------------------------------------------------

VolumeControl::VolumeControl(bool unmute)
    : DeviceControl(kTypeVolume, 0, 100), unmute(unmute ? 1 : 0) {}

int VolumeControl::SetPercent(int percent) {
    if (percent < 0 || percent > 100) return -1;
    if (unmute) {
        RegKey key;
        if (OpenUserKey("ControlPanel\\Volume", key)) {
            uint32_t mute = 0;
            if (!key.QueryDword("MUTE", mute)) mute = 0;
            // Adds the one bit and keeps the others: 1 becomes 3, and a missing value becomes 2.
            // It has to be stored before the update call below makes the driver reread it.
            if ((mute & kMuteSoundsOn) == 0) key.SetDword("MUTE", mute | kMuteSoundsOn);
        }
        // The audio driver rereads the registry even when the key did not open.
        DynLib coredll("coredll.dll");
        if (auto update = coredll.GetProcAs<void (*)()>("AudioUpdateFromRegistry")) update();
    }
    // Scaled to 16 bits and copied into both halves, one per channel. 50 gives 32767, which
    // GetPercent turns into 49 because both divisions truncate.
    const uint32_t v = static_cast<uint32_t>(percent) * 65535u / 100u;
    platform::SetWaveOutVolume(0, v | v << 16);
    return -1;
}

int VolumeControl::GetPercent() {
    uint32_t volume = 0;
    if (platform::GetWaveOutVolume(0, volume) != 0) return -1;
    const uint32_t louder = std::max(volume & 0xFFFFu, volume >> 16);
    const int percent = static_cast<int>(louder * 100u / 65535u);
    return LevelToPercent(std::clamp(percent, minLevel, maxLevel));
}

// --- Backlight through the device library --------------------------------------

NaviApiBacklightControl::NaviApiBacklightControl() : DeviceControl(kTypeBacklight, 1, 5) {}

int NaviApiBacklightControl::SetPercent(int percent) {
    // Mirrors the level within 1..5: 25 percent maps to level 2 and becomes 6 - 2 = 4, and 100
    // percent becomes 1.
    int level = minLevel + maxLevel - PercentToLevel(percent);
    {
        DynLib library(kNaviApiLibrary);
        const auto set = library.GetProcAs<LevelFunction>("AtlasSetBKLightLevel");
        if (set == nullptr || set(&level) != 1) return -1;
    }
    // Reached only when the library took the level, so a failed call leaves the registry value
    // that GetPercent falls back on as it was.
    RegKey key;
    if (OpenUserKey(kBacklightKey, key)) {
        key.SetDword(kBacklightValue, static_cast<uint32_t>(level));
    }
    lastLevel = level;
    return percent;
}

int NaviApiBacklightControl::GetPercent() {
    {
        DynLib library(kNaviApiLibrary);
        const auto get = library.GetProcAs<LevelFunction>("AtlasGetBKLightLevel");
        int level = 0;
        if (get != nullptr && get(&level) == 1 && level >= minLevel && level <= maxLevel) {
            return LevelToPercent(level);
        }
    }
    // Used when the library lacks the function, reports failure or gives a level outside the
    // range.
    RegKey key(std::string("CUser\\") + kBacklightKey);
    uint32_t level = 0;
    if (!key.IsOpen() || !key.QueryDword(kBacklightValue, level)) return -1;
    return LevelToPercent(static_cast<int>(level));
}

// --- Backlight drivers -----------------------------------------------------------

BacklightIoctl10Control::BacklightIoctl10Control() : DeviceControl(kTypeBacklight, 1, 10) {}

int BacklightIoctl10Control::SetPercent(int percent) {
    // 30 percent gives 1 + 70 * 9 / 100 = 7. GetPercent reports that level as 6 * 100 / 9 = 66, on
    // the scale that is not inverted.
    int level = PercentToLevel(100 - percent);
    if (level < minLevel || level > maxLevel) return -1;
    if (!DriverCall("bkl1:", kIoctl10Set, &level, nullptr)) return -1;
    return level;
}

int BacklightIoctl10Control::GetPercent() {
    int level = 0;
    if (!DriverCall("bkl1:", kIoctl10Get, nullptr, &level)) return -1;
    return LevelToPercent(level);
}

BacklightIoctl64Control::BacklightIoctl64Control() : DeviceControl(kTypeBacklight, 1, 64) {}

int BacklightIoctl64Control::SetPercent(int percent) {
    // 100 percent gives level 1 and 0 percent level 64; 50 gives 1 + 50 * 63 / 100 = 32.
    int level = PercentToLevel(100 - percent);
    return DriverCall("BKL1:", kIoctl64Set, &level, nullptr) ? percent : -1;
}

int BacklightIoctl64Control::GetPercent() {
    int level = 0;
    if (!DriverCall("BKL1:", kIoctl64Get, nullptr, &level)) return -1;
    return LevelToPercent(level);
}

// --- Bluetooth stack ---------------------------------------------------------------

BluetoothStackControl::BluetoothStackControl(int stackId) : stackId(stackId) {
    // The default base constructor ran, so the type is set here and the range keeps its 0..10;
    // SetPercent and GetPercent stay the base versions that answer -1.
    type = kTypeBluetoothStack;
}
