// Shared set-up of the archive fuzz targets: the input becomes a file in a
// temporary device root, since the readers open files by device path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

// Writes the input as the file "\<name>" and returns its device path.
inline std::string WriteFuzzFile(const char* name, const uint8_t* data, size_t size) {
    const std::string host = FuzzDeviceRoot() + "/" + name;
    FILE* f = std::fopen(host.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return std::string("\\") + name;
}
