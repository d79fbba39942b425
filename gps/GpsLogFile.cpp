#include "gps/GpsLogFile.h"

#include <algorithm>

#include "base/PagedFile.h"
#include "base/Path.h"

namespace {

constexpr int kPageBytes = 4096;
constexpr int kCacheBytes = 262144;
constexpr int kHeaderInterval = 400;

}  // namespace

GpsLogFile::GpsLogFile() { header_ = GpsLogHeader::Fresh(); }

GpsLogFile::~GpsLogFile() { Close(); }

uint32_t GpsLogFile::FileSize() const { return file_ ? file_->GetSize() : 0; }

bool GpsLogFile::WriteHeader() {
    uint8_t bytes[GpsLogHeader::kBytes];
    header_.Encode(bytes);
    return file_->Write(0, bytes, GpsLogHeader::kBytes) == GpsLogHeader::kBytes;
}

bool GpsLogFile::Open(const std::string& path) { return OpenFile(path, false); }

bool GpsLogFile::OpenReadOnly(const std::string& path) { return OpenFile(path, true); }

uint64_t GpsLogFile::DataEnd() const {
    return uint64_t(GpsLogHeader::kBytes) + uint64_t(header_.records) * kRecordBytes;
}

void GpsLogFile::CountUnlistedRecords(uint32_t size) {
    uint8_t bytes[kRecordBytes];
    for (uint64_t at = DataEnd(); at + kRecordBytes <= size; at += kRecordBytes) {
        if (file_->Read(uint32_t(at), bytes, kRecordBytes) != kRecordBytes ||
            !GpsLogRecord::Decode(bytes).IsPlausible()) {
            break;
        }
        ++header_.records;
    }
}

bool GpsLogFile::OpenFile(const std::string& path, bool readOnly) {
    Close();
    auto file = std::make_unique<PagedFile>(kPageBytes, kCacheBytes);
    if (file->Open(path.c_str(), readOnly) != 0) return false;
    file_ = std::move(file);
    path_ = path;
    readOnly_ = readOnly;
    const uint32_t size = file_->GetSize();
    bool ok = true;
    if (size == 0) {
        header_ = GpsLogHeader::Fresh();
        ok = !readOnly && WriteHeader() && file_->Flush() == 0;
    } else {
        // The header is checked against the size of the records it counts;
        // records past them are from after its last update.
        uint8_t bytes[GpsLogHeader::kBytes];
        ok = size >= uint32_t(GpsLogHeader::kBytes) &&
             file_->Read(0, bytes, GpsLogHeader::kBytes) == GpsLogHeader::kBytes;
        if (ok) {
            const GpsLogHeader listed = GpsLogHeader::Decode(bytes);
            const uint64_t listedEnd =
                uint64_t(GpsLogHeader::kBytes) + uint64_t(listed.records) * kRecordBytes;
            ok = listedEnd <= size && CheckGpsLogHeader(bytes, listedEnd, &header_);
        }
        const bool unlisted = ok && DataEnd() < size;
        if (unlisted) CountUnlistedRecords(size);
        // Appends to a reopened log go on from its last record: the block
        // count counts full blocks, the partial one is being filled. A
        // header written now must agree with the records found, or the next
        // kill before the header's next update leaves a log nobody opens.
        if (ok) {
            inBlock_ = header_.records % header_.recordsPerBlock;
            header_.blocks = header_.records / header_.recordsPerBlock;
        }
        // A torn or invalid tail goes, so that appends follow the last whole
        // record; the header then counts what was found.
        if (unlisted && !readOnly) {
            ok = (DataEnd() == size || file_->SetSize(uint32_t(DataEnd())) == 0) && WriteHeader() &&
                 file_->Flush() == 0;
        }
    }
    if (!ok) {
        // Nothing was written to a file that failed the check; a file we
        // just created is removed again.
        file_.reset();
        if (size == 0 && !readOnly) DeletePath(path);
        path_.clear();
        header_ = GpsLogHeader::Fresh();
        inBlock_ = 0;
        readOnly_ = false;
        return false;
    }
    // Each record goes to the file as it is appended (the page is written
    // through), so a kill loses none; the header follows every 400.
    if (!readOnly) file_->SetWriteThrough(true);
    return true;
}

bool GpsLogFile::IsFull() const { return file_ && FileSize() > kMaxBytes; }

int GpsLogFile::Append(const GpsLogRecord& record) {
    if (!file_ || readOnly_ || IsFull()) return 0;
    uint8_t bytes[kRecordBytes];
    record.Encode(bytes);
    if (file_->Write(uint32_t(DataEnd()), bytes, kRecordBytes) != kRecordBytes) return 0;
    ++header_.records;
    if (++inBlock_ == header_.recordsPerBlock) {
        ++header_.blocks;
        inBlock_ = 0;
    }
    if (++sinceHeader_ == kHeaderInterval) {
        file_->Flush();
        WriteHeader();
        file_->Flush();
        sinceHeader_ = 0;
    }
    return 1;
}

void GpsLogFile::Close() {
    if (!file_) return;
    bool empty = false;
    if (!readOnly_) {
        if (inBlock_ > 0) ++header_.blocks;
        WriteHeader();
        empty = FileSize() <= uint32_t(GpsLogHeader::kBytes);
        file_->Flush();
    }
    file_.reset();
    if (empty) DeletePath(path_);
    readOnly_ = false;
    path_.clear();
    header_ = GpsLogHeader::Fresh();
    inBlock_ = 0;
    sinceHeader_ = 0;
}

uint32_t GpsLogFile::BlockCount() const { return header_.blocks + (inBlock_ > 0 ? 1 : 0); }

int GpsLogFile::ReadBlock(uint32_t index, uint8_t* buffer) {
    if (!file_) return 0;
    const uint64_t blockBytes = uint64_t(header_.recordsPerBlock) * kRecordBytes;
    const uint64_t offset = GpsLogHeader::kBytes + uint64_t(index) * blockBytes;
    // Only the records counted: never a torn tail of a log opened read-only.
    const uint64_t size = std::min<uint64_t>(FileSize(), DataEnd());
    if (offset >= size) return 0;
    const uint64_t length = std::min<uint64_t>(blockBytes, size - offset);
    if (length < uint64_t(kRecordBytes)) return 0;
    // The cache hands out at most a page a request.
    uint64_t done = 0;
    while (done < length) {
        const int piece = int(std::min<uint64_t>(length - done, uint64_t(kPageBytes)));
        if (file_->Read(uint32_t(offset + done), buffer + done, piece) != piece) break;
        done += uint64_t(piece);
    }
    return done > uint64_t(kRecordBytes - 1) ? int(done) : 0;
}

std::string GpsLogFile::GetFolder() const { return GetParentDir(path_); }

std::string GpsLogFile::GetFileName() const { return ::GetFileName(path_); }
