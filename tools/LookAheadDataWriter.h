// Writes lane data files ("la.1"): the header, a plain key index and the
// bit-coded records it points to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/LookAheadDataFile.h"

// The bits of one record of key, padded to whole bytes. Refs are stored as
// distances from key. firstCount is implied: the items count minus
// secondCount (which must not exceed it; throws std::invalid_argument).
std::vector<uint8_t> EncodeLookAheadRecord(const LookAheadRecord& record, uint32_t key);

struct LookAheadWrittenRecord {
    uint32_t key = 0;
    LookAheadRecord record;
};

struct LookAheadFileOptions {
    uint32_t mapId = 1;
    // The index value of the first record byte; any non-zero value works,
    // since 0 means "absent" to the index.
    uint32_t valueBase = 0x100;
    uint8_t fanout = 16;
};

// The whole file; records in any order (sorted by key for the index).
std::vector<uint8_t> WriteLookAheadDataFile(std::vector<LookAheadWrittenRecord> records,
                                            const LookAheadFileOptions& options);
