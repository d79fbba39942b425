/*
 * Converts a log's counts to and from fixed little-endian header bytes and decides whether a
 * header fits its file. Decode skips the version text, so the check compares it separately.
 */
#include "mapdata/GpsLogHeader.h"

#include <cstring>

#include "base/ByteOrder.h"

namespace {

constexpr char kVersion[9] = "01.00.01";

}  // namespace

GpsLogHeader GpsLogHeader::Fresh() { return GpsLogHeader{}; }

GpsLogHeader GpsLogHeader::Decode(const uint8_t* p) {
    GpsLogHeader h;
    h.records = ReadLe32(p);
    h.blocks = ReadLe32(p + 4);
    h.recordsPerBlock = ReadLe32(p + 8);
    h.recordSize = ReadLe32(p + 12);
    return h;
}

void GpsLogHeader::Encode(uint8_t* p) const {
    StoreLe32(p, records);
    StoreLe32(p + 4, blocks);
    StoreLe32(p + 8, recordsPerBlock);
    StoreLe32(p + 12, recordSize);
    std::memcpy(p + 16, kVersion, sizeof kVersion);
    p[25] = 0;
}

uint32_t GpsLogHeader::BlocksNeeded() const {
    if (recordsPerBlock == 0) return 0;
    // 120 records at 50 a block make 2 full blocks plus 1 for the 20 left over; the check then
    // accepts a stored count of 3 or 2.
    return records / recordsPerBlock + (records % recordsPerBlock != 0 ? 1 : 0);
}

bool CheckGpsLogHeader(const uint8_t* p, uint64_t fileSize, GpsLogHeader* out) {
    const GpsLogHeader h = GpsLogHeader::Decode(p);
    if (h.recordSize != GpsLogHeader::kRecordBytes) return false;
    if (h.recordsPerBlock == 0 || h.recordsPerBlock > GpsLogHeader::kMaxRecordsPerBlock)
        return false;
    // Widened before multiplying: a 32-bit product would wrap for a large count and could match a
    // small file.
    if (uint64_t(h.records) * GpsLogHeader::kRecordBytes + GpsLogHeader::kBytes != fileSize)
        return false;
    const uint32_t needed = h.BlocksNeeded();
    if (h.blocks != needed && h.blocks + 1 != needed) return false;
    if (std::memcmp(p + 16, kVersion, sizeof kVersion) != 0) return false;
    if (out) *out = h;
    return true;
}
