#include "mapdata/ContainerFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/files.h"

struct ContainerFile::Shared {
    platform::FileHandle handle = platform::kNoFile;
    uint64_t size = 0;
    ~Shared() { platform::CloseFile(handle); }
};

namespace {

// The open handles by device root and path, each alive while a reader
// holds it.
struct SharedHandles {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<ContainerFile::Shared>, std::less<>> byPath;
};

SharedHandles& Handles() {
    static SharedHandles handles;
    return handles;
}

}  // namespace

bool ContainerFile::Open(const std::string& path) {
    Close();
    // The device root is part of the key: one device path names another
    // host file once the root changed (tools and tests change it).
    std::string key = platform::GetDeviceRoot();
    key += '\0';
    key += path;
    SharedHandles& handles = Handles();
    std::lock_guard<std::mutex> guard(handles.lock);
    auto found = handles.byPath.find(key);
    if (found != handles.byPath.end()) shared_ = found->second.lock();
    if (shared_ == nullptr) {
        auto opened = std::make_shared<Shared>();
        // The read-only open learns the size as it checks what it opened.
        int64_t size = -1;
        if (platform::OpenFile(path, platform::OpenDisposition::kReadExisting, opened->handle,
                               size) != 0) {
            return false;
        }
        if (size < 0) size = platform::FileSize(opened->handle);
        opened->size = static_cast<uint64_t>(std::clamp<int64_t>(size, 0, UINT32_MAX));
        // Paths whose readers all closed go when a new one comes.
        std::erase_if(handles.byPath, [](const auto& entry) { return entry.second.expired(); });
        handles.byPath[key] = opened;
        shared_ = std::move(opened);
    }
    size_ = shared_->size;
    position_ = 0;
    return true;
}

void ContainerFile::OpenMemory(const uint8_t* bytes, size_t size) {
    Close();
    static const uint8_t kEmpty = 0;
    memory_ = bytes != nullptr ? bytes : &kEmpty;
    size_ = bytes != nullptr ? std::min<uint64_t>(size, UINT32_MAX) : 0;
    position_ = 0;
}

void ContainerFile::Close() {
    // The last reader of a path closes its handle; an Open meanwhile finds
    // the entry expired and opens the file again.
    shared_.reset();
    memory_ = nullptr;
    position_ = 0;
    size_ = 0;
}

size_t ContainerFile::SharedHandleCount() {
    SharedHandles& handles = Handles();
    std::lock_guard<std::mutex> guard(handles.lock);
    return static_cast<size_t>(std::count_if(handles.byPath.begin(), handles.byPath.end(),
                                             [](const auto& e) { return !e.second.expired(); }));
}

bool ContainerFile::Seek(uint64_t offset) {
    if (!IsOpen() || offset > size_) return false;
    position_ = offset;
    return true;
}

size_t ContainerFile::Read(void* buffer, size_t n) {
    if (n == 0 || !IsOpen()) return 0;
    if (memory_ != nullptr) {
        const size_t got = static_cast<size_t>(std::min<uint64_t>(n, size_ - position_));
        std::memcpy(buffer, memory_ + position_, got);
        position_ += got;
        return got;
    }
    size_t total = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (total < n) {
        const size_t chunk = std::min<size_t>(n - total, INT_MAX);
        int error = 0;
        const int64_t got = platform::ReadFileAt(shared_->handle, static_cast<int64_t>(position_),
                                                 out + total, chunk, error);
        if (got <= 0) break;
        total += static_cast<size_t>(got);
        position_ += static_cast<uint64_t>(got);
    }
    return total;
}
