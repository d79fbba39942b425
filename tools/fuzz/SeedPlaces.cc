// Writes seed inputs for the places fuzz targets with the project's writers:
// seed-places <fav corpus> <fav.fdf corpus> <lochist corpus>.
#include <cstdio>
#include <string>
#include <vector>

#include "search/LocationHistory.h"
#include "tools/FavouritesFileWriter.h"

namespace {

bool Put(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The favourites target takes a selector byte first (0: the header sum is
// made right).
std::vector<uint8_t> Selected(std::vector<uint8_t> bytes) {
    bytes.insert(bytes.begin(), 0);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <fav corpus> <fdf corpus> <lochist corpus>\n", argv[0]);
        return 2;
    }
    const std::string fav = argv[1], fdf = argv[2], lochist = argv[3];
    const std::vector<FavouriteFileRecord> two = {{740000, 4370000, 2, "Home", "Blue door"},
                                                  {-100000, 0, 3, "Caf\xC3\xA9", ""}};
    FavouritesFileOptions small;
    small.maxCount = 2;
    const std::vector<LegacyFavourite> legacy = {{true, 74000000, -123456789, 3, "Old", "Gate"},
                                                 {false, 1, 2, 1, "unused", ""}};
    LegacyFavouritesOptions shortRecords;
    shortRecords.recordSize = 50;
    shortRecords.tableEntrySize = 2;

    LocationHistory history;
    LocationHistoryEntry address;
    address.kind = kHistoryAddress;
    address.name = "Nice, Rue A 3";
    address.address.cityName = "Nice";
    address.address.houseNumber = "3";
    history.Add(address);
    LocationHistoryEntry poi;
    poi.kind = kHistoryPoi;
    poi.name = "Cafe";
    poi.poiRefs[0] = 12;
    history.Add(poi);
    history.AddPlace(kHistoryPoint, 7420000, 43730000, "Port");
    const std::string text = LocationHistory::ToText(history.Entries(), 14998);

    const bool ok = Put(fav + "/empty", Selected(BuildFavouritesFile({}))) &&
                    Put(fav + "/two", Selected(BuildFavouritesFile(two))) &&
                    Put(fav + "/full", Selected(BuildFavouritesFile(two, small))) &&
                    Put(fdf + "/two", BuildLegacyFavouritesFile(legacy)) &&
                    Put(fdf + "/short", BuildLegacyFavouritesFile(legacy, shortRecords)) &&
                    Put(lochist + "/three", std::vector<uint8_t>(text.begin(), text.end()));
    return ok ? 0 : 1;
}
