// A text log of NMEA sentences, one a line ending in CR LF, written through
// a buffer of 1024 bytes. The file is created anew (replacing one of that
// name); a log that received nothing is deleted when it closes. One thread.
#pragma once

#include <string>
#include <string_view>

#include "base/File.h"

class NmeaLogFile {
public:
    static constexpr size_t kBufferBytes = 1024;

    NmeaLogFile() = default;
    // Close.
    ~NmeaLogFile();
    NmeaLogFile(const NmeaLogFile&) = delete;
    NmeaLogFile& operator=(const NmeaLogFile&) = delete;

    // Creates the file; false when it cannot be created.
    bool Create(const std::string& path);
    void Append(std::string_view sentence);
    // Writes what is buffered and closes; deletes a file that received no
    // byte. Nothing when not open.
    void Close();
    bool IsOpen() const { return file_.IsOpen(); }

private:
    void WriteBuffer();

    File file_;
    std::string path_;
    std::string buffer_;
    size_t written_ = 0;
};
