// Shared set-up of the fuzz targets whose readers open files by device path:
// the input becomes a file in a temporary device root.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files.h"

inline const std::string& FuzzDeviceRoot() {
    static const std::string root = [] {
        char pattern[] = "/tmp/trovika-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        platform::SetDeviceRoot(pattern);
        return std::string(pattern);
    }();
    return root;
}

// Writes the input as the file "\<folder>\<name>" (no folder when empty) and
// returns its device path.
inline std::string WriteFuzzFile(const char* name, const uint8_t* data, size_t size,
                                 const std::string& folder = {}) {
    std::string host = FuzzDeviceRoot();
    std::string device;
    if (!folder.empty()) {
        host += "/" + folder;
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
