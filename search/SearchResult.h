// The record every destination search hands around, and the interface of the
// providers that fill it: the address search over the map's geocoder, the
// histories of earlier choices and the composite that asks several in turn.
// Results and providers belong to the UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Result types.
inline constexpr int32_t kResultUnknown = 0;
inline constexpr int32_t kResultCountry = 1;
inline constexpr int32_t kResultTown = 2;
inline constexpr int32_t kResultStreet = 3;
inline constexpr int32_t kResultHouseNumber = 4;

// Relocation states: how the result compares with the map data now opened.
inline constexpr int32_t kResultNotCompared = 0;
inline constexpr int32_t kResultValid = 1;
inline constexpr int32_t kResultNotFound = 2;

struct SearchResult {
    int32_t type = kResultUnknown;
    // The next level's reference: a country's index, the offset of the name
    // index of a town's streets or a street's house numbers; 0 for none.
    int32_t id = 0;
    int32_t subId = 0;  // the object's id in the map's "d.geo"; 0 = no object
    int32_t parentId = 0;
    int32_t areaId = -1;  // -1 when unknown
    std::string name;
    std::string context;  // enclosing regions, comma-joined
    std::string municipality;
    std::string key;    // the normalised name, matched against typed text
    int32_t extra = 0;  // a town's kind code
    double x = 0;       // degrees
    double y = 0;
    int32_t state = kResultNotCompared;

    // The same result: type, id, subId and areaId agree.
    bool operator==(const SearchResult& other) const {
        return type == other.type && id == other.id && subId == other.subId &&
               areaId == other.areaId;
    }
};

// Orders results by type, then subId, id and areaId.
struct SearchResultLess {
    bool operator()(const SearchResult& a, const SearchResult& b) const;
};

class SearchProvider {
public:
    virtual ~SearchProvider() = default;
    // Replaces results by the hits of text under context (null: none),
    // stopping at limit (-1: no limit). count receives the number of matches
    // when the provider knows it and is left as it was otherwise; nextChars
    // (may be null) receives the code points that may follow the text.
    virtual void Search(std::vector<SearchResult>& results, const std::string& text,
                        const SearchResult* context, uint16_t& count,
                        std::vector<uint32_t>* nextChars, int limit) = 0;
    // Records the choice of result under parent (may be null).
    virtual void Remember(const SearchResult& result, const SearchResult* parent) = 0;
    virtual int32_t GetMaxId() { return 0; }
};

// Relocates remembered results in the map data now opened and marks their
// state; both answer 1 when the result ends valid, 0 otherwise.
class SearchResultResolver {
public:
    virtual ~SearchResultResolver() = default;
    virtual int ResolveWithParent(SearchResult& result, const SearchResult& parent) = 0;
    virtual int Resolve(SearchResult& result) = 0;
};
