// The traffic files of a map area and the records they share: the headers of
// the pattern file "ti.2", the detail file "ti.1" and the road event file
// "tj.1" with the checks run when one is opened, the 48-byte event record,
// the 8-byte road state entry, the payload directory of "ti.1" and the 64-bit
// traffic object id. All values are little-endian and may be unaligned.
//
// A header check opens the file into the caller's File and leaves it open in
// every case; the caller closes it when the result is not 0. The checks never
// write. Functions here keep no state and may be called on any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class File;

// Error codes of the traffic engine (negative results of the store, the
// worker and the online update).
inline constexpr int kTrafficNoAreas = -601;
inline constexpr int kTrafficCannotOpen = -602;
inline constexpr int kTrafficBadHeader = -603;
inline constexpr int kTrafficBadVersion = -604;
inline constexpr int kTrafficBadMagic = -605;
inline constexpr int kTrafficBadBlock = -609;
inline constexpr int kTrafficOtherMap = -610;
inline constexpr int kTrafficBadEventArea = -611;
inline constexpr int kTrafficNoService = -613;
inline constexpr int kTrafficBadReply = -614;

inline constexpr int16_t kTrafficFormatVersion = 3;
inline constexpr uint32_t kTrafficVersionWord = 0x00030000;
// The block protected by the block checksum of "ti.2" and "ti.1".
inline constexpr uint32_t kTrafficBlockBytes = 512;
inline constexpr uint32_t kTrafficEventBytes = 48;
inline constexpr uint32_t kRoadStateBytes = 8;

// A traffic file belongs to the loaded map when the map ids agree in all
// bits but the lowest 8.
inline bool TrafficMapIdMatches(uint32_t fileMapId, uint32_t graphMapId) {
    return ((fileMapId ^ graphMapId) & 0xFFFFFF00u) == 0;
}

// "ti.2", 44 bytes.
struct PatternHeader {
    static constexpr size_t kSize = 44;
    std::array<uint8_t, kSize> bytes{};
    uint8_t levels = 0;       // L, at 24
    uint8_t windows = 0;      // W, at 25
    uint8_t slotMinutes = 0;  // S, at 26
    uint8_t classes = 0;      // C, at 27
    uint32_t indexTable = 0;  // T, at 28
    uint32_t area = 0;        // at 32
    uint32_t mapId = 0;       // at 36
};

// "ti.1", 40 bytes; area and map id lie at the unaligned offsets 26 and 30.
struct DetailHeader {
    static constexpr size_t kSize = 40;
    std::array<uint8_t, kSize> bytes{};
    uint8_t levels = 0;   // L, at 24
    uint8_t classes = 0;  // C, at 25
    uint32_t area = 0;
    uint32_t mapId = 0;
    // Where the key index table starts: 44 + C; its block checksum is just
    // before it.
    uint32_t IndexTable() const { return 44u + classes; }
};

// "tj.1" and "tj.1.new", 48 bytes.
struct EventHeader {
    static constexpr size_t kSize = 48;
    std::array<uint8_t, kSize> bytes{};
    uint32_t area = 0;         // at 24
    uint32_t mapId = 0;        // at 28
    uint32_t eventsEnd = 0;    // E, at 32: end of the records, start of the index
    uint32_t roadTable = 0;    // R, at 36
    uint32_t dataVersion = 0;  // at 40
};

// Each check: open (-602), read the header (-603), header checksum (-603),
// magic and mark (-605), version 3 (-604), then the file's own steps; 0 when
// all pass. The pattern and detail checks add the block checksum (-609) and
// the map id (-610); the pattern check refuses a time slot of 0 minutes
// (-603), which no time of day could be divided by. The event check opens
// the file for reading and writing and adds the map id (-610) and a record
// area that is not a whole number of 48-byte records (-611).
int CheckPatternHeader(const std::string& path, uint32_t graphMapId, PatternHeader& header,
                       File& file);
int CheckDetailHeader(const std::string& path, uint32_t graphMapId, DetailHeader& header,
                      File& file);
int CheckEventHeader(const std::string& path, uint32_t graphMapId, EventHeader& header, File& file);

// Whether the 512 bytes at tableStart could be read whole and their
// HeaderChecksum equals the 32-bit value at tableStart - 4.
bool CheckTrafficBlock(File& file, uint32_t tableStart);

// Dates: year - 2000, month, day, hour.
struct TrafficDate {
    uint8_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    friend bool operator==(const TrafficDate&, const TrafficDate&) = default;
};

// One event, 48 bytes, in "tj.1" and in the user event file. The fields that
// only the traffic dialogs read are carried unchanged.
struct TrafficEventRecord {
    static constexpr size_t kSize = 48;
    static constexpr uint8_t kTypeClosed = 1;
    static constexpr uint8_t kStateDeleted = 2;

    int32_t x = 0;
    int32_t y = 0;
    uint32_t roadObject = 0;
    uint32_t description = 0;
    TrafficDate start;
    TrafficDate end;
    uint16_t value = 0;
    uint8_t category = 0;
    uint8_t type = 0;
    uint8_t state = 0;
    std::array<uint8_t, 6> values{};
    uint8_t flags = 0;
    uint8_t startQuarter = 0;
    uint8_t endQuarter = 0;
    std::array<uint8_t, 3> fives{};

    bool IsDeleted() const { return state >= kStateDeleted; }
    bool IsClosure() const { return type == kTypeClosed; }

    // Reads 48 bytes (bytes 41 to 47 are not read).
    static TrafficEventRecord Parse(const uint8_t* bytes);
    // Writes 48 bytes, bytes 41 to 47 zero.
    void Store(uint8_t* bytes) const;
    friend bool operator==(const TrafficEventRecord&, const TrafficEventRecord&) = default;
};

// The road an event lies on and whether it closes it, 8 bytes.
struct RoadStateEntry {
    static constexpr uint32_t kPending = 1u << 30;
    static constexpr uint32_t kNotClosure = 1u << 31;

    uint32_t roadId = 0;
    uint32_t state = 0;

    // Direction 0 to 2, not pending, a closure: the whole word below 3.
    bool BlocksRoad() const { return state < 3; }
    static RoadStateEntry Parse(const uint8_t* bytes);
    void Store(uint8_t* bytes) const;
    friend bool operator==(const RoadStateEntry&, const RoadStateEntry&) = default;
};

// A payload of "ti.1" (the N bytes after its length): byte K, K sub-keys in
// ascending order, K + 1 16-bit offsets into the pool of 3-byte items that
// follows them. Valid only while the payload bytes live.
class TrafficPayload {
public:
    // False, leaving the view empty, unless the directory fits the n bytes,
    // the sub-keys ascend and the offsets ascend within the pool.
    bool Parse(const uint8_t* bytes, size_t n);

    int SubKeyCount() const { return count_; }
    uint8_t SubKey(int i) const { return bytes_[1 + i]; }
    // The items of sub-key i: their first byte and how many 3-byte items.
    const uint8_t* Items(int i) const;
    int ItemCount(int i) const;

private:
    uint32_t Offset(int i) const;
    const uint8_t* bytes_ = nullptr;
    int count_ = 0;
    size_t poolStart_ = 0;
};

// The 64-bit id of a traffic object: lo bits 0-23 record key, 24-29 area,
// lo bits 30-31 and hi bits 0-1 the class (0-15), hi bits 2-9 the level.
struct TrafficObjectId {
    static constexpr int kEventClass = 15;
    static constexpr int kUserClass = 14;

    uint32_t lo = 0;
    uint32_t hi = 0;

    static TrafficObjectId Pattern(uint32_t key, int area, int classCode, int level);
    // A "tj.1" event named by its record offset.
    static TrafficObjectId Event(uint32_t recordOffset, int area);
    // A user event named by its slot offset.
    static TrafficObjectId User(uint32_t slotOffset);

    uint32_t Key() const { return lo & 0xFFFFFF; }
    int Area() const { return static_cast<int>((lo >> 24) & 63); }
    int Class() const { return static_cast<int>(((hi << 2) | (lo >> 30)) & 15); }
    int Level() const { return static_cast<int>((hi >> 2) & 255); }
    friend bool operator==(const TrafficObjectId&, const TrafficObjectId&) = default;
};
