/*
 * Encodes track records as fixed-size little-endian fields and puts a header with the record and
 * block counts in front of them.
 */
#include "tools/GpsLogWriter.h"

#include "base/ByteOrder.h"
#include "mapdata/GpsLogHeader.h"

std::vector<uint8_t> EncodeGpsLogRecord(const GpsLogRecord& r) {
    std::vector<uint8_t> out;
    AppendLe32(out, uint32_t(r.x));
    AppendLe32(out, uint32_t(r.y));
    AppendLe16(out, r.course);
    AppendLe16(out, r.speed);
    AppendLe16(out, uint16_t(r.altitude));
    AppendLe16(out, r.year);
    out.insert(out.end(), {r.day, r.month, r.hours, r.minutes, r.seconds});
    return out;
}

std::vector<uint8_t> BuildGpsLog(const std::vector<GpsLogRecord>& records, uint32_t recordsPerBlock,
                                 bool countPartialBlock) {
    const uint32_t count = uint32_t(records.size());
    // 120 records at 50 per block make 2 full blocks, and 3 when the partial one counts; 100
    // records make 2 either way. A block size of 0 gives 0 blocks instead of a division by zero.
    uint32_t blocks = recordsPerBlock != 0 ? count / recordsPerBlock : 0;
    if (countPartialBlock && recordsPerBlock != 0 && count % recordsPerBlock != 0) ++blocks;
    GpsLogHeader header;
    header.records = count;
    header.blocks = blocks;
    header.recordsPerBlock = recordsPerBlock;
    std::vector<uint8_t> out(GpsLogHeader::kBytes);
    header.Encode(out.data());
    for (const GpsLogRecord& r : records) {
        const std::vector<uint8_t> bytes = EncodeGpsLogRecord(r);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}
