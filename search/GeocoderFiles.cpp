/*
 * Opens a map folder's files and copies the header and area records into memory, where the
 * geocoder takes its offsets from. Both opening functions run CheckHeader straight after opening
 * the data file, because header and area table are read in sequence from the current position
 * without a seek.
 */
#include "search/GeocoderFiles.h"

#include <cstring>
#include <string_view>

#include "base/File.h"
#include "base/Path.h"
#include "base/TextEncoding.h"
#include "mapdata/ContainerHeader.h"

namespace {

// Reads exactly n bytes; false on a short read or a read error.
bool ReadExactly(File& file, void* buffer, size_t n) {
    return file.Read(buffer, static_cast<int>(n)) == static_cast<int>(n);
}

uint32_t StoredU32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Steps shared by both openings: read, first sum, magic and mark; then,
// when asked, the second sum; then version and area count.
int CheckHeader(File& data, GeocoderHeader& header, bool secondSum) {
    if (!ReadExactly(data, header.bytes.data(), GeocoderHeader::kSize)) return kGeocoderBadHeader;
    const uint8_t* b = header.bytes.data();
    if (HeaderChecksum(b, 0, 20) != StoredU32(b + 20)) return kGeocoderBadHeader;
    const ContainerHeader common = ContainerHeader::Parse(b);
    // The zeroed array pads the expected magic to the full field, so other bytes after it in the
    // file fail the comparison too.
    char expected[ContainerHeader::kMagicSize] = {};
    std::memcpy(expected, kGeocoderMagic.data(), kGeocoderMagic.size());
    if (std::memcmp(common.magic, expected, sizeof expected) != 0 ||
        common.mark != ContainerHeader::kMark) {
        return kGeocoderBadMagic;
    }
    // This sum concerns the fields from byte 24 on, such as the region starts and the area code;
    // without it they are taken as read.
    if (secondSum && HeaderChecksum(b, 24, 39) != StoredU32(b + 40)) return kGeocoderBadHeader;
    if (common.version != GeocoderHeader::kVersion) return kGeocoderBadVersion;
    if (header.AreaCount() == 0) return kGeocoderNoArea;
    return 0;
}

}  // namespace

std::string GeocoderArea::Separators() const {
    const char* p = reinterpret_cast<const char*>(bytes.data() + kSeparators);
    return std::string(p, strnlen(p, kSeparatorBytes));
}

int OpenGeocoderFiles(const std::string& folder, File& data, File& index, GeocoderHeader& header,
                      GeocoderAreaTable& areas) {
    areas.clear();
    if (data.Open(JoinPath(folder, kGeocoderDataFile), File::kModeRead) != 0) {
        return kGeocoderDataOpenFailed;
    }
    if (index.Open(JoinPath(folder, kGeocoderIndexFile), File::kModeRead) != 0) {
        return kGeocoderIndexOpenFailed;
    }
    if (const int code = CheckHeader(data, header, true); code != 0) return code;
    for (int i = 0; i < header.AreaCount(); ++i) {
        GeocoderArea area;
        // Records follow the 44-byte header directly, 82 bytes each, so the second starts at byte
        // 126. A short read leaves the earlier ones in areas.
        if (!ReadExactly(data, area.bytes.data(), GeocoderArea::kSize)) return kGeocoderBadHeader;
        areas[area.Id()] = area;
    }
    return 0;
}

int OpenOtherMapData(const std::string& folder, GeocoderHeader& header, uint32_t& firstTownStart,
                     uint16_t expectedCode, File& data, std::map<uint32_t, uint16_t>& townStarts) {
    townStarts.clear();
    if (data.Open(JoinPath(folder, kGeocoderDataFile), File::kModeRead) != 0) {
        return kGeocoderDataOpenFailed;
    }
    if (const int code = CheckHeader(data, header, false); code != 0) return code;
    // Tested before the area table is read, so a map with another code leaves townStarts empty.
    if (header.AreaCode() != expectedCode) return kGeocoderWrongAreaCode;
    for (int i = 0; i < header.AreaCount(); ++i) {
        GeocoderArea area;
        if (!ReadExactly(data, area.bytes.data(), GeocoderArea::kSize)) return kGeocoderBadHeader;
        const uint32_t start = area.Field(GeocoderArea::kTownStart);
        // The first in file order, whatever the later starts are; it stays untouched when a header
        // check fails.
        if (i == 0) firstTownStart = start;
        townStarts[start] = area.Id();
    }
    return 0;
}


