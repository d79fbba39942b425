/*
 * Copies place records and composes the display name of addresses. Clone keeps the class of
 * address, POI and favourite records by passing the object under its own type to CloneOf, while
 * the base version reduces it to a plain Location.
 */
#include "base/Location.h"

#include <new>

namespace {

// Clone answers null rather than throwing when memory runs out.
template <class T>
std::unique_ptr<Location> CloneOf(const T& from) {
    return std::unique_ptr<Location>(new (std::nothrow) T(from));
}

}  // namespace

Location Location::CopyConstruct(const Location& other) {
    Location copy(other.kind, other.exact);
    copy.AssignBase(other);
    return copy;
}

void Location::AssignBase(const Location& other) {
    x = other.x;
    y = other.y;
    name = other.name;
    kind = other.kind;
    exact = other.exact;
}

std::unique_ptr<Location> Location::Clone() const {
    // A plain copy also for classes that keep this Clone (GpsLocation).
    Location copy = CopyConstruct(*this);
    return CloneOf(copy);
}

// CloneOf copies the static type of its argument, so a class with fields of its own needs its own
// override.
std::unique_ptr<Location> AddressLocation::Clone() const { return CloneOf(*this); }

void AddressLocation::Assign(const AddressLocation& other) { *this = other; }

void AddressLocation::SetCityName(std::string text) {
    cityName = std::move(text);
    UpdateName();
}

void AddressLocation::SetStreetName(std::string text) {
    streetName = std::move(text);
    UpdateName();
}

// Overwrites any earlier SetExact, so a differing flag must be set after the house number.
void AddressLocation::SetHouseNumber(std::string text) {
    houseNumber = std::move(text);
    exact = !houseNumber.empty();
    UpdateName();
}

void AddressLocation::SetAreaName(std::string text) {
    areaName = std::move(text);
    UpdateName();
}

// Gives "City, Street 5 (Area)" when all parts are set. It stops at the first missing part:
// without a street, neither house number nor area appears.
void AddressLocation::UpdateName() {
    name = cityName;
    if (streetName.empty()) return;
    name += ", " + streetName;
    if (houseNumber.empty()) return;
    name += " " + houseNumber;
    if (!areaName.empty() && areaName != cityName) name += " (" + areaName + ")";
}

std::unique_ptr<Location> PoiLocation::Clone() const { return CloneOf(*this); }

void PoiLocation::Assign(const PoiLocation& other) { *this = other; }

std::unique_ptr<Location> FavouriteLocation::Clone() const { return CloneOf(*this); }
