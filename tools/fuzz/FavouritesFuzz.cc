// Fuzz target of the favourites file "fav": whatever the bytes, opening the
// store must neither crash nor lose them. A file that loads stays as it was;
// one that does not is kept aside byte for byte as "fav.bad" before the new
// file is made.
//
// Input: one selector byte (even: the header sum is made right before the
// file is written, so that the run gets past it to the counts and records;
// odd: the bytes as they are), then the file.
// fuzz-max-len: 16384
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mapdata/ContainerHeader.h"
#include "search/FavouritesStore.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/PlaceSeeds.h"

namespace {

std::string HostFile(const char* name) { return FuzzDeviceRoot() + "/f/" + name; }

std::string ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> file(data + 1, data + size);
    if (data[0] % 2 == 0 && file.size() >= 24) {
        const uint32_t sum = HeaderChecksum(file.data(), 0, 20);
        for (int i = 0; i < 4; ++i) file[20 + i] = static_cast<uint8_t>(sum >> (8 * i));
    }
    std::error_code ec;
    std::filesystem::remove_all(FuzzDeviceRoot() + "/f", ec);
    const std::string path = WriteFuzzFile("fav", file.data(), file.size(), "f");
    const std::string bytes(file.begin(), file.end());
    {
        FavouritesStore store(path);
        if (!store.IsOpen()) std::abort();
        const bool loaded = ReadHost(HostFile("fav")) == bytes;
        if (!loaded && ReadHost(HostFile("fav.bad")) != bytes) std::abort();
        // What is stored now reads back as the records in memory.
        store.Append({1, 2, 3, "name", "description"});
        FavouritesStore again(path);
        if (again.Records() != store.Records()) std::abort();
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() { return MakePlaceSeeds().favourites; }
