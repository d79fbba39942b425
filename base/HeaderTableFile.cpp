/*
 * Checks where a table lies before making room for its entries and reading them.
 */
#include "base/HeaderTableFile.h"

#include <cstring>

#include "base/ByteOrder.h"

// Subtracting from fileSize, once offset is known not to exceed it, cannot wrap around as offset +
// length could.
bool InsideFile(uint64_t offset, uint64_t length, uint64_t fileSize) {
    return offset <= fileSize && length <= fileSize - offset && length <= INT32_MAX;
}

int ReadEntryTable(File& file, const uint8_t* header, const char* magic, size_t fieldsAt,
                   uint32_t entrySize, std::vector<uint8_t>& raw) {
    raw.clear();
    if (std::memcmp(header, magic, 4) != 0) return -1;
    const uint32_t offset = ReadLe32(header + fieldsAt);
    const uint32_t length = ReadLe32(header + fieldsAt + 4);
    if (offset <= 4 || length == 0) return -2;
    // The remainder of a length that is no whole entry is never read.
    const uint32_t count = length / entrySize;
    // A length of 50 with 16-byte entries gives count 3, so 48 bytes are checked and read. A
    // length below one entry gives count 0 and leaves raw empty.
    if (!InsideFile(offset, uint64_t{count} * entrySize, file.GetSize())) return -2;
    raw.resize(size_t{count} * entrySize);
    if (count > 0 &&
        (file.Seek(offset, 0) != File::kOk ||
         file.Read(raw.data(), static_cast<int>(raw.size())) != static_cast<int>(raw.size()))) {
        return -2;
    }
    return 0;
}
