// What the GPS-log index and the track readers need of a recorded track
// log: its counts and its records a block at a time. The track-log file class
// of the positioning code answers these; GpsLogFileReader is a small
// read-only reader of the same file layout.
//
// A record is 21 bytes, little-endian: i32 x and y in millionths of a degree
// at 0 and 4, u16 course at 8, u16 speed in km/h at 10, i16 altitude in
// metres at 12, u16 year at 14, day at 16, month at 17, hours, minutes and
// seconds at 18, 19 and 20.
#pragma once

#include <cstdint>
#include <string>

class GpsLogSource {
public:
    static constexpr int kRecordBytes = 21;

    virtual ~GpsLogSource() = default;
    virtual uint32_t RecordCount() const = 0;
    virtual uint32_t BlockCount() const = 0;
    virtual uint32_t RecordsPerBlock() const = 0;
    // Reads the records of block i into buffer (RecordsPerBlock() records
    // long); the bytes read, or 0 when fewer than one record could be read.
    virtual int ReadBlock(uint32_t index, uint8_t* buffer) = 0;
    // Folder and file-name parts of the log's device path.
    virtual std::string GetFolder() const = 0;
    virtual std::string GetFileName() const = 0;
};
