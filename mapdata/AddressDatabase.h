// The address database of an opened map set: towns, streets, house numbers
// and the names of map objects, for the address entry and destination
// dialogs, the settings dialogs and the positioning code.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "mapdata/Geocoder.h"

// What ResolveAddress reads of the address being resolved. Ids of 0 are
// unknown; a level filter of 0 accepts towns of every level.
struct AddressQuery {
    int32_t areaId = 0;
    std::string townName;
    std::string streetName;
    std::string houseNumber;
    int32_t townId = 0;
    int32_t streetId = 0;
    int32_t houseId = 0;
    int32_t levelFilter = 0;
};

// Results of ResolveAddress.
enum AddressResolution : int32_t {
    kAddressFound = 0,
    kAddressNoTown = 1,
    kAddressNoStreet = 2,
    kAddressNoHouseNumber = 3,
    kAddressUnavailable = 4,  // no geocoder, or the query's area cannot be selected
};

class AddressDatabase {
public:
    virtual ~AddressDatabase() = default;
    // Opens the geocoder's files again after the area folders changed.
    virtual void Reload() {}
    // Release and take up the files around a storage card removal.
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    // Prefix search at the current level; true when ids is not empty after it.
    // a, b and c are passed to the geocoder as they are.
    virtual bool Search(const std::string& text, int32_t a, int32_t b, std::vector<int32_t>& ids,
                        int32_t c, bool normalize) = 0;
    // The search of the address search providers: the text as it is (not
    // normalised again), streets grouped, the number of matches in count and,
    // when nextChars is not null, the characters that may follow the text.
    // With countOnly the ids stay empty. Without a geocoder: nothing, count 0.
    virtual void SearchCounted(const std::string& /*text*/, std::vector<uint32_t>* nextChars,
                               uint32_t& count, std::vector<int32_t>& ids, bool /*countOnly*/) {
        ids.clear();
        count = 0;
        if (nextChars) nextChars->clear();
    }
    virtual void GetObject(GeoObject& out, int32_t id) = 0;
    // Restricts later searches: level 1 towns, 2 streets of a town, 3 house
    // numbers of a street. `value` of a town level is kept for the searches.
    virtual int SetFilter(int32_t level, int32_t childIndex, int32_t parentId, bool value) = 0;
    virtual bool SelectArea(int32_t areaId) = 0;
    virtual int32_t GetCurrentArea() = 0;
    // An AddressResolution; one result per town (street, house) that matches.
    virtual int32_t ResolveAddress(const AddressQuery& query,
                                   std::vector<AddressResult>& results) = 0;
    // The name of a named map object (a road's town or area, for instance):
    // the name key is the low word of the object's id, the area its high
    // word; the flag is the object's kind code.
    virtual void GetName(std::string& text, int32_t nameKey, int32_t area, uint8_t& flag) = 0;
    virtual int32_t ListNames(int32_t nameKey, int32_t area, std::vector<GeocoderName>& names) = 0;
    // The house numbers of the street named by the key; false when the
    // street cannot be found.
    virtual bool ListHouseNumbers(int32_t nameKey, int32_t area, const std::string& streetName,
                                  std::vector<GeoObject>& numbers) = 0;

    // The area ids the map set's geocoder knows.
    std::set<int32_t> areas;
};
