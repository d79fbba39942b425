#include "platform/shm.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace platform {
namespace {

std::string SystemName(std::string_view name) { return "/" + std::string(name); }

}  // namespace

bool SharedMemory::IsValidName(std::string_view name) {
    // The system allows names up to NAME_MAX bytes after the slash.
    return !name.empty() && name.size() < 255 && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool SharedMemory::Create(std::string_view name, size_t size) { return Map(name, size, true); }

bool SharedMemory::Open(std::string_view name, size_t size) { return Map(name, size, false); }

bool SharedMemory::Map(std::string_view name, size_t size, bool create) {
    if (IsOpen() || size == 0 || !IsValidName(name)) return false;
    const std::string systemName = SystemName(name);
    // O_EXCL: a block left by someone else is never taken over.
    const int fd = create
                       ? shm_open(systemName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)
                       : shm_open(systemName.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return false;
    bool sized;
    if (create) {
        sized = ftruncate(fd, off_t(size)) == 0;
    } else {
        struct stat st;
        sized = fstat(fd, &st) == 0 && st.st_size >= 0 && size_t(st.st_size) >= size;
    }
    void* view =
        sized ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    // The mapping keeps the block alive; the descriptor is not needed.
    ::close(fd);
    if (view == MAP_FAILED) {
        if (create) shm_unlink(systemName.c_str());
        return false;
    }
    view_ = static_cast<uint8_t*>(view);
    size_ = size;
    if (create) ownedName_ = systemName;
    return true;
}

bool SharedMemory::Write(const void* data, size_t offset, size_t size) {
    if (!IsOpen() || offset > size_ || size > size_ - offset) return false;
    if (size != 0) std::memcpy(view_ + offset, data, size);
    return true;
}

bool SharedMemory::Close() {
    if (!IsOpen()) return false;
    munmap(view_, size_);
    if (!ownedName_.empty()) shm_unlink(ownedName_.c_str());
    view_ = nullptr;
    size_ = 0;
    ownedName_.clear();
    return true;
}

}  // namespace platform
