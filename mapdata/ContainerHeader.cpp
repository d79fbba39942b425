/*
 * Builds and verifies the header that opens the binary map files. A writer fills the common 24
 * bytes first, then the format's own fields, and stores the tail sum last because that sum covers
 * those fields. A reader hands the raw bytes to one check, which stops at the first failing step
 * and returns that step's code from the format's table.
 */
#include "mapdata/ContainerHeader.h"

#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"

namespace {

// A stored sum is valid when it is the full sum of its range, or, where the
// format allows it, the legacy sum of the range's first four bytes.
bool SumMatches(const uint8_t* bytes, size_t first, size_t end, uint32_t stored, bool legacy) {
    if (stored == HeaderChecksum(bytes, first, end)) return true;
    // The length test keeps the four-byte sum inside its range: a 28-byte header has the empty
    // tail range 24 to 24, where only the full sum, 0, can match.
    return legacy && end - first >= 4 && stored == LegacyHeaderChecksum(bytes + first);
}

}  // namespace

ContainerHeader ContainerHeader::Parse(const uint8_t* bytes) {
    ContainerHeader h;
    std::memcpy(h.magic, bytes, kMagicSize);
    h.mark = ReadLe16(bytes + 14);
    h.minor = ReadLe16(bytes + 16);
    h.version = static_cast<int16_t>(ReadLe16(bytes + 18));
    h.headerSum = ReadLe32(bytes + 20);
    return h;
}

uint32_t HeaderChecksum(const uint8_t* bytes, size_t first, size_t end) {
    uint32_t sum = 0;
    for (size_t i = first; i < end; ++i) sum += static_cast<uint32_t>(bytes[i]) * 117u;
    return sum;
}

uint32_t LegacyHeaderChecksum(const uint8_t* bytes) { return HeaderChecksum(bytes, 0, 4); }

void WriteContainerHeader(uint8_t* header, std::string_view magic, uint32_t versionWord) {
    std::memset(header, 0, ContainerHeader::kMagicSize);
    std::memcpy(header, magic.data(), std::min(magic.size(), ContainerHeader::kMagicSize));
    header[14] = 0xFE;
    header[15] = 0xFF;
    StoreLe32(header + 16, versionWord);
    // Must come last, since it covers bytes 0 to 19, mark and version word included. A word of
    // 0x60000 reads back as minor 0 and version 6.
    StoreLe32(header + 20, HeaderChecksum(header, 0, 20));
}

void WriteTailSum(uint8_t* header, size_t headerBytes) {
    StoreLe32(header + headerBytes - 4,
              HeaderChecksum(header, ContainerHeader::kSize, headerBytes - 4));
}

int CheckContainerHeader(const uint8_t* bytes, size_t size, const HeaderFormat& format) {
    const HeaderCheckCodes& codes = format.codes;
    // The second test protects Parse, which reads 24 bytes whatever size the format states.
    if (size < format.headerBytes || format.headerBytes < ContainerHeader::kSize) {
        return codes.shortRead;
    }
    const ContainerHeader h = ContainerHeader::Parse(bytes);
    if (!SumMatches(bytes, 0, 20, h.headerSum, format.acceptLegacySum)) return codes.headerSum;

    // The magic is compared over all 14 bytes: the padding must be zero too.
    char expected[ContainerHeader::kMagicSize] = {};
    std::memcpy(expected, format.magic.data(),
                std::min(format.magic.size(), ContainerHeader::kMagicSize));
    if (std::memcmp(h.magic, expected, ContainerHeader::kMagicSize) != 0) return codes.magic;
    if (h.mark != ContainerHeader::kMark) return codes.mark;
    if (h.version != format.version) return codes.version;

    if (format.hasTailSum) {
        // For a 44-byte header the tail sum sits at 40 and covers bytes 24 to 39.
        const size_t tailAt = format.headerBytes - 4;
        if (tailAt < ContainerHeader::kSize ||
            !SumMatches(bytes, ContainerHeader::kSize, tailAt, ReadLe32(bytes + tailAt),
                        format.acceptLegacySum)) {
            return codes.tailSum;
        }
    }
    return 0;
}
