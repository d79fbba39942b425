// Shared set-up of the fuzz targets whose readers open files by device path:
// the input becomes a file in a temporary device root.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/File.h"
#include "platform/files.h"
#include "tools/fuzz/FuzzTarget.h"

// A temporary device root for the whole run, removed at exit.
inline const std::string& FuzzDeviceRoot() {
    static const std::string root = [] {
        platform::SetDeviceRoot(FuzzFolder().string());
        return FuzzFolder().string();
    }();
    return root;
}

// Writes the input as the file "\<folder>\<name>" (no folder when empty;
// nested folders separated by "\") and returns its device path.
inline std::string WriteFuzzFile(const char* name, const uint8_t* data, size_t size,
                                 const std::string& folder = {}) {
    std::string host = FuzzDeviceRoot();
    std::string device;
    if (!folder.empty()) {
        std::string hostFolder = folder;
        for (char& c : hostFolder) {
            if (c == '\\') c = '/';
        }
        host += "/" + hostFolder;
        device = "\\" + folder;
        std::error_code ec;
        std::filesystem::create_directories(host, ec);
    }
    host += std::string("/") + name;
    FILE* f = std::fopen(host.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return device + "\\" + name;
}

// The whole file at the device path; empty when it cannot be opened, and a
// file that opens but cannot be read ends the run (a fault of the reader's
// surroundings, not of the input).
inline std::string ReadFuzzFile(const std::string& path) {
    File file;
    if (file.Open(path, File::kModeRead) != File::kOk) return {};
    std::string bytes(file.GetSize(), '\0');
    if (file.Read(bytes.data(), int(bytes.size())) != int(bytes.size())) std::abort();
    return bytes;
}
