// The 64-bit id of a map object as guidance, POI search and route files
// carry it: the record number inside its map file in bits 0-31 (low byte and
// the 24 bits above it given apart), the map id in bits 32-37 and the layer
// index in bits 38-63. Parts wider than their bits are cut to them.
#pragma once

#include <cstdint>

inline int64_t PackMapObjectId(uint32_t recordLow8, uint32_t recordHigh24, uint32_t mapId,
                               uint32_t layerIndex) {
    const uint64_t record = (recordLow8 & 0xFFu) | ((recordHigh24 & 0xFFFFFFu) << 8);
    return int64_t(record | (uint64_t(mapId & 0x3Fu) << 32) | (uint64_t(layerIndex) << 38));
}
