/*
 * Adapts File to the Stream interface, for either reading or writing as fixed at construction. The
 * constructor does not report a failed open; the reading, writing and seeking calls then return 0.
 * Read, Seek and ReadLine maintain the end flag, and ReadLine refuses to go on once it is set.
 */
#include "base/FileStream.h"

FileStream::FileStream(const std::string& path, bool writable) : Stream(writable) {
    file_.Open(path, writable ? File::kModeCreateAlways : File::kModeRead);
}

FileStream::~FileStream() { file_.Close(); }

bool FileStream::IsOpen() { return file_.IsOpen(); }

int32_t FileStream::Read(void* buffer, int32_t count) {
    if (!IsOpen() || writable_ || count <= 0) return 0;
    const uint32_t position = file_.Tell();
    const uint32_t size = file_.GetSize();
    // The comparison keeps the unsigned subtraction from wrapping when the position lies past the
    // size.
    const uint32_t left = position < size ? size - position : 0;
    // With 10 bytes left, asking for 20 reads 10 and sets the flag. Asking for exactly 10 does
    // not; the next read sets it and returns 0.
    if (left < static_cast<uint32_t>(count)) {
        atEnd_ = true;
        count = static_cast<int32_t>(left);
    }
    return file_.Read(buffer, count);
}

int32_t FileStream::Write(const void* buffer, int32_t count) {
    if (!IsOpen() || !writable_ || count <= 0) return 0;
    return file_.Write(buffer, count);
}

int FileStream::Close() {
    if (!IsOpen()) return 1;
    return file_.Close() == File::kOk ? 1 : 0;
}

int FileStream::Seek(int32_t offset, int origin) {
    if (!IsOpen()) return 0;
    const bool ok = file_.Seek(offset, origin) == File::kOk;
    // Recomputed even after a failed seek. Moving back from the end clears the flag, so ReadLine
    // works again.
    atEnd_ = file_.Tell() == file_.GetSize();
    return ok ? 1 : 0;
}

int32_t FileStream::Tell() { return static_cast<int32_t>(file_.Tell()); }

int FileStream::ReadLine(char* buffer, int32_t size, bool stripCr) {
    if (!IsOpen() || atEnd_ || buffer == nullptr || size <= 0) return 0;
    std::string line;
    file_.ReadLine(line);
    // The file has already moved past the whole line, so whatever does not fit the buffer is
    // dropped, not returned by the next call.
    CopyLine(line, buffer, size, stripCr);
    // Reading the last line still returns 1; the flag set here makes the following call return 0.
    atEnd_ = file_.IsEof();
    return 1;
}
