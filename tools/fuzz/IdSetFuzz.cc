// Fuzz target of the id set streams of the name indexes and the geocoder:
// the input is read as a stream of sets, each used as the search code uses
// them (decoded, searched, intersected and joined with the one before).
// fuzz-max-len: 4096
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mapdata/BitReader.h"
#include "mapdata/IdSet.h"
#include "tools/IdSetWriter.h"
#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BitReader reader(data, size);
    IdSet previous;
    for (int n = 0; n < 16; ++n) {
        IdSet set;
        if (!set.Read(reader)) break;
        set.Decode();
        set.Contains(7);
        std::vector<int32_t> out;
        set.AppendTo(out);
        IdSet copy;
        copy.Assign(out, set.IsSorted());
        copy.IntersectWith(previous);
        previous.UnionWith(set);
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    return {FuzzBytes(WriteIdSetStream({1, 2, 3, 500, 70000})),
            FuzzBytes(WriteIdSetStream({5, 9, 2147483000}, false)),
            FuzzBytes(WriteIdSetStream({}))};
}
