// The address geocoder as the map data engine uses it: towns, streets and
// house numbers of a map set's area folders, found by prefix search one level
// at a time, and the names of named map objects. The geocoder itself belongs
// to the search code; the map data engine sees it only through this
// interface, and a map set gets its geocoder from the factory registered here
// (none while no factory is registered: the address database then answers
// "nothing" to every question).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class LabelDatabase;
class MapFolderSet;

// One geocoder object, as the address dialogs see it.
struct GeoObject {
    int32_t id = 0;
    int32_t refA = 0;
    int32_t parentId = 0;
    int32_t refB = 0;
    int32_t type = 0;  // 2 town, 3 street, 4 house number, 0 anything else
    double longitude = 0;
    double latitude = 0;
    std::string name;
    std::string context;     // names of enclosing units, joined by ","
    std::string searchName;  // the name as the geocoder searches it
    std::string region;
    int32_t childIndex = 0;  // a town's street index, a street's house-number index
    uint8_t level = 0;
    uint8_t townMark = 0;
    uint8_t streetMark = 0;
};

// A written address resolved into geocoder objects; parts not resolved are
// empty objects.
struct AddressResult {
    GeoObject town;
    GeoObject street;
    GeoObject houseNumber;
};

// One record of the geocoder's files.
struct GeocoderRecord {
    int32_t id = 0;
    std::string name;
    int32_t refA = 0;
    int32_t refB = 0;
    int32_t x = 0;  // map units
    int32_t y = 0;
    int32_t parentId = 0;
    int32_t kind = 0;  // 1 town, 2 street, 3 house number
    bool hasParents = false;
    // Towns: the administrative level; streets: the house-number index.
    int32_t levelOrIndex = 0;
    uint32_t marker = 0;
    int32_t altStreetIndex = 0;
    int32_t streetIndex = 0;
};

// The name of a named map object.
struct GeocoderObjectName {
    std::string name;
    uint8_t flag = 0;
    int32_t objectId = 0;  // for a street: the id of its town
    int32_t areaId = 0;
};

struct GeocoderName {
    std::string text;
    uint8_t flag = 0;
};

class Geocoder {
public:
    virtual ~Geocoder() = default;

    // Finds the geocoder files of the area folders and selects the first
    // area; -401 when there is no area folder.
    virtual int IndexMapFolders() = 0;
    // Closes the files and clears the caches; IndexMapFolders may follow.
    virtual void Close() = 0;
    virtual void ListAreas(std::set<int32_t>& areas) = 0;
    virtual std::string NormalizeText(const std::string& text) = 0;
    // Prefix search at the current level; the record ids go to `ids`.
    virtual void Search(const std::string& text, int32_t a, int32_t b, std::vector<int32_t>& ids,
                        bool townFilterValue, int32_t reserved, int32_t c) = 0;
    // The same search with the number of matches and, when nextChars is not
    // null, the characters that may follow the text in a matching name. This
    // default counts the ids and names no characters.
    virtual void SearchCounted(const std::string& text, std::vector<uint32_t>* nextChars,
                               uint32_t& count, std::vector<int32_t>& ids, bool groupStreets,
                               bool countOnly) {
        if (nextChars) nextChars->clear();
        Search(text, 0, 0, ids, groupStreets, 0, countOnly ? 1 : 0);
        count = static_cast<uint32_t>(ids.size());
    }
    // An empty record for an invalid id or without an open area.
    virtual GeocoderRecord GetRecord(int32_t id) = 0;
    // Level code 1 towns, 2 streets of a town, 3 house numbers of a street:
    // 0, or -408 for a child index 0 at levels 2 and 3.
    virtual int SetLevel(int32_t code, int32_t childIndex, int32_t parentId) = 0;
    // 0 when the area (16 bits) is current or was switched to; -409 unknown.
    virtual int SelectArea(uint16_t areaId) = 0;
    virtual uint16_t GetCurrentArea() = 0;
    virtual GeocoderObjectName GetObjectName(int32_t nameKey, int32_t area) = 0;
    virtual int ListNames(int32_t nameKey, int32_t area, std::vector<GeocoderName>& names) = 0;
};

// A geocoder is made for the area folders and the label database of a map
// set (the label database may be null).
using GeocoderFactory =
    std::function<std::unique_ptr<Geocoder>(const MapFolderSet&, LabelDatabase*)>;

// Replaces the process-wide factory (an empty one: no geocoder is made) and
// returns the previous one.
GeocoderFactory SetGeocoderFactory(GeocoderFactory factory);
// A new geocoder from the registered factory; null without one.
std::unique_ptr<Geocoder> CreateGeocoder(const MapFolderSet& folderSet, LabelDatabase* labels);
