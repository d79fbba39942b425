#include "tools/DeviceFile.h"

#include "base/File.h"
#include "base/Path.h"

bool MakeDeviceFolders(const std::string& devicePath) {
    if (devicePath.empty() || IsDirectory(devicePath)) return true;
    const std::string parent = ParentPath(devicePath);
    if (parent != devicePath && !MakeDeviceFolders(parent)) return false;
    return CreateDir(devicePath) == 0;
}

bool WriteDeviceFile(const std::string& devicePath, const std::vector<uint8_t>& bytes) {
    return MakeDeviceFolders(ParentPath(devicePath)) &&
           WriteWholeFile(devicePath, bytes.data(), bytes.size()) == File::kOk;
}

bool WriteDeviceText(const std::string& devicePath, std::string_view text) {
    return WriteDeviceFile(devicePath, std::vector<uint8_t>(text.begin(), text.end()));
}
