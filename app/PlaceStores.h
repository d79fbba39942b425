// The place pools ("hpool.txt", "phpool.txt"), the location history
// ("lochist.txt") and the place search built over them belong to the search
// subsystem. The application reads and writes their files, and rebuilds the
// searches when a map set opens, through these interfaces.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One of the two place pools: the history pool of the address search or the
// personal history.
class PlacePoolStore {
public:
    virtual ~PlacePoolStore() = default;
    // Replaces the pool by a new, empty one.
    virtual void Reset() = 0;
    // Reads the pool's text form into a new pool and takes it over. The
    // reader's problems go to `errors`; false when it set its error flag.
    virtual bool FromText(std::string_view text, std::vector<std::string>& errors) = 0;
    // The pool's text form, at most 14998 bytes.
    virtual std::string ToText() = 0;
};

// One entry read from a location-history text.
class ParsedLocation {
public:
    virtual ~ParsedLocation() = default;
    // 0 marks an empty entry.
    virtual int Kind() const = 0;
};

class LocationHistoryStore {
public:
    virtual ~LocationHistoryStore() = default;
    virtual void Clear() = 0;
    // The entries of a "lochist.txt" text in file order. False when the text
    // is not a location history at all (it lacks the form's signature).
    virtual bool ParseText(std::string_view text,
                           std::vector<std::unique_ptr<ParsedLocation>>& entries) = 0;
    // Puts the entry in front, or moves the same entry there.
    virtual void Add(const ParsedLocation& entry) = 0;
    // The text form of every entry, newest first, cut by whole entries to
    // `limit` characters.
    virtual std::string ToText(int limit) = 0;
};

// The searches over the pools and the opened map data, and the POI warner's
// display choice, which are rebuilt whenever a map set has been opened.
class PlaceSearchServices {
public:
    virtual ~PlaceSearchServices() = default;
    // A new process-wide search-result resolver over the opened map data.
    virtual void ReplaceResultResolver() = 0;
    // Deletes the place search controller, the personal search controller
    // and the map search.
    virtual void DeleteSearchControllers() = 0;
    // The map-data provider over the opened map data, or none (false).
    virtual void SetMapDataProvider(bool overMapData) = 0;
    // The place search controller over the history pool and the map-data
    // provider, with the country (CountryIdx) as its context.
    virtual void CreatePlaceSearchController(int countryIndex) = 0;
    // The personal search controller over the personal history.
    virtual void CreatePersonalSearchController() = 0;
    // The map search (26 letters) over the map-data provider.
    virtual void CreateMapSearch() = 0;
    // Applies PoiShowType to the POI warner.
    virtual void ApplyPoiShowType() = 0;
};
