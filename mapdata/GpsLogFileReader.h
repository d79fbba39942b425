// A read-only reader of a recorded track log (".glog"), enough for the
// index and the track summaries: the 26-byte header and the records read a
// block at a time. Writing logs belongs to the positioning code.
//
// The header and its check are shared with the recorder
// (mapdata/GpsLogHeader.h).
#pragma once

#include <string>

#include "base/File.h"
#include "mapdata/GpsLogSource.h"

class GpsLogFileReader : public GpsLogSource {
public:
    static constexpr int kHeaderBytes = 26;

    // Opens the device path read-only and checks the header: record size
    // 21, a file of at least header plus records, a block count that is the
    // rounded-up number of blocks or one less, and the version text. Whole,
    // plausible records past the header's count (a log cut off between two
    // header updates) are read too; a torn tail is not.
    bool Open(const std::string& path);
    bool IsOpen() const { return file_.IsOpen(); }

    uint32_t RecordCount() const override { return records_; }
    uint32_t BlockCount() const override { return blocks_; }
    uint32_t RecordsPerBlock() const override { return perBlock_; }
    int ReadBlock(uint32_t index, uint8_t* buffer) override;
    std::string GetFolder() const override;
    std::string GetFileName() const override;

private:
    File file_;
    std::string path_;
    uint32_t records_ = 0;
    uint32_t blocks_ = 0;
    uint32_t perBlock_ = 50;
    uint32_t size_ = 0;
};
