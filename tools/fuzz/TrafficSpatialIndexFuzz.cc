// Fuzz target of the spatial index inside traffic files: the input is a file
// with an index header at offset 0. It is opened, searched over everything
// and over a corner with both kind tests, and entries are marked deleted,
// through a page cache of the store's size.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/File.h"
#include "base/SlotCache.h"
#include "routing/TrafficSpatialIndex.h"
#include "tools/TrafficFileWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

struct Hit {
    uint32_t reference;
    Rect rect;
};

void Keep(const Rect& rect, uint32_t reference, uint32_t, int, int, void* user) {
    auto* hits = static_cast<std::vector<Hit>*>(user);
    if (hits->size() < 64) hits->push_back({reference, rect});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteFuzzFile("index.tj", data, size);
    File file;
    if (file.Open(path, File::kModeReadWrite) != File::kOk) return 0;
    SlotCache cache(51200, 512);
    TrafficSpatialIndex index(cache);
    if (index.Open(&file, 0, 7, 15) != 0) return 0;
    std::vector<Hit> hits;
    index.Search({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, ~0u, Keep, &hits);
    index.Search({0, 0, 1000, 1000}, 0x5u, Keep, &hits);
    for (size_t i = 0; i < hits.size() && i < 8; ++i) {
        index.MarkDeleted(hits[i].reference, hits[i].rect.x0, hits[i].rect.y0);
    }
    index.Search({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, ~0u, Keep, &hits);
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    for (int n : {0, 3, 40, 300}) {
        std::vector<TrafficIndexEntry> entries;
        for (int i = 0; i < n; ++i) {
            const int32_t x = (i * 7919) % 1000, y = (i * 104729) % 1000;
            entries.push_back({Rect{x, y, x + 5, y + 5}, uint32_t(48 + 48 * i), uint32_t(i % 7)});
        }
        TrafficIndexOptions options;
        options.pageSize = n == 40 ? 128 : 512;
        options.leafKind = n == 3 ? 2 : 1;
        seeds.push_back(FuzzBytes(WriteTrafficIndex(entries, 0, options)));
    }
    return seeds;
}
