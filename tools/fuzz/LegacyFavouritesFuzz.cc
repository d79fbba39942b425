// Fuzz target of the older favourites file "fav.fdf": whatever the bytes,
// making a new favourites file must neither crash nor lose the old file. It
// is either taken in (then deleted, its records in the new file) or left
// exactly as it was.
// fuzz-max-len: 16384
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "search/FavouritesStore.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/PlaceSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::error_code ec;
    std::filesystem::remove_all(FuzzDeviceRoot() + "/l", ec);
    WriteFuzzFile("fav.fdf", data, size, "l");
    const std::string host = FuzzDeviceRoot() + "/l/fav.fdf";
    FavouritesStore store("\\l\\fav");
    if (!store.IsOpen()) std::abort();
    if (std::filesystem::exists(host)) {
        std::ifstream in(host, std::ios::binary);
        const std::string kept{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        if (kept != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
        if (!store.Records().empty()) std::abort();
    } else {
        FavouritesStore again("\\l\\fav");
        if (again.Records() != store.Records()) std::abort();
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() { return MakePlaceSeeds().legacy; }
