// Writes the address-search files of one map folder from the caller's towns,
// streets and house numbers: "d.geo" (header, area table, the records and
// the cross-reference index), "i.geo" (name indexes keyed by every word of a
// name, and the key indexes) and the map's label file holding the names.
// The exact inverse of the geocoder's reader; throws std::invalid_argument
// for input it cannot store (no area, a name the label file refuses, an
// index entry that does not fit its field).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GeoWriterHouse {
    // A decimal number 1 to 255 is stored in the record, a larger one
    // (below 2^31) in the name index, any other text as a label.
    std::string text;
    int32_t x = 0;
    int32_t y = 0;
};

struct GeoWriterStreet {
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
    // Street group for towns of kind code 8 to 11 (0: none).
    uint32_t group = 0;
    std::vector<GeoWriterHouse> houses;
};

struct GeoWriterTown {
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
    // Index of the enclosing town of the same area (-1: none); for kind code
    // 13, the town this name stands for.
    int parent = -1;
    uint8_t kindCode = 0;  // 0 to 15
    uint8_t second = 0;    // 0 to 15
    std::vector<GeoWriterStreet> streets;
};

struct GeoWriterArea {
    uint16_t id = 1;
    std::string separators = " ";  // at most 19 bytes
    std::vector<GeoWriterTown> towns;
};

// A key of another map's references that designates a town of this map.
struct GeoWriterCrossRef {
    uint32_t key = 0;
    size_t area = 0;
    size_t town = 0;
};

struct GeocoderSource {
    uint16_t areaCode = 1;  // also the label file's key
    uint8_t spareByte = 0;  // header byte 39, covered by no checksum
    int charWidth = 1;      // name indexes: 1 UTF-8, 2 UTF-16LE
    uint8_t enumLimit = 50;
    bool compressedKeys = false;
    // House-number name indexes in the compact form (no trie).
    bool compactHouseIndexes = false;
    std::vector<GeoWriterArea> areas;
    std::vector<GeoWriterCrossRef> crossRefs;
};

struct GeocoderOutput {
    std::vector<uint8_t> data;    // "d.geo"
    std::vector<uint8_t> index;   // "i.geo"
    std::vector<uint8_t> labels;  // "labels.mdf"
    // Object ids by [area][town], [area][town][street] flattened per area in
    // town order, and house numbers likewise.
    std::vector<std::vector<uint32_t>> townIds;
    std::vector<std::vector<uint32_t>> streetIds;
    std::vector<std::vector<uint32_t>> houseIds;
    // The offset of each town's street name index, by [area][town].
    std::vector<std::vector<uint32_t>> streetIndexes;
};

GeocoderOutput WriteGeocoder(const GeocoderSource& source);
