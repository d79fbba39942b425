/*
 * Walks down the geocoder from town to street to house number in each area it can select, and
 * hands the records found for the last name to a callback. The selected area and level are state
 * inside the geocoder, so each search and read relies on the calls made just before it.
 */
#include "tools/GeocoderWalk.h"

#include <cstdint>
#include <set>

#include "search/FileGeocoder.h"

namespace {

std::vector<uint32_t> Find(FileGeocoder& g, const std::string& text) {
    uint32_t count = 0;
    std::vector<uint32_t> ids;
    g.Search(g.NormalizeText(text), nullptr, count, ids, false, true, false);
    return ids;
}

}  // namespace

void WalkAddresses(FileGeocoder& g, const std::vector<std::string>& names,
                   const std::function<void(const GeocoderRecord&)>& found) {
    if (names.empty() || names.size() > 3) return;
    std::set<int32_t> areas;
    g.GetAreaIds(areas);
    for (int32_t area : areas) {
        if (g.SelectArea(static_cast<uint16_t>(area)) != 0) continue;
        g.SetLevel(1, 0, 0);
        if (names.size() == 1) {
            for (uint32_t id : Find(g, names[0])) found(g.ReadObject(id));
            continue;
        }
        for (uint32_t townId : Find(g, names[0])) {
            // The town before may have left a deeper level selected, so level 1 is set again
            // before this id is read.
            g.SetLevel(1, 0, 0);
            const GeocoderRecord town = g.ReadObject(townId);
            // Names above the last must match exactly; hits for the last name are passed on
            // unchecked.
            if (town.name != names[0] || g.SetLevel(2, town.streetIndex1, town.id) != 0) continue;
            if (names.size() == 2) {
                for (uint32_t id : Find(g, names[1])) found(g.ReadObject(id));
                continue;
            }
            for (uint32_t streetId : Find(g, names[1])) {
                g.SetLevel(2, town.streetIndex1, town.id);
                const GeocoderRecord street = g.ReadObject(streetId);
                if (street.name != names[1] || g.SetLevel(3, street.levelData, street.id) != 0) {
                    continue;
                }
                for (uint32_t id : Find(g, names[2])) found(g.ReadObject(id));
            }
        }
    }
}
