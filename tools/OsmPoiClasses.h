// The points of interest the map compiler takes from OpenStreetMap tags and
// the POI catalogue entries that name them. Both sides read the one table
// here, so that a POI's subcategory id in the map data is an id the
// catalogue lists: each category c owns the ids 100 x c (its POIs of no
// listed kind) and 100 x c + 1, + 2, ... (one per listed tag value, in
// table order). Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "search/PoiCategories.h"

struct OsmPoiClass {
    const char* key;    // "amenity", "shop", "tourism" or "leisure"
    const char* value;  // the tag value
    int32_t category;   // 1 to 10
    int32_t subcategory;
    const char* name;  // English name of the subcategory
};

// Every listed (key, value) with its ids, categories in ascending order.
const std::vector<OsmPoiClass>& OsmPoiClasses();

// Category and subcategory of an object whose tag values `tag` gives
// (nullptr for an absent key); {0, 0} when the object is no POI. The keys
// decide in the order amenity, shop, tourism, leisure: a shop tagged with a
// cafe counts as the cafe. A value no row lists takes its key's catch-all
// category (amenity 10, shop 2, tourism 4, leisure 8) with the id 100 x c.
std::pair<int32_t, int32_t> OsmPoiClassOf(const std::function<const char*(const char*)>& tag);

// The icon number of a subcategory's own icon (subcategory x 1000 + 1): the
// catalogue names it as the kind's icon and the icon writer draws it, so
// every place that shows a kind's picture finds one. The map asks for
// subcategory x 1000 + brand first and falls back to this number.
inline int32_t PoiIconNumber(int32_t subcategory) { return subcategory * 1000 + 1; }

// The UI text id that names a subcategory id of the table (the category's
// own text for the catch-all ids 100 x c).
int32_t OsmPoiTextId(int32_t subcategory);
// Text id of a category's name (12001 food and drink .. 12010 other).
int32_t OsmPoiCategoryTextId(int32_t category);

// The catalogue of every subcategory the compiler gives, shown on the map:
// per category its catch-all entry first, then its listed kinds.
std::vector<PoiSubcategory> OsmPoiDefinitions();
