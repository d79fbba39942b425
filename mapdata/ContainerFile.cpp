#include "mapdata/ContainerFile.h"

#include <algorithm>
#include <climits>
#include <cstring>

bool ContainerFile::Open(const std::string& path) {
    Close();
    if (file_.Open(path, File::kModeRead) != File::kOk) {
        file_.Close();
        return false;
    }
    size_ = file_.GetSize();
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
    file_.Close();
    memory_ = nullptr;
    position_ = 0;
    size_ = 0;
}

bool ContainerFile::Seek(uint64_t offset) {
    if (!IsOpen() || offset > size_) return false;
    if (memory_ != nullptr) {
        position_ = offset;
        return true;
    }
    return file_.Seek(static_cast<int64_t>(offset), 0) == File::kOk;
}

size_t ContainerFile::Read(void* buffer, size_t n) {
    if (n == 0) return 0;
    if (memory_ != nullptr) {
        const size_t got = static_cast<size_t>(std::min<uint64_t>(n, size_ - position_));
        std::memcpy(buffer, memory_ + position_, got);
        position_ += got;
        return got;
    }
    size_t total = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (total < n) {
        const int chunk = static_cast<int>(std::min<size_t>(n - total, INT_MAX));
        const int got = file_.Read(out + total, chunk);
        if (got <= 0) break;
        total += static_cast<size_t>(got);
    }
    return total;
}
