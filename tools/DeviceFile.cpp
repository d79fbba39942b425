#include "tools/DeviceFile.h"

#include "base/File.h"
#include "base/Path.h"

bool MakeDeviceFolders(const std::string& devicePath) {
    if (devicePath.empty() || IsDirectory(devicePath)) return true;
    const std::string parent = ParentPath(devicePath);
    if (parent != devicePath && !MakeDeviceFolders(parent)) return false;
    return CreateDir(devicePath) == 0;
}

int SaveBytes(const std::string& devicePath, const std::vector<uint8_t>& bytes) {
    File file;
    if (file.Open(devicePath, File::kModeCreateAlways) != File::kOk) return file.GetStatus();
    const int n = static_cast<int>(bytes.size());
    if (n > 0 && file.Write(bytes.data(), n) != n) return file.GetStatus();
    return file.Close();
}

bool WriteDeviceFile(const std::string& devicePath, const std::vector<uint8_t>& bytes) {
    return MakeDeviceFolders(ParentPath(devicePath)) && SaveBytes(devicePath, bytes) == File::kOk;
}

bool WriteDeviceText(const std::string& devicePath, std::string_view text) {
    return WriteDeviceFile(devicePath, std::vector<uint8_t>(text.begin(), text.end()));
}
