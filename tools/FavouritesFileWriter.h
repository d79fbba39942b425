// Writes the favourites files for tests and the demo device, from the
// caller's records:
//
// "fav" (little-endian): the 24-byte container header (magic "FAV_DATA",
// version word 0x00020100, whose byte 16 the caller may set), then units per
// degree (100000) at 24, the record count at 28, the maximum count at 32 and
// the sum of bytes 24..35 times 117 at 36; from 40 the 126-byte records:
//   0 x, 4 y (map units, 100000 per degree), 8 icon, 12 name (33 bytes,
//   zero-padded), 45 description (81 bytes, zero-padded).
//
// "fav.fdf", the older file: zeros up to 128, a 128-byte block holding the
// record count at 8, the record size at 12 and the table entry size at 16,
// then count table entries (zeros) and count records of the record size:
//   0 in-use byte, 1 longitude, 5 latitude (10000000 per degree), 9 icon
//   byte, 10 name (zero-terminated), 43 description (zero-terminated).
//
// Names longer than 32 bytes or descriptions longer than 80 are a misuse and
// throw std::invalid_argument, as does a legacy record that does not fit its
// record size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FavouriteFileRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t icon = 1;
    std::string name;
    std::string description;
};

struct FavouritesFileOptions {
    int32_t maxCount = 50;
    uint8_t byte16 = 0;    // the low byte of the version word
    uint16_t version = 2;  // bytes 18..19
    // The record count stored at 28; -1: the number of records.
    int64_t storedCount = -1;
};

std::vector<uint8_t> BuildFavouritesFile(const std::vector<FavouriteFileRecord>& records,
                                         const FavouritesFileOptions& options = {});

struct LegacyFavourite {
    bool inUse = true;
    int32_t longitude = 0;  // 10000000 per degree
    int32_t latitude = 0;
    uint8_t icon = 1;
    std::string name;
    std::string description;
};

struct LegacyFavouritesOptions {
    int32_t recordSize = 128;
    int32_t tableEntrySize = 4;
    // The count stored in the block; -1: the number of records.
    int64_t storedCount = -1;
};

std::vector<uint8_t> BuildLegacyFavouritesFile(const std::vector<LegacyFavourite>& records,
                                               const LegacyFavouritesOptions& options = {});
