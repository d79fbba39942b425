// Fuzz target of the key indexes: the input is an index at the start of a
// file, plain or in zlib chunks of narrow or wide entries, as the first byte
// says; keys across the index's range and beyond it are looked up exactly
// and by range.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/File.h"
#include "mapdata/KeyIndex.h"
#include "tools/KeyIndexWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool wide = (data[0] & 1) != 0;
    const std::string path = WriteFuzzFile("index.key", data + 1, size - 1);
    File file;
    if (file.Open(path, 0) != File::kOk) return 0;
    std::vector<uint8_t> inflate(wide ? KeyIndex::kWideInflateBytes : KeyIndex::kInflateBytes);
    std::vector<uint8_t> chunk(16384);
    KeyIndex index;
    if (index.Open(&file, 0, inflate.data(), inflate.size(), chunk.data(), chunk.size()) != 1) {
        return 0;
    }
    const uint32_t lo = index.MinKey(), hi = index.MaxKey();
    const uint32_t step = hi > lo ? (hi - lo) / 97 + 1 : 1;
    for (uint64_t key = lo > 3 ? lo - 3 : 0; key <= uint64_t(hi) + 3; key += step) {
        for (bool range : {false, true}) {
            if (wide) {
                index.LookupWide(uint32_t(key), range);
            } else {
                index.Lookup(uint32_t(key), range);
            }
        }
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    for (int shape = 0; shape < 6; ++shape) {
        KeyIndexOptions options;
        options.fanout = shape % 2 ? 4 : 16;
        options.compressed = shape >= 2;
        options.wide = shape >= 4;
        std::vector<KeyIndexEntry> entries;
        for (uint32_t i = 0; i < uint32_t(20 + shape * 300); ++i) entries.push_back({3 * i + 1, i + 7});
        seeds.push_back(std::string(1, char(options.wide ? 1 : 0)) +
                        FuzzBytes(WriteKeyIndex(entries, options)));
    }
    return seeds;
}
