// Relocation of remembered addresses in the map data now opened. The object
// ids of the geocoder files are byte offsets that change from one map
// edition to the next, while names and coordinates survive: a remembered
// address is looked up again by its names and, among the hits, the one
// nearest to its remembered coordinates is taken. Distances are |dx| + |dy|
// in degrees. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "mapdata/AddressDatabase.h"
#include "search/SearchResult.h"

// The compact key of a chosen address that destinations and histories keep.
// Positions in degrees; a position of 0, 0 is unknown.
struct AddressPoint {
    int32_t areaId = 0;
    std::string townName;
    std::string streetName;
    std::string houseNumber;
    int32_t townId = 0;
    int32_t streetId = 0;
    int32_t houseId = 0;
    int32_t townNextIndex = 0;
    int32_t streetNextIndex = 0;
    double x = 0;
    double y = 0;
    double townX = 0;
    double townY = 0;
    double streetX = 0;
    double streetY = 0;
    int32_t townKindCode = 0;
};

// Fills point from the address: its position is the house number's when
// there is one, else the street's, else the town's.
void ToAddressPoint(const AddressResult& address, AddressPoint& point);

// Looks the names of point up in db and refills point from the nearest hit:
// one within exactDistance of the point is taken at once, others only within
// tolerance; a hit whose town kind code or town and street positions (where
// point knows them) do not agree is never taken. 1 when point was refilled,
// 0 otherwise (point then unchanged).
int FindNearestAddress(AddressDatabase& db, AddressPoint& point, double tolerance,
                       double exactDistance);

// The resolver over one opened map set's address database (not owned).
// Countries are valid at once; towns and streets are looked up by name
// (a street under its parent town's name) and, when found, take the new
// ids and position (state 1), else state 2.
class AddressResultResolver : public SearchResultResolver {
public:
    static constexpr double kTolerance = 1.0;
    static constexpr double kTownExactDistance = 0.00004;
    static constexpr double kStreetExactDistance = 0.00001;

    explicit AddressResultResolver(AddressDatabase& db) : db_(db) {}

    int ResolveWithParent(SearchResult& result, const SearchResult& parent) override;
    // Towns only: a street needs its parent and is left as it is.
    int Resolve(SearchResult& result) override;

private:
    void Relocate(SearchResult& result, const SearchResult& parent);

    AddressDatabase& db_;
};
