// The two files of a map folder's address search: "d.geo" (header, area
// table, towns, streets and house numbers) and "i.geo" (name and key
// indexes). Opening validates the header in a fixed order and reports the
// first check that fails as a negative code; a damaged file never leads to a
// read outside its data. UI thread only, like the geocoder that owns them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class File;

inline constexpr int kGeocoderDataOpenFailed = -402;
inline constexpr int kGeocoderIndexOpenFailed = -403;
inline constexpr int kGeocoderBadHeader = -404;  // short read or checksum
inline constexpr int kGeocoderBadMagic = -405;   // magic or mark
inline constexpr int kGeocoderBadVersion = -406;
inline constexpr int kGeocoderNoArea = -407;
inline constexpr int kGeocoderWrongAreaCode = -412;

inline constexpr char kGeocoderDataFile[] = "d.geo";
inline constexpr char kGeocoderIndexFile[] = "i.geo";

// The 44-byte header of "d.geo".
struct GeocoderHeader {
    static constexpr size_t kSize = 44;
    static constexpr int16_t kVersion = 3;

    std::array<uint8_t, kSize> bytes{};

    uint8_t AreaCount() const { return bytes[24]; }
    uint32_t StreetStart() const { return U32(25); }
    uint32_t HouseStart() const { return U32(29); }
    uint32_t CrossRefOffset() const { return U32(33); }
    uint16_t AreaCode() const { return static_cast<uint16_t>(bytes[37] | bytes[38] << 8); }

private:
    uint32_t U32(size_t at) const {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
               static_cast<uint32_t>(bytes[at + 3]) << 24;
    }
};

// One 82-byte area record: the area id, its town region and the offsets of
// its indexes, and the characters that separate words in its names.
struct GeocoderArea {
    static constexpr size_t kSize = 82;
    // Offsets of the index fields within the record.
    static constexpr size_t kTownNames = 6;
    static constexpr size_t kTownStart = 10;
    static constexpr size_t kTownStreets2 = 14;
    static constexpr size_t kTownStreets1 = 18;
    static constexpr size_t kStreetParent = 22;
    static constexpr size_t kStreetHouses = 26;
    static constexpr size_t kHouseStreet = 30;
    static constexpr size_t kHouseName = 34;
    static constexpr size_t kHouseBase = 38;
    static constexpr size_t kGroup10 = 46;
    static constexpr size_t kGroup11 = 50;
    static constexpr size_t kGroup9 = 54;
    static constexpr size_t kGroup8 = 58;
    static constexpr size_t kSeparators = 62;
    static constexpr size_t kSeparatorBytes = 20;

    std::array<uint8_t, kSize> bytes{};

    uint16_t Id() const { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
    uint32_t Field(size_t at) const {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
               static_cast<uint32_t>(bytes[at + 3]) << 24;
    }
    // The separator text, up to its terminating zero (or all 20 bytes).
    std::string Separators() const;
};

using GeocoderAreaTable = std::map<uint16_t, GeocoderArea>;

// Opens folder's "d.geo" into data and "i.geo" into index, validates the
// header (open, read and sum, magic and mark, second sum, version, area
// count, in this order) and fills the area table (a later record with the
// same id replaces the earlier one). 0 or the first failing code; the files
// stay open on failure, for the caller to close.
int OpenGeocoderFiles(const std::string& folder, File& data, File& index, GeocoderHeader& header,
                      GeocoderAreaTable& areas);

// The same checks on "d.geo" alone (without the second sum), for a map that
// another map refers to: the header's area code must be expectedCode
// (-412). Fills townStarts with each area's town region start and its area
// id and returns the first area's start through firstTownStart.
int OpenOtherMapData(const std::string& folder, GeocoderHeader& header, uint32_t& firstTownStart,
                     uint16_t expectedCode, File& data, std::map<uint32_t, uint16_t>& townStarts);

