/*
 * Builds the two kinds of favourites file in memory from the caller's records. Both start from
 * zeroed buffers, which supplies the padding, and both can store a record count that differs from
 * the number of records written. A text that is too long throws, so no partial file is returned.
 */
#include "tools/FavouritesFileWriter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/ByteOrder.h"
#include "tools/ContainerHeaderWriter.h"

namespace {

constexpr size_t kHeaderBytes = 40;
constexpr size_t kRecordBytes = 126;

// Writes no terminating zero: the target must be zeroed already and have a byte more than
// maxBytes, as the 33-byte name field has for 32.
void PutText(uint8_t* at, const std::string& text, size_t maxBytes, const char* what) {
    if (text.size() > maxBytes) throw std::invalid_argument(std::string(what) + " too long");
    std::memcpy(at, text.data(), text.size());
}

}  // namespace

std::vector<uint8_t> BuildFavouritesFile(const std::vector<FavouriteFileRecord>& records,
                                         const FavouritesFileOptions& options) {
    // With the default options this gives 0x00020100.
    const uint32_t versionWord =
        options.byte16 | 0x100u | static_cast<uint32_t>(options.version) << 16;
    ContainerHeaderWriter header(kFavouritesMagic, versionWord, kHeaderBytes, true);
    header.PutU32(24, 100000);
    const int64_t count =
        options.storedCount == -1 ? static_cast<int64_t>(records.size()) : options.storedCount;
    // The count is held in 64 bits so that -1 can mean the real number while any 32-bit value,
    // even 4294967295, can still be stored.
    header.PutU32(28, static_cast<uint32_t>(count));
    header.PutU32(32, static_cast<uint32_t>(options.maxCount));
    std::vector<uint8_t> out = header.Finish();
    for (const FavouriteFileRecord& r : records) {
        uint8_t record[kRecordBytes] = {};
        StoreLe32(record, static_cast<uint32_t>(r.x));
        StoreLe32(record + 4, static_cast<uint32_t>(r.y));
        StoreLe32(record + 8, static_cast<uint32_t>(r.icon));
        PutText(record + 12, r.name, 32, "name");
        PutText(record + 45, r.description, 80, "description");
        out.insert(out.end(), record, record + kRecordBytes);
    }
    return out;
}

std::vector<uint8_t> BuildLegacyFavouritesFile(const std::vector<LegacyFavourite>& records,
                                               const LegacyFavouritesOptions& options) {
    const size_t recordSize = static_cast<size_t>(options.recordSize);
    // The 128 leading zeros and the 128-byte block together; the offsets below count from the
    // block's start.
    std::vector<uint8_t> out(256, 0);
    const int64_t count =
        options.storedCount == -1 ? static_cast<int64_t>(records.size()) : options.storedCount;
    StoreLe32(out.data() + 128 + 8, static_cast<uint32_t>(count));
    StoreLe32(out.data() + 128 + 12, static_cast<uint32_t>(options.recordSize));
    StoreLe32(out.data() + 128 + 16, static_cast<uint32_t>(options.tableEntrySize));
    out.resize(out.size() + records.size() * static_cast<size_t>(options.tableEntrySize), 0);
    for (const LegacyFavourite& r : records) {
        // The description field ends at 43 + 81 = 124, so the buffer holds every field even when
        // the record size is smaller.
        std::vector<uint8_t> record(std::max<size_t>(recordSize, 124), 0);
        record[0] = r.inUse ? 1 : 0;
        StoreLe32(record.data() + 1, static_cast<uint32_t>(r.longitude));
        StoreLe32(record.data() + 5, static_cast<uint32_t>(r.latitude));
        record[9] = r.icon;
        PutText(record.data() + 10, r.name, 32, "name");
        PutText(record.data() + 43, r.description, 80, "description");
        // A short record size keeps only what fits; the rest must be zeros.
        for (size_t i = recordSize; i < record.size(); ++i) {
            // With a record size of 60, 17 bytes of description fit; an 18th would be cut off and
            // throws.
            if (record[i] != 0) throw std::invalid_argument("record does not fit its size");
        }
        out.insert(out.end(), record.begin(), record.begin() + recordSize);
    }
    return out;
}
