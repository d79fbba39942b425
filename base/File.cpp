/*
 * Implements file access with a position and a size kept in the object, so that reads and writes
 * pass an explicit offset to the platform layer. Open sets both, Read and Write advance the
 * position by the bytes actually moved, and ReadAt and WriteAt leave it alone. The cached size is
 * what IsEof and ReadLine go by; writes can raise it, but Truncate does not lower it. The
 * operations on an open file record their outcome in `status_`, and most refuse with kNotOpen when
 * there is no handle.
 */
#include "base/File.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kLineChunk = 255;

}  // namespace

int File::Open(const std::string& name, int mode, uint32_t /*attributes*/) {
    Close();
    cachedSize_ = 0;
    position_ = 0;
    platform::OpenDisposition disposition;
    // The two create modes replace this with kCreateFailed, so the status tells a failed creation
    // from a failed opening.
    int failure = kOpenFailed;
    switch (mode) {
        case kModeRead:
            disposition = platform::OpenDisposition::kReadExisting;
            break;
        case kModeReadWrite:
            disposition = platform::OpenDisposition::kOpenAlways;
            break;
        case kModeCreateNew:
            disposition = platform::OpenDisposition::kCreateNew;
            failure = kCreateFailed;
            break;
        case kModeCreateAlways:
            disposition = platform::OpenDisposition::kCreateAlways;
            failure = kCreateFailed;
            break;
        case kModeAppend:
            disposition = platform::OpenDisposition::kOpenExisting;
            break;
        default:
            status_ = kOpenFailed;
            return status_;
    }
    int64_t openedSize = -1;
    if (platform::OpenFile(name, disposition, handle_, openedSize) != 0) {
        status_ = failure;
        return status_;
    }
    // Set only after a successful open; Close releases the handle only when this is set.
    owns_ = true;
    if (mode == kModeAppend) {
        // The size is learnt from the first write.
        const int64_t end = platform::SeekFile(handle_, 0, 2);
        position_ = std::max<int64_t>(end, 0);
        status_ = end < 0 ? kSeekFailed : kOk;
        return status_;
    }
    // A file made anew or cut to nothing is empty: no need to ask.
    if (mode != kModeCreateAlways) {
        // A size delivered by the open call saves a separate query; a negative one means it must
        // be asked for. If that fails too, the size counts as 0.
        const int64_t size = openedSize >= 0 ? openedSize : platform::FileSize(handle_);
        cachedSize_ = size < 0 ? 0 : static_cast<uint32_t>(size);
    }
    status_ = kOk;
    return status_;
}

int File::Open(const char* name, int mode) {
    return Open(std::string(name != nullptr ? name : ""), mode, 0);
}

// Ends the mapping too, so pointers from MappedBytes are invalid afterwards. Clearing `mapTried_`
// lets the next opened file be mapped. `status_` keeps its last value.
int File::Close() {
    platform::UnmapFile(mapped_, mappedSize_);
    mapped_ = nullptr;
    mappedSize_ = 0;
    mapTried_ = false;
    if (handle_ != platform::kNoFile && owns_) platform::CloseFile(handle_);
    handle_ = platform::kNoFile;
    owns_ = false;
    return 0;
}

// Both the end of the file and a failure return 0; only the status tells them apart. The position
// stays put on failure.
int File::Read(void* buffer, int n) {
    if (!IsOpen()) {
        status_ = kNotOpen;
        return 0;
    }
    int error = 0;
    int64_t got =
        n > 0 ? platform::ReadFileAt(handle_, position_, buffer, static_cast<size_t>(n), error) : 0;
    if (got < 0) {
        status_ = kReadFailed;
        return 0;
    }
    position_ += got;
    status_ = kOk;
    return static_cast<int>(got);
}

int File::Write(const void* buffer, int n) {
    if (!IsOpen()) {
        status_ = kNotOpen;
        return 0;
    }
    int error = 0;
    int64_t put =
        n > 0 ? platform::WriteFileAt(handle_, position_, buffer, static_cast<size_t>(n), error)
              : 0;
    // A failed write counts as 0 bytes and is therefore reported as kShortWrite.
    if (put < 0) put = 0;
    position_ += put;
    // Overwriting 20 bytes at position 10 of a 100-byte file keeps 100. After opening a 100-byte
    // file for append, the size is 0 until a 20-byte write makes it 120.
    cachedSize_ = std::max(cachedSize_, Tell());
    status_ = put == n ? kOk : kShortWrite;
    return static_cast<int>(put);
}

int File::ReadAt(int64_t offset, void* buffer, int n) {
    if (!IsOpen()) {
        status_ = kNotOpen;
        return 0;
    }
    int error = 0;
    int64_t got =
        n > 0 ? platform::ReadFileAt(handle_, offset, buffer, static_cast<size_t>(n), error) : 0;
    if (got < 0) {
        status_ = kReadFailed;
        return 0;
    }
    status_ = kOk;
    return static_cast<int>(got);
}

int File::WriteAt(int64_t offset, const void* buffer, int n) {
    if (!IsOpen()) {
        status_ = kNotOpen;
        return 0;
    }
    int error = 0;
    int64_t put =
        n > 0 ? platform::WriteFileAt(handle_, offset, buffer, static_cast<size_t>(n), error) : 0;
    if (put < 0) put = 0;
    const int64_t end = offset + put;
    // A write that stored nothing must not raise the size, even at an offset past the end. The
    // size has 32 bits, so a larger end is held at the maximum.
    if (put > 0 && end > cachedSize_) {
        cachedSize_ = static_cast<uint32_t>(std::min<int64_t>(end, UINT32_MAX));
    }
    status_ = put == n ? kOk : kShortWrite;
    return static_cast<int>(put);
}

const uint8_t* File::MappedBytes() {
    if (!IsOpen()) return nullptr;
    if (!mapTried_) {
        // Set before the attempt, so a failed mapping is not retried until the file is closed or
        // opened again. The length is taken once; bytes appended later lie outside the mapping.
        mapTried_ = true;
        mappedSize_ = cachedSize_;
        mapped_ = platform::MapFileReadOnly(handle_, mappedSize_);
        if (mapped_ == nullptr) mappedSize_ = 0;
    }
    return static_cast<const uint8_t*>(mapped_);
}

int File::Seek(int64_t offset, int origin) {
    if (!IsOpen()) {
        status_ = kNotOpen;
        return status_;
    }
    // An unknown origin leaves -1 and fails like a position before the start. From position 10, an
    // offset of -11 gives -1 and the position stays 10. Positions past the end are accepted.
    int64_t to = -1;
    if (origin == 0) {
        to = offset;
    } else if (origin == 1) {
        to = position_ + offset;
    } else if (origin == 2) {
        to = platform::SeekFile(handle_, offset, 2);
    }
    if (to < 0) {
        status_ = kSeekFailed;
        return status_;
    }
    position_ = to;
    status_ = kOk;
    return status_;
}

uint32_t File::Tell() {
    if (!IsOpen()) return 0;
    return static_cast<uint32_t>(position_);
}

int File::Truncate(int64_t length) {
    if (!IsOpen()) {
        status_ = kNotOpen;
        return status_;
    }
    if (length < 0) {
        status_ = kBadArgument;
        return status_;
    }
    // The position moves to the new length even if the cut then fails. Cutting 100 bytes to 40
    // leaves position 40 and cached size 100, so IsEof is false there.
    position_ = length;
    if (platform::TruncateFile(handle_, length) != 0) {
        status_ = kTruncateFailed;
        return status_;
    }
    status_ = kOk;
    return status_;
}

int File::Flush() {
    if (!IsOpen()) {
        status_ = kNotOpen;
        return 0;
    }
    if (platform::FlushFile(handle_) != 0) {
        status_ = kBadArgument;
        return 0;
    }
    status_ = kOk;
    return 1;
}

// Only equality counts: a position past the cached size is not the end, and ReadLine then stops on
// the empty read.
bool File::IsEof() { return cachedSize_ == Tell(); }

// Reads in chunks, then steps back to just after the line feed. An empty result can be an empty
// line or the end of the file, so callers test IsEof before the call. A last line without a line
// feed is returned as it is.
int File::ReadLine(std::string& out) {
    uint32_t start = Tell();
    out.clear();
    char chunk[kLineChunk];
    while (!IsEof()) {
        int got = Read(chunk, kLineChunk);
        // Nothing more although the cached size says otherwise: the file was
        // cut meanwhile, so the line ends here.
        if (got <= 0) break;
        const char* lf = static_cast<const char*>(std::memchr(chunk, '\n', got));
        if (lf != nullptr) {
            out.append(chunk, static_cast<size_t>(lf - chunk));
            // `out` holds the line from all chunks, so the next line starts at start + length + 1.
            // With start 100 and "abc" before the line feed, that is 104, however far the chunk
            // had read.
            Seek(static_cast<int64_t>(start) + static_cast<int64_t>(out.size()) + 1, 0);
            break;
        }
        out.append(chunk, static_cast<size_t>(got));
    }
    return 0;
}

int WriteWholeFile(const std::string& name, const void* data, size_t size) {
    File file;
    if (file.Open(name, File::kModeCreateAlways) != File::kOk) return file.GetStatus();
    const int n = static_cast<int>(size);
    // Size 0 skips the write and leaves an empty file. On an early return the destructor closes
    // the file.
    if (n > 0 && file.Write(data, n) != n) return file.GetStatus();
    return file.Close();
}

bool ReadWholeFile(const std::string& name, std::string& out) {
    File file;
    if (file.Open(name, File::kModeRead) != File::kOk) return false;
    char buffer[4096];
    // Each read continues at the position the previous one left, until one returns 0. Existing
    // content of `out` is kept in front.
    for (int got; (got = file.Read(buffer, int(sizeof buffer))) > 0;)
        out.append(buffer, size_t(got));
    return true;
}
