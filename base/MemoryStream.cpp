/*
 * Serves stream reads or writes from a fixed block by moving position_ through it. Read, Write and
 * Seek keep position_ between 0 and size_, so the count of bytes left is never negative. A stream
 * serves either reads or writes, as chosen on construction, and the block is neither grown nor
 * freed.
 */
#include "base/MemoryStream.h"

#include <algorithm>
#include <cstring>

MemoryStream::MemoryStream(const void* data, int32_t size)
    : Stream(false),
      data_(static_cast<uint8_t*>(const_cast<void*>(data))),
      size_(std::max<int32_t>(size, 0)) {}

MemoryStream::MemoryStream(void* data, int32_t size, bool writable)
    : Stream(writable), data_(static_cast<uint8_t*>(data)), size_(std::max<int32_t>(size, 0)) {}

bool MemoryStream::IsOpen() { return data_ != nullptr; }

int32_t MemoryStream::Read(void* buffer, int32_t count) {
    if (!IsOpen() || writable_ || count <= 0) return 0;
    const int32_t left = size_ - position_;
    if (count > left) {
        // Set only when more was asked for than is left: at position 8 of 10, reading 2 bytes
        // leaves the flag alone, and the next read of 1 sets it.
        atEnd_ = true;
        count = left;
    }
    if (count > 0) std::memcpy(buffer, data_ + position_, static_cast<size_t>(count));
    position_ += count;
    return count;
}

int32_t MemoryStream::Write(const void* buffer, int32_t count) {
    if (!IsOpen() || !writable_ || count <= 0) return 0;
    count = std::min(count, size_ - position_);
    if (count > 0) std::memcpy(data_ + position_, buffer, static_cast<size_t>(count));
    position_ += count;
    return count;
}

int MemoryStream::Close() { return 1; }

int MemoryStream::Seek(int32_t offset, int origin) {
    if (!IsOpen()) return 0;
    const int64_t target = MemorySeekTarget(position_, size_, offset, origin);
    // Updated before the range check, so a refused seek clears the flag.
    atEnd_ = target == size_;
    if (target < 0 || target > size_) return 0;
    position_ = static_cast<int32_t>(target);
    return 1;
}

int32_t MemoryStream::Tell() { return position_; }

int MemoryStream::ReadLine(char*, int32_t, bool) { return 0; }
