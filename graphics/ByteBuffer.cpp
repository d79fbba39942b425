#include "graphics/ByteBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

ByteBuffer::ByteBuffer(const void* data, int32_t length) {
    if (data == nullptr || length <= 0) return;
    begin_ = new (std::nothrow) uint8_t[static_cast<size_t>(length)];
    if (begin_ == nullptr) return;
    std::memcpy(begin_, data, static_cast<size_t>(length));
    cursor_ = begin_;
    end_ = begin_ + length;
}

ByteBuffer::~ByteBuffer() { delete[] begin_; }

void ByteBuffer::ReadLine(char* text, int32_t maxLength) {
    if (maxLength < 1) return;
    text[0] = '\0';
    if (cursor_ == end_) return;
    const uint8_t* limit = end_ - cursor_ > maxLength ? cursor_ + maxLength : end_;
    const uint8_t* stop = cursor_;
    while (stop < limit && *stop != '\r' && *stop != '\n') ++stop;
    // A line cut by the buffer leaves room for the terminating zero; so does
    // the last line of the data when it fills the whole buffer.
    if (stop - cursor_ > maxLength - 1) stop = cursor_ + (maxLength - 1);
    const size_t length = static_cast<size_t>(stop - cursor_);
    std::memcpy(text, cursor_, length);
    text[length] = '\0';
    cursor_ = const_cast<uint8_t*>(stop);
    if (cursor_ < end_ && *cursor_ == '\r') {
        ++cursor_;
        if (cursor_ < end_ && *cursor_ == '\n') ++cursor_;
    } else if (cursor_ < end_ && *cursor_ == '\n') {
        ++cursor_;
    }
}
