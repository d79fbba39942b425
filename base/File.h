// The program's file handle. Names are UTF-8 device paths (see
// platform/files.h). Every operation records a status code; callers test the
// returned value or GetStatus().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

class File {
public:
    // Open modes.
    static constexpr int kModeRead = 0;          // read; the file must exist
    static constexpr int kModeReadWrite = 1;     // read/write; created when missing
    static constexpr int kModeCreateNew = 2;     // read/write; fails when it exists
    static constexpr int kModeCreateAlways = 3;  // read/write; created or emptied
    static constexpr int kModeAppend = 4;        // read/write; must exist; at its end

    // Status codes.
    static constexpr int kOk = 0;
    static constexpr int kNotOpen = 1;
    static constexpr int kBadArgument = 2;
    static constexpr int kReadFailed = 3;
    static constexpr int kShortWrite = 4;
    static constexpr int kOpenFailed = 5;
    static constexpr int kCreateFailed = 6;
    static constexpr int kTruncateFailed = 7;
    static constexpr int kSeekFailed = 8;

    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { Close(); }

    // Closes what is open, then opens `name` in `mode` (0..4). The device's
    // attribute bits are accepted for the device's interface; the host
    // applies none. Returns the status.
    int Open(const std::string& name, int mode, uint32_t attributes = 0);
    int Open(const char* name, int mode);
    int Close();

    // Bytes read (0 at the end, or on failure with status 3 or 1).
    int Read(void* buffer, int n);
    // Bytes written; status 4 when fewer than `n`. Raises the cached size to
    // the position after the write.
    int Write(const void* buffer, int n);
    // Read and Write at an absolute offset without moving the position: one
    // system call each. Write raises the cached size to offset + bytes
    // written.
    int ReadAt(int64_t offset, void* buffer, int n);
    int WriteAt(int64_t offset, const void* buffer, int n);
    // The file's first GetSize() bytes mapped read-only, made at the first
    // call and kept until the file is closed or opened again; null when it
    // cannot be made. For static data only: the file must not be cut while
    // it is mapped (see platform::MapFileReadOnly). Writes through this
    // handle after mapping may or may not show in the mapped bytes.
    const uint8_t* MappedBytes();
    // Bytes mapped by MappedBytes (0 before the first call or on failure).
    size_t MappedSize() const { return mappedSize_; }
    // Origin 0 begin, 1 current, 2 end (the end as the system sees it now).
    // A position before the start fails with status 8 and moves nothing.
    // Returns the status.
    int Seek(int64_t offset, int origin);
    // The current position; 0 on error. The status is not changed.
    uint32_t Tell();
    // Cuts the file to `length` (negative: status 2). The cached size stays.
    int Truncate(int64_t length);
    // 1 on success (status 0), 0 on failure (status 2).
    int Flush();
    // Whether the position equals the cached size.
    bool IsEof();
    // Reads the next line up to a line feed (not stored; a carriage return
    // before it is kept) and leaves the position just after it. Returns 0.
    int ReadLine(std::string& out);

    bool IsOpen() const { return handle_ != platform::kNoFile; }
    int GetStatus() const { return status_; }
    // Size read at opening, raised by writes.
    uint32_t GetSize() const { return cachedSize_; }

private:
    platform::FileHandle handle_ = platform::kNoFile;
    int status_ = kOk;
    uint32_t cachedSize_ = 0;
    // The position is kept here rather than in the system's descriptor:
    // reads and writes go to it with one call each, and a seek or a tell
    // costs none.
    int64_t position_ = 0;
    bool owns_ = false;
    const void* mapped_ = nullptr;
    size_t mappedSize_ = 0;
    bool mapTried_ = false;
};

// Creates `name` (or empties it) and writes the `size` bytes at `data` to it.
// File::kOk, or the status of the step that failed.
int WriteWholeFile(const std::string& name, const void* data, size_t size);
// Appends the whole file to `out`; false when it cannot be opened.
bool ReadWholeFile(const std::string& name, std::string& out);
