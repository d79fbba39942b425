// What test programs keep in the build folder between their processes:
// every test runs in a process of its own, so a set-up that takes seconds
// (compiling the Monaco extract, laying out a device) is made once under a
// lock by the first process that needs it and copied by the others. A kept
// thing is made by the running program and is remade when another build of
// the program (another file size or time) finds it. Header-only, for test
// programs only; any thread, though the lock is per process and file.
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

// "<build>/<kind>/<program>-<key in hex>", the folder the running program
// (`made`, as ProgramIdentity gives it) keeps a thing of that key in; its
// parent is made.
inline std::filesystem::path KeptFolder(const std::string& made, const char* kind, uint64_t key) {
    namespace fs = std::filesystem;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(key));
    const std::string program = fs::path(made.substr(0, made.find('\n'))).filename().string();
    const fs::path kept = fs::path(BinaryDir()) / kind / (program + "-" + hex);
    std::error_code ec;
    fs::create_directories(kept.parent_path(), ec);
    return kept;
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
