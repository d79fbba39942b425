// A private copy of a block of bytes read line by line, for texts that come
// out of resources held in memory. One thread at a time.
#pragma once

#include <cstdint>

class ByteBuffer {
public:
    // Copies length bytes at data. All three pointers stay null (every line
    // then reads empty) when data is null, length is 0 or less, or there is
    // no room for the copy.
    ByteBuffer(const void* data, int32_t length);
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // The next line into text (maxLength bytes with the terminating zero),
    // without its end: LF, CR or CR LF. A line longer than maxLength - 1
    // bytes comes back in pieces over several calls. At the end of the data
    // text is "". The cursor never moves past the end. Nothing is written
    // when maxLength is below 1; a maxLength of 1 reads only line ends.
    void ReadLine(char* text, int32_t maxLength);

    const uint8_t* Begin() const { return begin_; }
    const uint8_t* Cursor() const { return cursor_; }
    const uint8_t* End() const { return end_; }

private:
    uint8_t* begin_ = nullptr;
    uint8_t* cursor_ = nullptr;
    uint8_t* end_ = nullptr;
};
