/*
 * Opens and checks the traffic files and converts their records between raw bytes and structs. A
 * header check opens the file, runs the shared container checks over the raw header, then decodes
 * the fields and tests those its own file kind needs. Payload directories are validated once in
 * Parse, and the item accessors rely on that. Object ids are all packed by one function, so events
 * and user events differ from patterns just by their class.
 */
#include "routing/TrafficFiles.h"

#include <cstring>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "mapdata/ContainerHeader.h"

namespace {

// Steps 2 to 5 of every header check over the bytes read.
int CheckCommon(File& file, uint8_t* bytes, size_t size) {
    // A file shorter than its header gives a short read and ends here, before the unread bytes
    // could be interpreted.
    if (file.ReadAt(0, bytes, static_cast<int>(size)) != static_cast<int>(size)) {
        return kTrafficBadHeader;
    }
    const HeaderFormat format{
        kTrafficMagic,
        size,
        kTrafficFormatVersion,
        false,
        false,
        {kTrafficCannotOpen, kTrafficBadHeader, kTrafficBadHeader, kTrafficBadMagic,
         kTrafficBadMagic, kTrafficBadVersion, kTrafficBadHeader, kTrafficBadHeader}};
    return CheckContainerHeader(bytes, size, format);
}

void StoreDate(uint8_t* p, const TrafficDate& d) {
    p[0] = d.year;
    p[1] = d.month;
    p[2] = d.day;
    p[3] = d.hour;
}

TrafficDate ParseDate(const uint8_t* p) { return TrafficDate{p[0], p[1], p[2], p[3]}; }

}  // namespace

// The block checksum is tested before the map id, so a damaged file of another map reports -609,
// not -610. The fields are decoded before these tests, so the header is filled in even when one of
// them fails; use it only after a result of 0.
int CheckPatternHeader(const std::string& path, uint32_t graphMapId, PatternHeader& header,
                       File& file) {
    if (file.Open(path, File::kModeRead) != File::kOk) return kTrafficCannotOpen;
    uint8_t* b = header.bytes.data();
    if (int rc = CheckCommon(file, b, PatternHeader::kSize); rc != 0) return rc;
    header.levels = b[24];
    header.windows = b[25];
    header.slotMinutes = b[26];
    header.classes = b[27];
    header.indexTable = ReadLe32(b + 28);
    header.area = ReadLe32(b + 32);
    header.mapId = ReadLe32(b + 36);
    if (header.indexTable < 4 || !CheckTrafficBlock(file, header.indexTable)) {
        return kTrafficBadBlock;
    }
    if (!TrafficMapIdMatches(header.mapId, graphMapId)) return kTrafficOtherMap;
    if (header.slotMinutes == 0) return kTrafficBadHeader;
    return 0;
}

int CheckDetailHeader(const std::string& path, uint32_t graphMapId, DetailHeader& header,
                      File& file) {
    if (file.Open(path, File::kModeRead) != File::kOk) return kTrafficCannotOpen;
    uint8_t* b = header.bytes.data();
    if (int rc = CheckCommon(file, b, DetailHeader::kSize); rc != 0) return rc;
    header.levels = b[24];
    header.classes = b[25];
    header.area = ReadLe32(b + 26);
    header.mapId = ReadLe32(b + 30);
    // With 5 classes the table starts at 49 and its checksum is read from 45 to 48.
    if (!CheckTrafficBlock(file, header.IndexTable())) return kTrafficBadBlock;
    if (!TrafficMapIdMatches(header.mapId, graphMapId)) return kTrafficOtherMap;
    return 0;
}

int CheckEventHeader(const std::string& path, uint32_t graphMapId, EventHeader& header,
                     File& file) {
    // Opened read-only first, so that a missing file is never created.
    if (file.Open(path, File::kModeRead) != File::kOk) return kTrafficCannotOpen;
    file.Close();
    if (file.Open(path, File::kModeReadWrite) != File::kOk) return kTrafficCannotOpen;
    uint8_t* b = header.bytes.data();
    if (int rc = CheckCommon(file, b, EventHeader::kSize); rc != 0) return rc;
    header.area = ReadLe32(b + 24);
    header.mapId = ReadLe32(b + 28);
    header.eventsEnd = ReadLe32(b + 32);
    header.roadTable = ReadLe32(b + 36);
    header.dataVersion = ReadLe32(b + 40);
    if (!TrafficMapIdMatches(header.mapId, graphMapId)) return kTrafficOtherMap;
    // An end of 48 means no events, 144 means two, and 100 fails because 52 is not a multiple of
    // 48. The first comparison is needed because the subtraction is unsigned: an end of 32 would
    // wrap to 4294967280, which is a multiple of 48 and would pass.
    if (header.eventsEnd < EventHeader::kSize ||
        (header.eventsEnd - EventHeader::kSize) % kTrafficEventBytes != 0) {
        return kTrafficBadEventArea;
    }
    return 0;
}

// Reads the stored checksum and the 512 bytes after it in one go, so a file that ends before
// tableStart + 512 fails even if its table is shorter. A start below 4 would put the checksum
// before the file's beginning.
bool CheckTrafficBlock(File& file, uint32_t tableStart) {
    if (tableStart < 4) return false;
    uint8_t block[4 + kTrafficBlockBytes];
    const int n = static_cast<int>(sizeof block);
    if (file.ReadAt(int64_t(tableStart) - 4, block, n) != n) return false;
    return ReadLe32(block) == HeaderChecksum(block + 4, 0, kTrafficBlockBytes);
}

TrafficEventRecord TrafficEventRecord::Parse(const uint8_t* b) {
    TrafficEventRecord r;
    r.x = static_cast<int32_t>(ReadLe32(b));
    r.y = static_cast<int32_t>(ReadLe32(b + 4));
    r.roadObject = ReadLe32(b + 8);
    r.description = ReadLe32(b + 12);
    r.start = ParseDate(b + 16);
    r.end = ParseDate(b + 20);
    r.value = ReadLe16(b + 24);
    r.category = b[26];
    r.type = b[27];
    r.state = b[28];
    std::memcpy(r.values.data(), b + 29, r.values.size());
    r.flags = b[35];
    r.startQuarter = b[36];
    r.endQuarter = b[37];
    std::memcpy(r.fives.data(), b + 38, r.fives.size());
    return r;
}

// Clearing the buffer first is what zeroes bytes 41 to 47. Parse skips them, so reading a record
// and storing it again loses whatever they held.
void TrafficEventRecord::Store(uint8_t* b) const {
    std::memset(b, 0, kSize);
    StoreLe32(b, static_cast<uint32_t>(x));
    StoreLe32(b + 4, static_cast<uint32_t>(y));
    StoreLe32(b + 8, roadObject);
    StoreLe32(b + 12, description);
    StoreDate(b + 16, start);
    StoreDate(b + 20, end);
    StoreLe16(b + 24, value);
    b[26] = category;
    b[27] = type;
    b[28] = state;
    std::memcpy(b + 29, values.data(), values.size());
    b[35] = flags;
    b[36] = startQuarter;
    b[37] = endQuarter;
    std::memcpy(b + 38, fives.data(), fives.size());
}

RoadStateEntry RoadStateEntry::Parse(const uint8_t* b) {
    return RoadStateEntry{ReadLe32(b), ReadLe32(b + 4)};
}

void RoadStateEntry::Store(uint8_t* b) const {
    StoreLe32(b, roadId);
    StoreLe32(b + 4, state);
}

// The view is emptied first, so a failed Parse never leaves the previous payload visible. The
// bytes are borrowed, not copied.
bool TrafficPayload::Parse(const uint8_t* bytes, size_t n) {
    bytes_ = nullptr;
    count_ = 0;
    poolStart_ = 0;
    if (bytes == nullptr || n < 1) return false;
    const size_t k = bytes[0];
    // One count byte, k sub-keys and k + 1 two-byte offsets make 3k + 3. For k = 2 the sub-keys
    // are at 1 and 2, the offsets at 3 to 8 and the pool starts at 9. Testing this against n keeps
    // both loops below inside the payload.
    const size_t poolStart = 3 * k + 3;
    if (poolStart > n) return false;
    // Equal neighbours are refused too, so a sub-key cannot occur twice.
    for (size_t i = 1; i < k; ++i) {
        if (bytes[1 + i] <= bytes[i]) return false;
    }
    const uint8_t* offsets = bytes + 1 + k;
    const size_t poolBytes = n - poolStart;
    uint32_t previous = 0;
    for (size_t i = 0; i <= k; ++i) {
        const uint32_t off = ReadLe16(offsets + 2 * i);
        // Equal offsets are allowed and mean a sub-key without items. The last offset is an end
        // position, so it may equal the pool size.
        if (off < previous || off > poolBytes) return false;
        previous = off;
    }
    bytes_ = bytes;
    count_ = static_cast<int>(k);
    poolStart_ = poolStart;
    return true;
}

uint32_t TrafficPayload::Offset(int i) const { return ReadLe16(bytes_ + 1 + count_ + 2 * i); }

// A valid sub-key without items still gives a non-null pointer, possibly just past the pool, so
// take the count from ItemCount before reading.
const uint8_t* TrafficPayload::Items(int i) const {
    if (i < 0 || i >= count_) return nullptr;
    return bytes_ + poolStart_ + Offset(i);
}

// The extra offset after the last sub-key makes i + 1 valid here. One or two bytes left over after
// the whole items are not counted.
int TrafficPayload::ItemCount(int i) const {
    if (i < 0 || i >= count_) return 0;
    return static_cast<int>((Offset(i + 1) - Offset(i)) / 3);
}

// Each part is cut to its bit width, so a key must fit in 24 bits to be recovered by Key(). The
// class is split: shifting by 30 leaves its low two bits in lo, and its high two bits go to hi.
// Event(96, 5) gives lo 0xC5000060 and hi 3.
TrafficObjectId TrafficObjectId::Pattern(uint32_t key, int area, int classCode, int level) {
    const uint32_t c = static_cast<uint32_t>(classCode) & 15;
    return TrafficObjectId{
        (key & 0xFFFFFF) | ((static_cast<uint32_t>(area) & 63) << 24) | (c << 30),
        (c >> 2) | ((static_cast<uint32_t>(level) & 255) << 2)};
}

TrafficObjectId TrafficObjectId::Event(uint32_t recordOffset, int area) {
    return Pattern(recordOffset, area, kEventClass, 0);
}

TrafficObjectId TrafficObjectId::User(uint32_t slotOffset) {
    return Pattern(slotOffset, 0, kUserClass, 0);
}
