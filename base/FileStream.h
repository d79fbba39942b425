// A byte stream over a file of the device namespace.
#pragma once

#include <string>

#include "base/File.h"
#include "base/Stream.h"

class FileStream : public Stream {
public:
    // Opens an existing file for reading, or (writable) creates or empties
    // it for reading and writing. A file that cannot be opened still gives a
    // stream; IsOpen tells.
    FileStream(const std::string& path, bool writable);
    ~FileStream() override;

    // Reading streams only. When fewer than count bytes remain, the end flag
    // is set and only those are read.
    int32_t Read(void* buffer, int32_t count) override;
    // Writing streams only.
    int32_t Write(const void* buffer, int32_t count) override;
    // 1 when the file was not open or closed cleanly.
    int Close() override;
    // The end flag afterwards tells whether the position is the file's end.
    int Seek(int32_t offset, int origin) override;
    int32_t Tell() override;
    bool IsOpen() override;
    // 0 once the end flag is set. Otherwise the next line, cut to size - 1
    // bytes and zero-terminated; the end flag follows the file's end.
    int ReadLine(char* buffer, int32_t size, bool stripCr) override;

private:
    File file_;
};
