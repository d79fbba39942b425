#include "mapdata/GpsLogFileReader.h"

#include <algorithm>

#include "base/Path.h"
#include "mapdata/GpsLogHeader.h"
#include "mapdata/GpsLogRecord.h"

bool GpsLogFileReader::Open(const std::string& path) {
    file_.Close();
    records_ = blocks_ = size_ = 0;
    path_ = path;
    if (file_.Open(path, File::kModeRead) != File::kOk) return false;
    uint8_t header[kHeaderBytes];
    const uint32_t size = file_.GetSize();
    GpsLogHeader h;
    // The header is checked against the records it counts; whole, valid
    // records past them (written after its last update) count too.
    bool ok = size >= kHeaderBytes && file_.Read(header, kHeaderBytes) == kHeaderBytes;
    const uint64_t listedEnd =
        uint64_t(kHeaderBytes) + uint64_t(GpsLogHeader::Decode(header).records) * kRecordBytes;
    ok = ok && listedEnd <= size && CheckGpsLogHeader(header, listedEnd, &h);
    if (!ok) {
        file_.Close();
        return false;
    }
    uint8_t record[kRecordBytes];
    for (uint64_t at = listedEnd; at + kRecordBytes <= size; at += kRecordBytes) {
        if (file_.Seek(int64_t(at), 0) != File::kOk ||
            file_.Read(record, kRecordBytes) != kRecordBytes ||
            !GpsLogRecord::Decode(record).IsPlausible()) {
            break;
        }
        ++h.records;
    }
    // Every record is read, a partial last block too, whether or not the
    // header counts it yet (a log cut off while recording does not).
    h.blocks = h.BlocksNeeded();
    records_ = h.records;
    blocks_ = h.blocks;
    perBlock_ = h.recordsPerBlock;
    size_ = uint32_t(kHeaderBytes + uint64_t(h.records) * kRecordBytes);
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
