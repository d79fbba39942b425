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

// One decoded record of the geocoder's files; kind 0 when nothing was
// decoded.
struct GeocoderRecord {
    uint32_t id = 0;  // the id asked for (a street's inner offset included)
    std::string name;
    // The label of the name; for a house number the value of its name
    // lookup (0 when the number is stored in the record itself).
    uint32_t nameRef = 0;
    uint16_t areaId = 0;
    int32_t x = 0;  // map units
    int32_t y = 0;
    uint32_t parent = 0;
    int kind = 0;  // 1 town, 2 street, 3 house number
    // A street reached by an inner offset (one per street group); a house
    // number while the current street is such an offset.
    bool innerOffset = false;
    // Towns: the kind code; streets: the name index of the house numbers.
    int32_t levelData = 0;
    // Towns: the second value of the kind byte; streets: 1 when the parent
    // is a street, else 0; 0xFF otherwise.
    uint8_t extra = 0xFF;
    // Towns: the first and second street name index.
    uint32_t streetIndex1 = 0;
    uint32_t streetIndex2 = 0;
};

// The town a cross-reference key of another map designates.
struct GeocoderObjectName {
    std::string name;
    uint8_t flag = 0;      // the town's kind code
    int32_t objectId = 0;  // the town id the key leads to
    int32_t areaId = 0;
};

struct GeocoderName {
    std::string text;
    uint8_t flag = 0;  // kind code
};

class Geocoder {
public:
    virtual ~Geocoder() = default;

    // Finds the geocoder files of the area folders and selects the first
    // area; -401 when there is no area folder.
    virtual int IndexMapFolders() = 0;
    // Closes the files and clears the caches; IndexMapFolders may follow.
    // Returns 0.
    virtual int Reset() = 0;
    // Replaces the set by the ids of the known areas; returns 0.
    virtual int GetAreaIds(std::set<int32_t>& areas) = 0;
    virtual std::string NormalizeText(const std::string& text) = 0;
    // Prefix search at the current level: the object ids of the matching
    // names go to `ids`, their number to `count` and, when nextChars is not
    // null, the characters that may follow the text in a matching name.
    // forceFull lists a whole index node however large; countOnly leaves
    // the ids empty.
    virtual void Search(const std::string& text, std::vector<uint32_t>* nextChars, uint32_t& count,
                        std::vector<uint32_t>& ids, bool groupStreets, bool forceFull,
                        bool countOnly) = 0;
    // A record of kind 0 for an invalid id or without an open area.
    virtual GeocoderRecord ReadObject(uint32_t id) = 0;
    // Level code 1 towns, 2 streets of a town, 3 house numbers of a street:
    // 0, or -408 for a name index 0 at levels 2 and 3.
    virtual int SetLevel(int32_t code, int32_t nameIndex, int32_t parentId) = 0;
    // 0 when the area (16 bits) is current or was switched to; -409 unknown.
    virtual int SelectArea(uint16_t areaId) = 0;
    virtual uint16_t GetCurrentArea() = 0;
    // The town that key designates in the map whose area code is the low 6
    // bits of mapRef; an empty name when there is none.
    virtual GeocoderObjectName OtherMapTownName(int32_t key, int32_t mapRef) = 0;
    // That town and its enclosing units, appended while their kind codes
    // fall: 1, or 0 when the key leads to no town or a record is unreadable.
    virtual int OtherMapTownChain(int32_t key, int32_t mapRef,
                                  std::vector<GeocoderName>& names) = 0;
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
