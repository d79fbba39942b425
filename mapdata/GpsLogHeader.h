// The 26-byte header of a recorded track log (".glog") and the check every
// opener applies to it, so that the writer of the positioning code and the
// read-only reader of the map layers accept exactly the same files.
//
// Layout (little-endian): u32 record count at 0, u32 block count at 4 (full
// blocks, plus one for a partial last block once the log was closed), u32
// records per block at 8, u32 record size (21) at 12, the version text
// "01.00.01" with its zero byte at 16, one reserved zero byte at 25. The
// records follow at 26.
#pragma once

#include <cstdint>

struct GpsLogHeader {
    static constexpr int kBytes = 26;
    static constexpr uint32_t kRecordBytes = 21;
    static constexpr uint32_t kRecordsPerBlock = 50;
    // Large enough for any log the recorder writes (it uses 50); a bigger
    // value in a damaged header would ask the readers for huge buffers.
    static constexpr uint32_t kMaxRecordsPerBlock = 4096;

    uint32_t records = 0;
    uint32_t blocks = 0;
    uint32_t recordsPerBlock = kRecordsPerBlock;
    uint32_t recordSize = kRecordBytes;

    // The header of a new, empty log: {0, 0, 50, 21}.
    static GpsLogHeader Fresh();
    // The fields of the 26 bytes at p (the version text is not looked at).
    static GpsLogHeader Decode(const uint8_t* p);
    // The 26 bytes of this header with the version text.
    void Encode(uint8_t* p) const;

    // Blocks the records fill, the last one possibly partial; 0 when
    // recordsPerBlock is 0.
    uint32_t BlocksNeeded() const;
};

// Whether the 26 bytes at p may head a file of fileSize bytes: record size
// 21, 1 to kMaxRecordsPerBlock records per block, exactly header plus
// records in the file, a block count that is the rounded-up number of
// blocks or one less (a log cut off while recording), and the version text.
// On true, *out (when given) holds the decoded header.
bool CheckGpsLogHeader(const uint8_t* p, uint64_t fileSize, GpsLogHeader* out);
