// The name search of the user's own POIs, as the POI search asks it: the
// user POI layer implements it above this folder. Called under the layer's
// lock.
#pragma once

#include <cstdint>
#include <vector>

class UserPoiFinder {
public:
    virtual ~UserPoiFinder() = default;
    // The live POIs of the category (and subcategory unless 0) whose name
    // starts with the prefix (ASCII letters in any case; empty or null: any),
    // nearest (longitude, latitude) in degrees first. `ids` is resized to
    // maxCount (at least 1) and its first entries filled; the number filled,
    // or a negative code when the POIs cannot be searched.
    virtual int SearchNear(double longitude, double latitude, int32_t category, int32_t subcategory,
                           const char* prefix, std::vector<int64_t>& ids, int32_t maxCount) = 0;
};
