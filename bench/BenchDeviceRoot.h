// A temporary device root for a benchmark's map files: a fresh host folder
// that the platform layer maps "\" to while the object lives. Removed
// afterwards, and the previous root comes back.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files.h"

class BenchDeviceRoot {
public:
    BenchDeviceRoot() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "trovika-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        host_ = pattern;
        previous_ = platform::SetDeviceRoot(host_);
    }
    ~BenchDeviceRoot() {
        platform::SetDeviceRoot(previous_);
        std::error_code ec;
        std::filesystem::remove_all(host_, ec);
    }
    BenchDeviceRoot(const BenchDeviceRoot&) = delete;
    BenchDeviceRoot& operator=(const BenchDeviceRoot&) = delete;

    // The host folder of "\".
    const std::string& Host() const { return host_; }

private:
    std::string host_;
    std::string previous_;
};
