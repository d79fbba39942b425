// Fuzz target of the PACK reader: whatever the bytes, opening and reading
// every member must neither crash nor read outside what it allocated.
// fuzz-max-len: 4096
#include <cstdlib>
#include <vector>

#include "base/PackArchive.h"
#include "tools/PackArchiveWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteFuzzFile("fuzz.pak", data, size);
    PackArchive pack;
    uint8_t* header = pack.Open(path.c_str());
    if (header == nullptr) return 0;
    PackArchive::MajorVersion(header);
    const std::vector<PackArchive::Entry> entries = pack.Directory();
    for (const PackArchive::Entry& e : entries) {
        uint32_t got = 0;
        uint8_t* bytes = pack.ReadMember(e.name.c_str(), header, got);
        std::free(bytes);
        if (pack.SelectMember(e.name.c_str(), header, got) == 1) {
            std::vector<uint8_t> buffer(got);
            pack.ReadSelected(buffer.data());
        }
    }
    pack.Close(header);
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    PackArchiveWriter pack;
    pack.Add("skin.ini", "[skin]\nname=Day\n");
    pack.Add("Layout\\240", "layout");
    pack.Add("empty", "");
    return {FuzzBytes(pack.Build())};
}
