// Demo devices for tests, laid out once per test program and kept in the
// build folder: compiling the Monaco extract and writing the skin kit take
// seconds, and every test runs in a process of its own. The kept device
// ("build/test-devices/<program>-<options>") is laid out by LayOutDemoDevice
// itself and never run; a test's root gets a copy of it, over which
// LayOutDemoDevice runs again as on a fresh root: the map set and the kit
// in the copy carry the stamps of what made them, so it keeps them, and
// lays out the rest. A kept device made by another build of the test
// program (another file size or time) is laid out afresh, since the
// compiler and the kit are compiled into the program. A lock file beside
// it lets one process at a time make or copy it. Header-only: only test
// programs that link the writers include it.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "support/TestPaths.h"
#include "tools/DemoDevice.h"

namespace cached_device {

// FNV-1a over a string, folded into a running value.
inline uint64_t Fold(uint64_t hash, const std::string& text) {
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return (hash ^ 0xFF) * 1099511628211ull;
}

inline std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The running program's file, size and time: what compiled the map set and
// wrote the kit of a kept device.
inline std::string ProgramIdentity() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path self = fs::canonical("/proc/self/exe", ec);
    const uintmax_t size = fs::file_size(self, ec);
    const auto time = fs::last_write_time(self, ec).time_since_epoch().count();
    return self.string() + "\n" + std::to_string(size) + "\n" + std::to_string(time) + "\n";
}

// Holds an exclusive lock on a file while it lives.
class FileLock {
public:
    explicit FileLock(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT, 0644)) {
        if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~FileLock() {
        if (fd_ >= 0) close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_;
};

// Copies the tree `from` into `to`, links as links, leaving whatever `to`
// already holds as it is (LayOutDemoDevice then treats it as on that root).
inline bool CopyMissing(const std::filesystem::path& from, const std::filesystem::path& to,
                        std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(to, ec);
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = to / it->path().lexically_relative(from);
        std::error_code absent;
        if (fs::exists(fs::symlink_status(target, absent))) continue;
        if (it->is_symlink(ec)) {
            fs::copy_symlink(it->path(), target, ec);
        } else if (it->is_directory(ec)) {
            fs::create_directory(target, ec);
        } else {
            fs::copy_file(it->path(), target, ec);
        }
        if (ec) break;
    }
    if (ec) error = "cannot copy the kept device " + from.string() + ": " + ec.message();
    return !ec;
}

}  // namespace cached_device

// LayOutDemoDevice(options) on a new or empty options.root through the kept
// device of these options: the same result as laying it out there alone.
inline bool LayOutCachedDemoDevice(const DemoDeviceOptions& options, std::string& error) {
    namespace fs = std::filesystem;
    using namespace cached_device;
    std::error_code ec;
    // The extract's contents, and its time, which the map set's stamp holds.
    const std::string made = ProgramIdentity();
    uint64_t key = 14695981039346656037ull;
    if (!options.osmExtract.empty()) {
        key = Fold(key, options.osmExtract);
        key = Fold(key, FileText(options.osmExtract));
        key = Fold(key, std::to_string(fs::last_write_time(options.osmExtract, ec)
                                           .time_since_epoch()
                                           .count()));
    }
    key = Fold(key, options.mapSetName);
    key = Fold(key, options.osmProductName);
    key = Fold(key, options.fontFolder);
    for (const auto& [name, model] : options.landmarks)
        key = Fold(key, name + "=" + std::to_string(model));
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(key));
    const std::string program = fs::path(made.substr(0, made.find('\n'))).filename().string();
    const fs::path kept = fs::path(BinaryDir()) / "test-devices" / (program + "-" + hex);
    fs::create_directories(kept.parent_path(), ec);
    {
        const FileLock lock(kept.string() + ".lock");
        if (!lock.Held()) return LayOutDemoDevice(options, error);
        if (FileText(kept / "made-by.txt") != made) {
            fs::remove_all(kept, ec);
            DemoDeviceOptions first = options;
            first.root = (kept / "root").string();
            if (!LayOutDemoDevice(first, error)) {
                fs::remove_all(kept, ec);
                return false;
            }
            std::ofstream(kept / "made-by.txt", std::ios::binary) << made;
        }
        if (!CopyMissing(kept / "root", options.root, error)) return false;
    }
    return LayOutDemoDevice(options, error);
}
