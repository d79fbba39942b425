// Writing a whole file the writers built in memory to a device path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Makes a device folder and the folders on the way to it; true when it exists.
bool MakeDeviceFolders(const std::string& devicePath);

// Writes the bytes to a device path (base's WriteWholeFile) after making the
// folders on the way to the file; true when the whole file was written.
bool WriteDeviceFile(const std::string& devicePath, const std::vector<uint8_t>& bytes);
bool WriteDeviceText(const std::string& devicePath, std::string_view text);
