// The device profiles of the supported device models and the one that
// describes the device the program runs on. A device that matches no profile
// gets a generic one with a volume control only.
//
// The built-in profiles recognise a device by a model code in its OEM
// information text. The codes are identifiers of our own test devices
// (TROVIKA_OEM on the host):
//   "TVK65" .. "TVK68"           ids 65 to 68: GPS on COM7: at 57600, volume,
//                                 backlight driver "bkl1:" (levels 1..10)
//   "TVK69A", "TVK69B", "TVK70"  ids 69 and 70: GPS on COM1: at 57600, volume,
//                                 backlight driver "BKL1:" (levels 1..64)
//   "TVK71A" .. "TVK71C"         id 71: GPS on COM7: at 57600, backlight
//                                 through the device library, volume
#pragma once

#include <deque>
#include <memory>

#include "base/DeviceProfile.h"

class DeviceProfileManager {
public:
    DeviceProfileManager() = default;
    DeviceProfileManager(const DeviceProfileManager&) = delete;
    DeviceProfileManager& operator=(const DeviceProfileManager&) = delete;

    // Appends the built-in profiles when the list is empty; their number, or
    // 0 when the list was not empty.
    int RegisterBuiltIns();
    // Chooses the first registered profile that recognises the device (the
    // others are deleted), else a generic profile; adds the Bluetooth stack
    // found in the registry. `out` gets the chosen profile's description
    // (id 0 for the generic one). True when a registered profile matched.
    bool Detect(DeviceDescription& out);
    // The detected profile, or null before Detect.
    DeviceProfile* GetCurrent() const { return current.get(); }

    std::deque<std::unique_ptr<DeviceProfile>> profiles;
    std::unique_ptr<DeviceProfile> current;
};

// The Bluetooth stack named by the registry: 3 BlueSoleil, 2 Widcomm,
// 1 Microsoft, 0 none.
int ProbeBluetoothStack();
