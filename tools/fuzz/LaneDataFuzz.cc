// Fuzz target of the lane data reader ("la.1"): the input is the file of one
// map folder; the folder scan opens and checks it, and every key the index
// may hold is read as a record.
// fuzz-max-len: 16384
#include <cstddef>
#include <cstdint>

#include "mapdata/LookAheadDataFile.h"
#include "mapdata/MapFolderSet.h"
#include "tools/LookAheadDataWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFuzzFile("la.1", data, size, "maps\\pol");
    MapFolderSet folders;
    folders.Scan("\\maps");
    LookAheadDataFile file(&folders);
    if (file.Load() != 0) return 0;
    LookAheadRecord record;
    for (uint32_t key = 0; key < 64; ++key) file.ReadRecord(key * 7, file.CurrentMapId(), record);
    file.ReadRecord(0xFFFFFFFFu, file.CurrentMapId(), record);
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    for (uint8_t fanout : {4, 16}) {
        std::vector<LookAheadWrittenRecord> records;
        for (uint32_t k = 0; k < 40; ++k) {
            LookAheadWrittenRecord w;
            w.key = 7 * k;
            w.record.items = {uint16_t((k % 5) << 4 | (k % 3) << 1), uint16_t(1 << 4)};
            w.record.secondCount = k % 2;
            LookAheadEntry entry;
            entry.refs = {w.key + 7, w.key > 7 ? w.key - 7 : w.key + 14};
            entry.nibbles = {uint8_t(0x21), uint8_t(0x12)};
            w.record.entries.push_back(entry);
            records.push_back(w);
        }
        LookAheadFileOptions options;
        options.mapId = 5;
        options.fanout = fanout;
        seeds.push_back(FuzzBytes(WriteLookAheadDataFile(records, options)));
    }
    return seeds;
}
