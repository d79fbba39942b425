// A recorded track log (".glog"): creates, appends to, reads and finishes
// the file through a page cache (4096-byte pages, 262144 bytes). The
// header layout and its check are shared with the map layers' reader
// (mapdata/GpsLogHeader.h); records are 21 bytes in blocks of 50.
//
// Each record reaches the file as it is appended; the header is rewritten
// every 400 appends and at Close, so a log cut off (a crash, a kill) may
// hold records its header does not count yet. Opening counts them in when
// they are whole and valid: read-write the header is brought up to date and
// a torn or invalid tail is cut off; read-only (converters, viewers)
// nothing is ever written or deleted. A log refuses records once it is
// larger than 409600 bytes (19504 records); IsFull then tells the recorder
// to go on in a new log. A log that holds no record is deleted when it is
// closed read-write. One thread (the UI thread) uses an object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mapdata/GpsLogHeader.h"
#include "mapdata/GpsLogRecord.h"
#include "mapdata/GpsLogSource.h"

class PagedFile;

class GpsLogFile : public GpsLogSource {
public:
    static constexpr uint32_t kMaxBytes = 409600;
    static constexpr int kBlockBytes = int(GpsLogHeader::kRecordsPerBlock) * kRecordBytes;

    GpsLogFile();
    // Close.
    ~GpsLogFile() override;
    GpsLogFile(const GpsLogFile&) = delete;
    GpsLogFile& operator=(const GpsLogFile&) = delete;

    // Closes what is open, then opens or creates the device path
    // read-write. An empty file gets the fresh header at once; any other
    // file must pass the header check and is left unchanged otherwise.
    // False (and nothing open) on failure.
    bool Open(const std::string& path);
    // Opens an existing log read-only: Append refuses, Close writes and
    // deletes nothing. False (and nothing open) when it is missing or fails
    // the header check.
    bool OpenReadOnly(const std::string& path);
    // Appends one record at the end: 1 stored, 0 when nothing is open, the
    // log is full or the write failed.
    int Append(const GpsLogRecord& record);
    // Whether the log refuses records for its size.
    bool IsFull() const;
    // Writes the header (block count counting a partial last block),
    // closes the file and deletes it when it holds no record; then nothing
    // is open. Nothing when nothing is open.
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

    // Reads block i into buffer (RecordsPerBlock() x 21 bytes): the bytes
    // read, 0 when the block does not exist, holds no whole record or
    // cannot be read.
    int ReadBlock(uint32_t index, uint8_t* buffer) override;
    // The header's block count, plus 1 while a block is being filled.
    uint32_t BlockCount() const override;
    uint32_t RecordsPerBlock() const override { return header_.recordsPerBlock; }
    uint32_t RecordCount() const override { return header_.records; }
    std::string GetFolder() const override;
    std::string GetFileName() const override;
    const std::string& GetPath() const { return path_; }

private:
    bool OpenFile(const std::string& path, bool readOnly);
    // Counts in the whole, valid records past the header's count.
    void CountUnlistedRecords(uint32_t size);
    bool WriteHeader();
    uint32_t FileSize() const;
    // Where the records the header counts end.
    uint64_t DataEnd() const;

    std::unique_ptr<PagedFile> file_;
    GpsLogHeader header_;
    std::string path_;
    uint32_t inBlock_ = 0;  // records in the block being filled
    int sinceHeader_ = 0;   // appends since the header was written
    bool readOnly_ = false;
};
