// Seeds of the places fuzz targets, made with the project's writers.
#pragma once

#include <string>
#include <vector>

#include "search/LocationHistory.h"
#include "tools/FavouritesFileWriter.h"
#include "tools/fuzz/FuzzTarget.h"

// Builds ready-made inputs for three fuzz targets by running the project's own writers over a few
// sample places. MakePlaceSeeds fills the three lists in one pass, and each string in them is one
// complete input. Only the favourites entries carry a leading byte ahead of the file's bytes.
struct PlaceSeeds {
    std::vector<std::string> favourites;  // behind the target's selector byte
    std::vector<std::string> legacy;
    std::vector<std::string> history;
};

inline PlaceSeeds MakePlaceSeeds() {
    // The second record covers the edge cases: a negative and a zero number, a two-byte UTF-8
    // letter (C3 A9) and an empty last text.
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

    // The favourites target takes a selector byte first (0: the header sum is
    // made right).
    const auto selected = [](const std::vector<uint8_t>& bytes) {
        // The count constructor is needed here: a plain "\0" literal would convert to an empty
        // string and the selector byte would be lost.
        return std::string(1, '\0') + FuzzBytes(bytes);
    };
    PlaceSeeds seeds;
    seeds.favourites = {selected(BuildFavouritesFile({})), selected(BuildFavouritesFile(two)),
                        selected(BuildFavouritesFile(two, small))};
    seeds.legacy = {FuzzBytes(BuildLegacyFavouritesFile(legacy)),
                    FuzzBytes(BuildLegacyFavouritesFile(legacy, shortRecords))};
    // One text holds all three entries, so a single seed covers an address, a POI and a bare
    // point.
    seeds.history = {text};
    return seeds;
}
