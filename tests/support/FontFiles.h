// Real font files for tests: Debian's Bitstream Vera faces (upright faces
// have the style name "Roman") and DejaVu Sans (an upright face named
// "Book"), linked into a temporary device root.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/TempDeviceRoot.h"

inline constexpr char kVeraFolder[] = "/usr/share/fonts/truetype/ttf-bitstream-vera/";
inline constexpr char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline std::string VeraFile(std::string_view name) {
    return std::string(kVeraFolder) + std::string(name);
}

// Links a host file to a device path of the root (folders on the way made).
inline void LinkHostFile(const TempDeviceRoot& root, std::string_view devicePath,
                         const std::string& hostFile) {
    const std::filesystem::path target = root.HostPath(devicePath);
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::create_symlink(hostFile, target);
}
