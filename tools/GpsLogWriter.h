// Writes recorded track logs (".glog") for tests and the demo device: the
// 26-byte header and the 21-byte records (see mapdata/GpsLogFileReader.h).
#pragma once

#include <cstdint>
#include <vector>

#include "mapdata/GpsLogRecord.h"

// The 21 bytes of one record.
std::vector<uint8_t> EncodeGpsLogRecord(const GpsLogRecord& record);

// A whole log as a closed log leaves it: the block count counts a partial
// last block unless countPartialBlock is false (a log cut off while
// recording).
std::vector<uint8_t> BuildGpsLog(const std::vector<GpsLogRecord>& records,
                                 uint32_t recordsPerBlock = 50, bool countPartialBlock = true);
