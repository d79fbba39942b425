// Fuzz target of the name indexes: the input is an index image; prefixes of
// several lengths are looked up with their next characters, with and
// without enumeration.
// fuzz-max-len: 16384
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/NameIndex.h"
#include "tools/NameIndexWriter.h"
#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryNameIndexSource source(data, size);
    NameIndex index;
    if (index.Open(&source, 0) != 1) return 0;
    const char* const kTexts[] = {"", "a", "ab", "Mo", "Monaco", "Boulevard de", "zzzz"};
    std::vector<uint32_t> next;
    std::vector<uint32_t> ids;
    for (const char* text : kTexts) {
        for (int mode = 0; mode < 3; ++mode) {
            uint32_t count = 0;
            bool complete = false;
            ids.clear();
            index.Lookup(text, mode == 2 ? nullptr : &next, count, ids, complete, 1, mode == 1,
                         mode == 0);
        }
        index.CharCount(text);
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    for (int width : {1, 2}) {
        NameIndexWriter writer(width, 4, 100);
        const char* const kNames[] = {"Monaco", "Monte Carlo", "Moneghetti", "Boulevard",
                                      "Boulevard des Moulins", "Avenue"};
        int32_t id = 1;
        for (const char* name : kNames) {
            std::u16string wideName(name, name + std::char_traits<char>::length(name));
            writer.Add(width == 1 ? std::string(name) : Utf16LeUnits(wideName), id++);
        }
        seeds.push_back(FuzzBytes(writer.Build()));
    }
    seeds.push_back(FuzzBytes(BuildCompactNameIndex(40, 9)));
    seeds.push_back(FuzzBytes(BuildSinglePayloadNameIndex({3, 9, 27, 81}, 1, 0)));
    return seeds;
}
