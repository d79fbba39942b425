#include "platform/shm.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <vector>

namespace platform {
namespace {

std::string SystemName(std::string_view name) { return "/" + std::string(name); }

// Where the system keeps the names of its shared-memory blocks.
constexpr char kBlockFolder[] = "/dev/shm";
constexpr size_t kWordDigits = 16;

bool IsHexWord(std::string_view text) {
    if (text.size() != kWordDigits) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Whether the block of that name is this user's and its creator is gone:
// its lock can be had. A block of no size yet is one being made (its
// creator sizes it only once it holds the lock), so it counts as held.
bool Abandoned(const std::string& systemName) {
    const int fd = shm_open(systemName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
    if (fd < 0) return false;
    struct stat st;
    bool gone = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                st.st_size > 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Removed while the lock is still ours: no creator can come back to it.
    if (gone) gone = shm_unlink(systemName.c_str()) == 0;
    ::close(fd);
    return gone;
}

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
        // Locked before it is sized: a block without a size is one being
        // made, never one left behind (RemoveAbandoned).
        sized = flock(fd, LOCK_EX | LOCK_NB) == 0 && ftruncate(fd, off_t(size)) == 0;
    } else {
        struct stat st;
        sized = fstat(fd, &st) == 0 && st.st_size >= 0 && size_t(st.st_size) >= size;
    }
    void* view =
        sized ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (view == MAP_FAILED) {
        if (create) shm_unlink(systemName.c_str());
        ::close(fd);
        return false;
    }
    view_ = static_cast<uint8_t*>(view);
    size_ = size;
    if (create) {
        ownedName_ = systemName;
        // The creator keeps the descriptor, and with it the lock, while the
        // block is open; a reader's mapping needs none.
        lockFd_ = fd;
    } else {
        ::close(fd);
    }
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
    if (lockFd_ >= 0) ::close(lockFd_);
    view_ = nullptr;
    size_ = 0;
    ownedName_.clear();
    lockFd_ = -1;
    return true;
}

size_t SharedMemory::RemoveAbandoned(std::string_view prefix) {
    if (prefix.empty() || !IsValidName(std::string(prefix) + std::string(kWordDigits, '0')))
        return 0;
    // The names first, then each looked at: removing while the folder is
    // read could make the listing skip a name.
    std::vector<std::string> names;
    if (DIR* folder = opendir(kBlockFolder)) {
        while (const dirent* entry = readdir(folder)) {
            const std::string_view name = entry->d_name;
            if (name.size() == prefix.size() + kWordDigits && name.starts_with(prefix) &&
                IsHexWord(name.substr(prefix.size()))) {
                names.emplace_back(name);
            }
        }
        closedir(folder);
    }
    size_t removed = 0;
    for (const std::string& name : names)
        if (Abandoned(SystemName(name))) ++removed;
    return removed;
}

}  // namespace platform
