/*
 * Brings remembered towns and streets up to date with the opened map data. Relocate turns a search
 * result into an AddressPoint, FindNearestAddress looks its names up and overwrites that point
 * with the best hit, and the new ids and position are copied back into the result. The point is
 * thus both question and answer, and its remembered values are lost once a hit is taken.
 */
#include "search/AddressRelocation.h"

#include <cmath>
#include <vector>

namespace {

double Distance(double x1, double y1, double x2, double y2) {
    return std::fabs(x1 - x2) + std::fabs(y1 - y2);
}

// An id of 0 marks a part the address does not have, so the most detailed part present supplies
// the position.
const GeoObject& PointPart(const AddressResult& address) {
    if (address.houseNumber.id != 0) return address.houseNumber;
    if (address.street.id != 0) return address.street;
    return address.town;
}

}  // namespace

void ToAddressPoint(const AddressResult& address, AddressPoint& point) {
    const GeoObject& at = PointPart(address);
    point.x = at.longitude;
    point.y = at.latitude;
    point.houseNumber = address.houseNumber.name;
    point.streetName = address.street.name;
    point.townName = address.town.name;
    point.townId = address.town.id;
    point.streetId = address.street.id;
    point.houseId = address.houseNumber.id;
    point.townNextIndex = address.town.childIndex;
    point.streetNextIndex = address.street.childIndex;
    point.areaId = address.town.refB;
    point.townX = address.town.longitude;
    point.townY = address.town.latitude;
    point.streetX = address.street.longitude;
    point.streetY = address.street.latitude;
    point.townKindCode = address.town.level;
}

// Candidates pass the town kind, town position and street position checks before their own
// distance counts. The first one within exactDistance ends the search, even if a later one would
// be nearer.
int FindNearestAddress(AddressDatabase& db, AddressPoint& point, double tolerance,
                       double exactDistance) {
    AddressQuery query;
    query.areaId = point.areaId;
    query.townName = point.townName;
    query.streetName = point.streetName;
    query.houseNumber = point.houseNumber;
    std::vector<AddressResult> candidates;
    if (db.ResolveAddress(query, candidates) != kAddressFound) return 0;

    // The remembered positions are compared against, so they are read
    // before point is refilled.
    const AddressPoint remembered = point;
    // Starts far above the tolerance that Relocate passes, so the first acceptable hit refills
    // point. With distances 0.5, 0.2 and 0.3 and tolerance 1.0, point is filled at 0.5, refilled
    // at 0.2 and left alone at 0.3; on a tie the earlier hit stays.
    double best = 100000000.0;
    bool found = false;
    for (const AddressResult& c : candidates) {
        if (remembered.townKindCode != 0 && remembered.townKindCode != c.town.level) continue;
        // Either coordinate being non-zero makes the position known; only 0, 0 skips the check.
        if ((remembered.townX != 0 || remembered.townY != 0) &&
            Distance(c.town.longitude, c.town.latitude, remembered.townX, remembered.townY) >
                tolerance) {
            continue;
        }
        if ((remembered.streetX != 0 || remembered.streetY != 0) &&
            Distance(c.street.longitude, c.street.latitude, remembered.streetX,
                     remembered.streetY) > tolerance) {
            continue;
        }
        const GeoObject& at = PointPart(c);
        const double d = Distance(at.longitude, at.latitude, remembered.x, remembered.y);
        if (d <= exactDistance) {
            ToAddressPoint(c, point);
            return 1;
        }
        if (d > tolerance) continue;
        found = true;
        if (d < best) {
            best = d;
            ToAddressPoint(c, point);
        }
    }
    return found ? 1 : 0;
}

int AddressResultResolver::ResolveWithParent(SearchResult& result, const SearchResult& parent) {
    if (result.type == kResultCountry) {
        result.state = kResultValid;
        return 1;
    }
    Relocate(result, parent);
    return result.state == kResultValid ? 1 : 0;
}

int AddressResultResolver::Resolve(SearchResult& result) {
    if (result.type == kResultCountry) {
        result.state = kResultValid;
        return 1;
    }
    if (result.type == kResultTown) {
        SearchResult country;
        country.type = kResultCountry;
        country.areaId = result.areaId;
        Relocate(result, country);
    }
    return result.state == kResultValid ? 1 : 0;
}

// For a street only the parent's name is used: town position and kind code stay 0, which switches
// those checks off in FindNearestAddress. For a town the parent is not read.
void AddressResultResolver::Relocate(SearchResult& result, const SearchResult& parent) {
    AddressPoint point;
    point.areaId = result.areaId;
    double exact = 0;
    if (result.type == kResultTown) {
        point.townName = result.name;
        point.townX = result.x;
        point.townY = result.y;
        point.townKindCode = result.extra;
        exact = kTownExactDistance;
    } else if (result.type == kResultStreet) {
        point.townName = parent.name;
        point.streetName = result.name;
        exact = kStreetExactDistance;
    }
    point.x = result.x;
    point.y = result.y;
    // On failure only the state changes; the result keeps its old ids and position.
    if (FindNearestAddress(db_, point, kTolerance, exact) != 1) {
        result.state = kResultNotFound;
        return;
    }
    result.state = kResultValid;
    if (result.type == kResultTown) {
        result.subId = point.townId;
        result.id = point.townNextIndex;
    } else if (result.type == kResultStreet) {
        result.subId = point.streetId;
        result.parentId = point.townId;
        result.id = point.streetNextIndex;
    }
    // The position now comes from the opened map, so a later lookup measures from there.
    result.x = point.x;
    result.y = point.y;
}
