// Fuzz target of the POI index: the input is a map's "i.idf", searched the
// ways the POI search asks (category, subcategory, name fragments with LIKE
// wildcards and quotes, both together).
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "search/PoiIndexDb.h"
#include "tools/PoiIndexWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteFuzzFile("i.idf", data, size);
    PoiIndexDb db(5, 2);
    if (db.Open(path) != 0) return 0;
    struct Search {
        int32_t category, subcategory;
        const char* name;
    };
    static const Search kSearches[] = {
        {3, 0, ""}, {0, 4, ""}, {3, 4, ""}, {0, 0, "ab"}, {3, 0, "a%"}, {0, 0, "'_"},
    };
    for (const Search& s : kSearches) {
        std::vector<int64_t> ids;
        db.Search(1000, -2000, s.category, s.subcategory, s.name, ids, 20);
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    const std::string path = FuzzDeviceRoot() + "/seed.idf";  // host side of "\\seed.idf"
    std::vector<std::string> seeds;
    for (int n : {1, 6, 40}) {
        std::vector<PoiIndexRecord> records;
        for (int i = 0; i < n; ++i) {
            records.push_back({uint32_t(i * 7), i * 300 - 2000, 500 - i * 90, i % 3 + 2, i % 5 + 1,
                               std::string("ab'") + char('a' + i % 26) + "%_x"});
        }
        WritePoiIndex("\\seed.idf", records);
        FILE* f = std::fopen(path.c_str(), "rb");
        std::string bytes;
        char buffer[4096];
        for (size_t got; f != nullptr && (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
            bytes.append(buffer, got);
        }
        if (f != nullptr) std::fclose(f);
        seeds.push_back(bytes);
    }
    return seeds;
}
