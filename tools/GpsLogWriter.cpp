#include "tools/GpsLogWriter.h"

namespace {

void Put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> EncodeGpsLogRecord(const GpsLogRecord& r) {
    std::vector<uint8_t> out;
    Put(out, uint32_t(r.x), 4);
    Put(out, uint32_t(r.y), 4);
    Put(out, r.course, 2);
    Put(out, r.speed, 2);
    Put(out, uint16_t(r.altitude), 2);
    Put(out, r.year, 2);
    out.insert(out.end(), {r.day, r.month, r.hours, r.minutes, r.seconds});
    return out;
}

std::vector<uint8_t> BuildGpsLog(const std::vector<GpsLogRecord>& records, uint32_t recordsPerBlock,
                                 bool countPartialBlock) {
    const uint32_t count = uint32_t(records.size());
    uint32_t blocks = recordsPerBlock != 0 ? count / recordsPerBlock : 0;
    if (countPartialBlock && recordsPerBlock != 0 && count % recordsPerBlock != 0) ++blocks;
    std::vector<uint8_t> out;
    Put(out, count, 4);
    Put(out, blocks, 4);
    Put(out, recordsPerBlock, 4);
    Put(out, 21, 4);
    const char version[9] = "01.00.01";
    out.insert(out.end(), version, version + 9);
    out.push_back(0);
    for (const GpsLogRecord& r : records) {
        const std::vector<uint8_t> bytes = EncodeGpsLogRecord(r);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}
