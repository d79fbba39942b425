// trovika_geocode ROOT SET towns TEXT
// trovika_geocode ROOT SET streets TOWN TEXT
// trovika_geocode ROOT SET numbers TOWN STREET TEXT
// Opens the map set in the device folder SET of the host folder ROOT as the
// program does (its area folders, label files and geocoder files) and lists,
// one per line as "id<TAB>name<TAB>x<TAB>y", the towns of every area, the
// streets of the towns named TOWN, or the numbers of their streets named
// STREET, whose words begin with TEXT.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "mapdata/LabelDatabase.h"
#include "mapdata/MapFolderSet.h"
#include "platform/files.h"
#include "search/FileGeocoder.h"

namespace {

std::vector<uint32_t> Find(FileGeocoder& g, const std::string& text) {
    uint32_t count = 0;
    std::vector<uint32_t> ids;
    g.Search(g.NormalizeText(text), nullptr, count, ids, false, true, false);
    return ids;
}

void Print(FileGeocoder& g, uint32_t id) {
    const GeocoderRecord r = g.GetRecord(static_cast<int32_t>(id));
    std::printf("%u\t%s\t%d\t%d\n", id, r.name.c_str(), r.x, r.y);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 3 ? argv[3] : "";
    const int wanted = what == "towns" ? 5 : what == "streets" ? 6 : what == "numbers" ? 7 : 0;
    if (wanted == 0 || argc != wanted) {
        std::fprintf(stderr,
                     "usage: %s ROOT SET towns TEXT | streets TOWN TEXT | "
                     "numbers TOWN STREET TEXT\n",
                     argv[0]);
        return 2;
    }
    platform::SetDeviceRoot(argv[1]);
    MapFolderSet folders;
    if (folders.Scan(argv[2]) <= 0) {
        std::fprintf(stderr, "%s: no map folder in %s\n", argv[0], argv[2]);
        return 1;
    }
    LabelDatabase labels(argv[2], folders.Folders());
    labels.Load();
    FileGeocoder g(folders, &labels);
    if (const int code = g.IndexMapFolders(); code != 0) {
        std::fprintf(stderr, "%s: geocoder files not opened (%d)\n", argv[0], code);
        return 1;
    }
    std::set<int32_t> areas;
    g.ListAreas(areas);
    for (int32_t area : areas) {
        if (g.SelectArea(static_cast<uint16_t>(area)) != 0) continue;
        g.SetLevel(1, 0, 0);
        if (what == "towns") {
            for (uint32_t id : Find(g, argv[4])) Print(g, id);
            continue;
        }
        for (uint32_t townId : Find(g, argv[4])) {
            g.SetLevel(1, 0, 0);
            const GeocoderRecord town = g.GetRecord(static_cast<int32_t>(townId));
            if (town.name != argv[4] || g.SetLevel(2, town.altStreetIndex, town.id) != 0) continue;
            if (what == "streets") {
                for (uint32_t id : Find(g, argv[5])) Print(g, id);
                continue;
            }
            for (uint32_t streetId : Find(g, argv[5])) {
                g.SetLevel(2, town.altStreetIndex, town.id);
                const GeocoderRecord street = g.GetRecord(static_cast<int32_t>(streetId));
                if (street.name != argv[5] || g.SetLevel(3, street.levelOrIndex, street.id) != 0) {
                    continue;
                }
                for (uint32_t id : Find(g, argv[6])) Print(g, id);
            }
        }
    }
    return 0;
}
