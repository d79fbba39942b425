/*
 * Keeps one string with a read position and an end flag. Read, ReadLine and Seek move the
 * position, while Write appends at the end and leaves it alone. SetText can change the length
 * under a standing position, so the readers limit it to the current size.
 */
#include "base/StringStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/memory.h"

StringStream::StringStream(bool writable) : Stream(writable) {}

bool StringStream::IsOpen() { return true; }

int StringStream::Close() { return 1; }

int32_t StringStream::Tell() { return position_; }

int32_t StringStream::Read(void* buffer, int32_t count) {
    if (atEnd_ || count <= 0) return 0;
    // The owner may have set a shorter text since the last seek.
    const int32_t left = std::max(Size() - position_, 0);
    // Asking for exactly what is left does not set the end flag; the next read does, and delivers
    // 0.
    if (count > left) {
        atEnd_ = true;
        count = left;
    }
    if (count > 0) std::memcpy(buffer, text_.data() + position_, static_cast<size_t>(count));
    position_ += count;
    return count;
}

int32_t StringStream::Write(const void* buffer, int32_t count) {
    if (!writable_ || count <= 0) return 0;
    text_.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
    return count;
}

void StringStream::ReserveForWrite(int32_t count) {
    if (!writable_ || count <= 0 || text_.capacity() - text_.size() >= size_t(count)) return;
    try {
        text_.reserve(text_.size() + static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return;  // the writes grow the text as they come
    }
    VmPrefaultWithin(text_.data() + text_.size(), text_.capacity() - text_.size());
}

int StringStream::Seek(int32_t offset, int origin) {
    const int64_t target = MemorySeekTarget(position_, Size(), offset, origin);
    // Landing exactly on the size is a valid seek that also sets the end flag: with 10 bytes,
    // origin 2 and offset 0.
    atEnd_ = target == Size();
    if (target < 0 || target > Size()) return 0;
    position_ = static_cast<int32_t>(target);
    return 1;
}

int StringStream::ReadLine(char* buffer, int32_t size, bool stripCr) {
    if (atEnd_ || buffer == nullptr || size <= 0) return 0;
    const size_t start = std::min(static_cast<size_t>(position_), text_.size());
    const size_t feed = text_.find('\n', start);
    std::string_view line(text_);
    if (feed == std::string::npos) {
        line = line.substr(start);
        position_ = Size();
        atEnd_ = true;
    } else {
        line = line.substr(start, feed - start);
        position_ = static_cast<int32_t>(feed + 1);
    }
    // The position is already past the line feed, so whatever the cut drops is skipped. "a\n"
    // delivers "a", then an empty last line.
    CopyLine(line, buffer, size, stripCr);
    return 1;
}
