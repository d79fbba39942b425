// The place record that destinations, route points, favourites, histories and
// the remote control pass around: a position in millionths of a degree, a
// display name, a kind and an exact flag. The address, POI and favourite
// kinds carry what that kind of place needs besides; a map point is a plain
// Location of kind 4. Whoever keeps a Location keeps its own Clone, so a
// Location never has two owners. A plain value: no thread of its own, no
// locking; used on the UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Kinds of place. The location history and route files number places by
// codes of their own; never mix them with these.
enum LocationKind : int32_t {
    kLocationGps = 0,        // the current GPS position
    kLocationAddress = 1,    // AddressLocation
    kLocationPoi = 2,        // PoiLocation
    kLocationFavourite = 3,  // FavouriteLocation
    kLocationMapPoint = 4,   // picked on the map, typed as coordinates, or empty
};

class Location {
public:
    // Position 0, empty name.
    Location(int32_t kind, bool exact) : kind(kind), exact(exact) {}
    Location(const Location&) = default;
    Location& operator=(const Location&) = default;
    virtual ~Location() = default;

    // A plain Location of kind 4 (map point, typed position, the empty
    // placeholder).
    static Location MakePoint(bool exact) { return Location(kLocationMapPoint, exact); }
    // A plain Location with other's position, name, kind and flag, whatever
    // class other is.
    static Location CopyConstruct(const Location& other);
    // Copies position, name, kind and flag into this object; its class and
    // its own fields stay.
    void AssignBase(const Location& other);

    virtual bool GetExact() const { return exact; }
    virtual void SetExact(bool value) { exact = value; }
    // At (0, 0).
    virtual bool IsEmpty() const { return x == 0 && y == 0; }
    // A new copy of the same class with every field; null when no memory can
    // be had.
    virtual std::unique_ptr<Location> Clone() const;

    int32_t x = 0;  // longitude, millionths of a degree
    int32_t y = 0;  // latitude, millionths of a degree
    std::string name;
    int32_t kind;
    // True: the position is the target itself; false: it is only to be
    // approached (an address without house number).
    bool exact;
};

// The current GPS position: never empty, even at (0, 0). Its Clone is a plain
// Location of kind 0, which tests its position like any other.
class GpsLocation : public Location {
public:
    GpsLocation() : Location(kLocationGps, true) {}
    bool IsEmpty() const override { return false; }
};

// An address: the search's choices (area, city, street, house number) with
// the ids and positions that let the address dialog rebuild them. The name is
// rebuilt from the texts by every setter of city, street, house number and
// area.
class AddressLocation : public Location {
public:
    AddressLocation() : Location(kLocationAddress, true) {}
    AddressLocation(const AddressLocation&) = default;
    AddressLocation& operator=(const AddressLocation&) = default;

    std::unique_ptr<Location> Clone() const override;
    // AssignBase plus the texts and numbers of other.
    void Assign(const AddressLocation& other);

    void SetCityName(std::string text);
    void SetStreetName(std::string text);
    // Also sets exact: true for a house number, false for none.
    void SetHouseNumber(std::string text);
    void SetAreaName(std::string text);
    // name := city[, street[ house[ (area)]]]; the area only when it differs
    // from the city.
    void UpdateName();

    const std::string& GetCityName() const { return cityName; }
    const std::string& GetStreetName() const { return streetName; }
    const std::string& GetHouseNumber() const { return houseNumber; }
    const std::string& GetAreaName() const { return areaName; }
    const std::string& GetRegionText() const { return regionText; }

    std::string countryName;
    std::string cityName;      // set through SetCityName
    std::string streetName;    // set through SetStreetName
    std::string regionText;    // the city result's region line
    std::string houseNumber;   // set through SetHouseNumber
    std::string areaName;      // municipality of the house number; SetAreaName
    int32_t countryIndex = 0;  // -1: none chosen
    int32_t cityId = 0;
    int32_t citySubId = 0;  // > 0: a city is chosen
    int32_t streetId = 0;
    int32_t streetSubId = 0;           // > 0: a street is chosen
    int32_t houseSubId = 0;            // != 0: the house number was found
    int32_t cityX = 0, cityY = 0;      // both 0: not set
    int32_t streetX = 0, streetY = 0;  // both 0: not set
    int32_t cityExtra = 0;
};

// A POI: its short name is the name; the texts come from its details.
class PoiLocation : public Location {
public:
    PoiLocation() : Location(kLocationPoi, true) {}
    PoiLocation(const PoiLocation&) = default;
    PoiLocation& operator=(const PoiLocation&) = default;

    std::unique_ptr<Location> Clone() const override;
    // AssignBase plus the texts and numbers of other.
    void Assign(const PoiLocation& other);

    std::string city, street, houseNumber, postCode, phone, www;
    int32_t category = 0;
    int32_t subcategory = 0;
    int32_t brand = 0;
};

// A favourite: the favourites list keeps one per stored favourite.
class FavouriteLocation : public Location {
public:
    FavouriteLocation() : Location(kLocationFavourite, true) {}
    FavouriteLocation(const FavouriteLocation&) = default;
    FavouriteLocation& operator=(const FavouriteLocation&) = default;

    std::unique_ptr<Location> Clone() const override;

    int32_t icon = 1;
    std::string description;
};
