// Copies of user POI records already read, by record offset, so that a map
// query that makes an object of every record in its area reads each record
// from the file once rather than on every query. Bounded: a record that
// would take the held bytes past the budget empties the cache first, so a
// set of records larger than the budget costs what reading them does. The
// owner empties it whenever the database may have changed what an offset
// reads. No lock of its own: the owning layer's lock covers every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class UserPoiRecordCache {
public:
    // One record: its bytes as read and its point in map units.
    struct Record {
        const uint8_t* bytes;
        uint32_t length;
        int32_t x;
        int32_t y;
    };

    // Room for `budget` bytes, counting each record's bytes and the cost of
    // its entry; 0 holds nothing.
    explicit UserPoiRecordCache(size_t budget) : budget_(budget) {}

    // The copy held for the offset; false when there is none. The bytes stay
    // valid until the next Store or Clear.
    bool Find(uint32_t offset, Record& out) const;
    // Holds a copy of the record; a record larger than the whole budget is
    // not held.
    void Store(uint32_t offset, const uint8_t* bytes, uint32_t length, int32_t x, int32_t y);
    void Clear();

    size_t Count() const { return entries_.size(); }
    // What the held records count against the budget.
    size_t Bytes() const { return bytes_.size() + entries_.size() * kEntryCost; }

private:
    // A hash node with its key and place: what one entry costs besides its
    // bytes.
    static constexpr size_t kEntryCost = 48;

    struct Entry {
        uint32_t start;
        uint32_t length;
        int32_t x;
        int32_t y;
    };

    size_t budget_;
    std::vector<uint8_t> bytes_;
    std::unordered_map<uint32_t, Entry> entries_;
};
