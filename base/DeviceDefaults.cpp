#include "base/DeviceDefaults.h"

// The OEM texts below are the identifiers of our own test devices, chosen so
// that a tester can read the expected port from the text:
//   TROVIKA_OEM="TrovikaTest COM7 57600 #3" selects COM7: at 57600 baud.
// Each text names the GPS port, its speed and a device number. Several rows
// share a table; "TrovikaTest COM1 57600 #11" occurs in two rows (with the
// same table), and one text of the COM1:/9600 devices begins with ten blanks,
// which take part in the comparison.

namespace {

#define TROVIKA_DEVICE_TABLE(name, port, speed)                                       \
    constexpr SettingDefault name[] = {                                               \
        {SettingSection::Gps, SettingKey::GpsPort, "GpsPort", port, true},            \
        {SettingSection::Gps, SettingKey::GpsPortSpeed, "GpsPortSpeed", speed, true}, \
        {0, kNoSettingKey, "", "", false},                                            \
    }

TROVIKA_DEVICE_TABLE(kCom1At38400, "COM1:", "38400");
TROVIKA_DEVICE_TABLE(kCom1At9600, "COM1:", "9600");
TROVIKA_DEVICE_TABLE(kCom1At4800A, "COM1:", "4800");
TROVIKA_DEVICE_TABLE(kCom1At4800B, "COM1:", "4800");
TROVIKA_DEVICE_TABLE(kCom7At57600A, "COM7:", "57600");
TROVIKA_DEVICE_TABLE(kCom7At57600B, "COM7:", "57600");
TROVIKA_DEVICE_TABLE(kCom7At57600C, "COM7:", "57600");
TROVIKA_DEVICE_TABLE(kCom7At57600D, "COM7:", "57600");
TROVIKA_DEVICE_TABLE(kCom7At57600E, "COM7:", "57600");
TROVIKA_DEVICE_TABLE(kCom1At57600A, "COM1:", "57600");
TROVIKA_DEVICE_TABLE(kCom1At57600B, "COM1:", "57600");
TROVIKA_DEVICE_TABLE(kCom1At57600C, "COM1:", "57600");
TROVIKA_DEVICE_TABLE(kCom1At57600D, "COM1:", "57600");
TROVIKA_DEVICE_TABLE(kCom1At57600E, "COM1:", "57600");
TROVIKA_DEVICE_TABLE(kCom1At57600F, "COM1:", "57600");
TROVIKA_DEVICE_TABLE(kCom1At57600G, "COM1:", "57600");
TROVIKA_DEVICE_TABLE(kCom1At57600H, "COM1:", "57600");
TROVIKA_DEVICE_TABLE(kCom1At57600I, "COM1:", "57600");
TROVIKA_DEVICE_TABLE(kCom1At57600J, "COM1:", "57600");
TROVIKA_DEVICE_TABLE(kCom1At57600K, "COM1:", "57600");
TROVIKA_DEVICE_TABLE(kCom7At38400, "COM7:", "38400");

#undef TROVIKA_DEVICE_TABLE

constexpr DeviceDefaultsEntry kDevices[] = {
    {"TrovikaTest COM1 38400 #1", kCom1At38400},
    {"TrovikaTest COM1 38400 #2", kCom1At38400},
    {"TrovikaTest COM1 9600 #1", kCom1At9600},
    {"TrovikaTest COM1 9600 #2", kCom1At9600},
    {"          TrovikaTest COM1 9600 #3", kCom1At9600},
    {"TrovikaTest COM1 4800 #1", kCom1At4800A},
    {"TrovikaTest COM1 4800 #2", kCom1At4800B},
    {"TrovikaTest COM7 57600 #1", kCom7At57600A},
    {"TrovikaTest COM7 57600 #2", kCom7At57600B},
    {"TrovikaTest COM7 57600 #3", kCom7At57600C},
    {"TrovikaTest COM7 57600 #4", kCom7At57600D},
    {"TrovikaTest COM7 57600 #5", kCom7At57600E},
    {"TrovikaTest COM1 57600 #1", kCom1At57600A},
    {"TrovikaTest COM1 57600 #2", kCom1At57600B},
    {"TrovikaTest COM1 57600 #3", kCom1At57600C},
    {"TrovikaTest COM1 57600 #4", kCom1At57600D},
    {"TrovikaTest COM1 57600 #5", kCom1At57600E},
    {"TrovikaTest COM1 57600 #6", kCom1At57600F},
    {"TrovikaTest COM1 57600 #7", kCom1At57600G},
    {"TrovikaTest COM1 57600 #8", kCom1At57600H},
    {"TrovikaTest COM1 57600 #9", kCom1At57600I},
    {"TrovikaTest COM1 57600 #10", kCom1At57600J},
    {"TrovikaTest COM1 57600 #11", kCom1At57600K},
    {"TrovikaTest COM1 57600 #12", kCom1At57600A},
    {"TrovikaTest COM1 57600 #13", kCom1At57600B},
    {"TrovikaTest COM1 57600 #11", kCom1At57600K},
    {"TrovikaTest COM7 38400 #1", kCom7At38400},
    {"TrovikaTest COM7 38400 #2", kCom7At38400},
    {"TrovikaTest COM7 38400 #3", kCom7At38400},
    {"TrovikaTest COM7 38400 #4", kCom7At38400},
    {"", nullptr},
};

}  // namespace

const DeviceDefaultsEntry* DeviceDefaultsTable() { return kDevices; }

const SettingDefault* FindDeviceDefaults(std::string_view oemInfo,
                                         const DeviceDefaultsEntry* table) {
    const SettingDefault* found = nullptr;
    // The walk does not stop at a match: when several rows match, the last
    // one wins.
    for (const DeviceDefaultsEntry* row = table; row->overrides != nullptr; ++row) {
        if (oemInfo == row->oemInfo) found = row->overrides;
    }
    return found;
}
