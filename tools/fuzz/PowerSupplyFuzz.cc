// Fuzz target of the battery reading from a folder laid out like
// /sys/class/power_supply: the input is split at zero bytes into the
// contents of the files below, in this order (a file past the last part is
// missing; a part of one byte 0xFF leaves its file out):
//   BAT0/type present capacity status, AC/type online, BAT1/type capacity
//   status, usb/type online.
// The reading must keep to the values the program shows: AC line 0, 1 or
// 255; life 0..100 or 255; battery flag 255, 128 (no battery) or one of
// high, low and critical at most, with charging; nothing but unknowns when
// the folder tells nothing.
// fuzz-max-len: 512
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/power.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

const char* const kFiles[] = {"BAT0/type", "BAT0/present", "BAT0/capacity", "BAT0/status",
                              "AC/type",   "AC/online",    "BAT1/type",     "BAT1/capacity",
                              "BAT1/status", "usb/type",   "usb/online"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = FuzzDeviceRoot() + "/power_supply";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    size_t file = 0;
    size_t start = 0;
    for (size_t i = 0; i <= size && file < std::size(kFiles); ++i) {
        if (i < size && data[i] != 0) continue;
        const std::string part(reinterpret_cast<const char*>(data) + start, i - start);
        start = i + 1;
        const std::filesystem::path path = std::filesystem::path(folder) / kFiles[file++];
        if (part == "\xFF") continue;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream(path, std::ios::binary) << part;
    }

    platform::PowerStatus status;
    const bool told = platform::ReadPowerStatusFrom(folder, status);
    const uint8_t ac = status.acLineStatus;
    const uint8_t flag = status.batteryFlag;
    const uint8_t life = status.lifePercent;
    if (ac != 0 && ac != 1 && ac != 255) std::abort();
    if (life > 100 && life != 255) std::abort();
    const uint8_t level = flag & 7;
    if (flag != 255 && flag != 128 &&
        ((flag & ~15) != 0 || (level != 0 && level != 1 && level != 2 && level != 4))) {
        std::abort();
    }
    // A level is only ever told with the life it comes from.
    if (flag != 255 && flag != 128 && level != 0 && life == 255) std::abort();
    if (!told && (ac != 255 || flag != 255 || life != 255)) std::abort();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    return {
        FuzzJoined({"Battery", "1", "87", "Discharging", "Mains", "0"}),
        FuzzJoined({"Battery\n", "1\n", "3\n", "Charging\n", "Mains\n", "1\n"}),
        FuzzJoined({"Battery", "0", "50", "Full", "UPS", "x", "Battery", "40", "Not charging"}),
        FuzzJoined({"\xFF", "\xFF", "\xFF", "\xFF", "Mains", "1"}),
        FuzzJoined({"Battery", "1", "101", "Unknown", "\xFF", "\xFF", "\xFF", "\xFF", "\xFF", "USB",
               "1"}),
    };
}
