#include "mapdata/ContainerFile.h"

#include <algorithm>
#include <cstring>

bool ContainerFile::Open(const std::string& path) {
    Close();
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) return false;
    if (std::fseek(file_, 0, SEEK_END) != 0) {
        Close();
        return false;
    }
    const long size = std::ftell(file_);
    if (size < 0 || static_cast<uint64_t>(size) > UINT32_MAX ||
        std::fseek(file_, 0, SEEK_SET) != 0) {
        Close();
        return false;
    }
    size_ = static_cast<uint64_t>(size);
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
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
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
    return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
}

size_t ContainerFile::Read(void* buffer, size_t n) {
    if (n == 0) return 0;
    if (memory_ != nullptr) {
        const size_t got = static_cast<size_t>(std::min<uint64_t>(n, size_ - position_));
        std::memcpy(buffer, memory_ + position_, got);
        position_ += got;
        return got;
    }
    if (file_ == nullptr) return 0;
    return std::fread(buffer, 1, n, file_);
}
