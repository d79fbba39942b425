// Per-device setting defaults: the GPS port and its speed differ between the
// device models the program runs on. The device is recognised by its OEM
// information text, compared exactly (length, case and blanks count); the
// chosen table's records take the place of the built-in defaults of the same
// keys. The default file and the user file still override them.
#pragma once

#include <string_view>

#include "base/SettingsKeys.h"

// One row of the device table. A table of overrides (`DeviceDefaults`) is a
// sequence of SettingDefault rows ending with {0, kNoSettingKey, "", "",
// false}; every table of this build holds GpsPort and GpsPortSpeed.
struct DeviceDefaultsEntry {
    const char* oemInfo;
    const SettingDefault* overrides;
};

// The device table: its rows, then an end row {"", null}.
const DeviceDefaultsEntry* DeviceDefaultsTable();

// The overrides of the last row whose OEM text equals `oemInfo`; null when no
// row matches (the empty text included).
const SettingDefault* FindDeviceDefaults(std::string_view oemInfo,
                                         const DeviceDefaultsEntry* table = DeviceDefaultsTable());
