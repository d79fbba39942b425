// The byte stream that readers and writers of text and binary data work on,
// so that one reader serves a file, a block of memory or a string alike.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

// A stream is either for reading or for writing, fixed at construction.
// Read, Write, Seek and ReadLine answer 0 on a stream that is not open.
class Stream {
public:
    explicit Stream(bool writable) : writable_(writable) {}
    virtual ~Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Copies up to count bytes out; the number delivered.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    // The number of bytes taken.
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // 1 on success.
    virtual int Close() = 0;
    // origin 0 from the start, 1 from the current position, 2 from the end;
    // 1 on success, 0 on failure.
    virtual int Seek(int32_t offset, int origin) = 0;
    virtual int32_t Tell() = 0;
    virtual bool IsOpen() = 0;
    virtual bool IsWritable() { return writable_; }
    virtual bool IsAtEnd() { return atEnd_; }
    // The next line into buffer (size bytes with the terminating zero),
    // without its line feed and, with stripCr, without a carriage return
    // before it; 1 when a line was delivered.
    virtual int ReadLine(char* buffer, int32_t size, bool stripCr) = 0;
    // A hint that about `count` more bytes are to be written: a stream that
    // gathers them in memory takes the room once instead of growing by
    // copies. Streams that cannot use it ignore it.
    virtual void ReserveForWrite(int32_t /*count*/) {}

protected:
    // The target of a seek on a memory or string stream of `size` bytes at
    // `position`: origin 2 counts the offset backwards from the end there.
    // -1 for an unknown origin.
    static int64_t MemorySeekTarget(int64_t position, int64_t size, int32_t offset, int origin) {
        switch (origin) {
            case 0:
                return offset;
            case 1:
                return position + offset;
            case 2:
                return size - offset;
            default:
                return -1;
        }
    }

    // Delivers a line found by ReadLine: without a carriage return at its end
    // when asked, cut to fit `size` bytes with the terminating zero.
    static void CopyLine(std::string_view line, char* buffer, int32_t size, bool stripCr) {
        if (stripCr && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t length = std::min(line.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, line.data(), length);
        buffer[length] = '\0';
    }

    bool writable_;
    bool atEnd_ = false;
};
