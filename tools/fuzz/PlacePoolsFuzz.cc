// Fuzz target of the place-pool and location-history files ("hpool.txt",
// "phpool.txt", "lochist.txt") as the program loads and saves them at start
// and shutdown. Whatever the bytes: no crash, a file that was not taken in is
// left byte for byte as it was, and a file that was taken in and saved reads
// back as the same pool or history.
//
// The first input byte chooses the file (low two bits) and whether the
// opened map set has map data (bit 2); the rest is the file.
// fuzz-max-len: 16384
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/LocationHistoryAdapter.h"
#include "app/PlacePools.h"
#include "app/PlaceSearch.h"
#include "search/LocationHistory.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/PlaceSeeds.h"

namespace {

std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Stores {
    HistoryPlaceStore<HistoryPool> history;
    HistoryPlaceStore<History> personal;
    LocationHistory locations;
    LocationHistoryAdapter adapter{locations};
    PlacePools pools{"\\Trovika", history, personal, adapter};

    void Load(int which, bool hasMapData) {
        if (which == 0) pools.LoadHistoryPool();
        if (which == 1) pools.LoadPersonalPool();
        if (which == 2) pools.LoadLocationHistory(hasMapData);
    }
    PlacePools::FileState State(int which) const {
        if (which == 0) return pools.HistoryPoolState();
        if (which == 1) return pools.PersonalPoolState();
        return pools.LocationHistoryState();
    }
    std::string Text(int which) {
        if (which == 0) return history.ToText();
        if (which == 1) return personal.ToText();
        return adapter.ToText(PlacePools::kMaxFileSize);
    }
    void Save(int which) {
        if (which == 2) {
            pools.SaveLocationHistory();
        } else {
            pools.SavePlacePools();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int which = data[0] & 3;
    if (which == 3) return 0;
    const bool hasMapData = (data[0] & 4) != 0;
    const char* names[] = {PlacePools::kHistoryPoolFile, PlacePools::kPersonalPoolFile,
                           PlacePools::kLocationHistoryFile};
    WriteFuzzFile(names[which], data + 1, size - 1, "Trovika");
    const std::string host = FuzzDeviceRoot() + "/Trovika/" + names[which];
    const std::string before = ReadHostFile(host);

    Stores first;
    first.Load(which, hasMapData);
    const std::string loaded = first.Text(which);
    first.Save(which);
    if (first.State(which) != PlacePools::FileState::kWritable) {
        if (ReadHostFile(host) != before) std::abort();
        return 0;
    }
    Stores second;
    second.Load(which, true);
    if (second.State(which) != PlacePools::FileState::kWritable) std::abort();
    if (second.Text(which) != loaded) std::abort();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    const PlaceSeeds places = MakePlaceSeeds();
    std::vector<std::string> seeds = {std::string(1, '\0') + "Nice\r\nRue A\r\n",
                                      std::string(1, '\1'), std::string(1, '\1') + "x"};
    SearchResult town;
    town.type = kResultTown;
    town.name = town.key = "MONACO";
    town.subId = 5000;
    SearchResult street = town;
    street.type = kResultStreet;
    street.name = street.key = "RUE GRIMALDI";
    HistoryPool pool;
    pool.Remember(town, nullptr);
    pool.Remember(street, &town);
    History personal;
    personal.Add(street);
    seeds.push_back(std::string(1, '\0') + pool.ToText());
    seeds.push_back(std::string(1, '\1') + personal.ToText());
    for (const std::string& text : places.history) {
        seeds.push_back(std::string(1, '\2') + text);
        seeds.push_back(std::string(1, '\6') + text);
    }
    return seeds;
}
