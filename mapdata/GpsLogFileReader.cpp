#include "mapdata/GpsLogFileReader.h"

#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"
#include "base/Path.h"

namespace {

// Large enough for any log the recorder writes (it uses 50); a bigger value
// in a damaged header would ask the readers for huge buffers.
constexpr uint32_t kMaxRecordsPerBlock = 4096;

}  // namespace

bool GpsLogFileReader::Open(const std::string& path) {
    file_.Close();
    records_ = blocks_ = size_ = 0;
    path_ = path;
    if (file_.Open(path, File::kModeRead) != File::kOk) return false;
    uint8_t header[kHeaderBytes];
    const uint32_t size = file_.GetSize();
    const bool ok = size >= kHeaderBytes && file_.Read(header, kHeaderBytes) == kHeaderBytes;
    const uint32_t records = ok ? ReadLe32(header) : 0;
    const uint32_t blocks = ok ? ReadLe32(header + 4) : 0;
    const uint32_t perBlock = ok ? ReadLe32(header + 8) : 0;
    const bool valid = ok && ReadLe32(header + 12) == uint32_t(kRecordBytes) && perBlock > 0 &&
                       perBlock <= kMaxRecordsPerBlock &&
                       uint64_t(records) * kRecordBytes + kHeaderBytes == size &&
                       std::memcmp(header + 16, "01.00.01", 9) == 0;
    const uint32_t full = valid ? records / perBlock + (records % perBlock != 0 ? 1 : 0) : 0;
    if (!valid || (blocks != full && blocks + 1 != full)) {
        file_.Close();
        return false;
    }
    records_ = records;
    blocks_ = blocks;
    perBlock_ = perBlock;
    size_ = size;
    return true;
}

int GpsLogFileReader::ReadBlock(uint32_t index, uint8_t* buffer) {
    if (!file_.IsOpen()) return 0;
    const uint64_t blockBytes = uint64_t(perBlock_) * kRecordBytes;
    const uint64_t offset = kHeaderBytes + uint64_t(index) * blockBytes;
    if (offset >= size_) return 0;
    const uint64_t length = std::min<uint64_t>(blockBytes, size_ - offset);
    if (length < uint64_t(kRecordBytes)) return 0;
    if (file_.Seek(int64_t(offset), 0) != File::kOk) return 0;
    const int got = file_.Read(buffer, int(length));
    return got >= kRecordBytes ? got : 0;
}

std::string GpsLogFileReader::GetFolder() const { return GetParentDir(path_); }

std::string GpsLogFileReader::GetFileName() const { return ::GetFileName(path_); }
