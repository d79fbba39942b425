// Writing a whole file the writers built in memory to a device path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

// Makes a device folder and the folders on the way to it; true when it exists.
bool MakeDeviceFolders(const std::string& devicePath);

// Writes the bytes to a device path (base's WriteWholeFile) after making the
// folders on the way to the file; true when the whole file was written.
bool WriteDeviceFile(const std::string& devicePath, const std::vector<uint8_t>& bytes);
bool WriteDeviceText(const std::string& devicePath, std::string_view text);

// Sets the device root for the writers and puts the previous one back
// however the scope ends.
class RootScope {
public:
    explicit RootScope(const std::string& root) : previous_(platform::SetDeviceRoot(root)) {}
    ~RootScope() { platform::SetDeviceRoot(previous_); }
    RootScope(const RootScope&) = delete;
    RootScope& operator=(const RootScope&) = delete;

private:
    std::string previous_;
};
