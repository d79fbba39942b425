#include "tools/OsmPoiClasses.h"

#include <cstring>
#include <utility>

namespace {

constexpr int32_t kCategoryCount = 10;
constexpr int32_t kFirstCategoryText = 12001;
// Subcategory s of the table is named by text 20000 + s.
constexpr int32_t kSubcategoryTextBase = 20000;

struct Row {
    const char* key;
    int32_t category;
    std::vector<const char*> values;
    std::vector<const char*> names;
};

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"amenity",
         1,
         {"restaurant", "cafe", "fast_food", "bar", "pub", "ice_cream", "food_court"},
         {"Restaurant", "Cafe", "Fast food", "Bar", "Pub", "Ice cream", "Food court"}},
        {"shop",
         2,
         {"supermarket", "convenience", "bakery", "clothes", "jewelry", "hairdresser"},
         {"Supermarket", "Convenience store", "Bakery", "Clothes", "Jeweller", "Hairdresser"}},
        {"tourism",
         3,
         {"hotel", "hostel", "guest_house", "apartment", "motel", "camp_site"},
         {"Hotel", "Hostel", "Guest house", "Holiday apartment", "Motel", "Camp site"}},
        {"tourism",
         4,
         {"museum", "attraction", "viewpoint", "artwork", "gallery", "information"},
         {"Museum", "Attraction", "Viewpoint", "Artwork", "Gallery", "Tourist information"}},
        {"amenity",
         5,
         {"parking", "fuel", "bus_station", "taxi", "car_rental", "bicycle_rental",
          "ferry_terminal", "charging_station", "parking_entrance", "motorcycle_parking",
          "bicycle_parking"},
         {"Parking", "Fuel", "Bus station", "Taxi", "Car rental", "Bicycle rental",
          "Ferry terminal", "Charging station", "Parking entrance", "Motorcycle parking",
          "Bicycle parking"}},
        {"amenity",
         6,
         {"pharmacy", "hospital", "clinic", "doctors", "dentist", "veterinary"},
         {"Pharmacy", "Hospital", "Clinic", "Doctor", "Dentist", "Veterinary"}},
        {"amenity",
         7,
         {"bank", "atm", "bureau_de_change"},
         {"Bank", "Cash machine", "Bureau de change"}},
        {"leisure",
         8,
         {"park", "garden", "pitch", "sports_centre", "playground", "marina"},
         {"Park", "Garden", "Pitch", "Sports centre", "Playground", "Marina"}},
        {"amenity",
         9,
         {"police", "post_office", "townhall", "school", "university", "library", "courthouse",
          "fire_station", "embassy", "place_of_worship", "theatre", "cinema", "casino"},
         {"Police", "Post office", "Town hall", "School", "University", "Library", "Court",
          "Fire station", "Embassy", "Place of worship", "Theatre", "Cinema", "Casino"}},
        {"amenity",
         10,
         {"toilets", "drinking_water", "bench"},
         {"Toilets", "Drinking water", "Bench"}},
    };
    return rows;
}

int32_t CatchAll(const char* key) {
    if (std::strcmp(key, "amenity") == 0) return 10;
    if (std::strcmp(key, "shop") == 0) return 2;
    if (std::strcmp(key, "tourism") == 0) return 4;
    return 8;
}

}  // namespace

const std::vector<OsmPoiClass>& OsmPoiClasses() {
    static const std::vector<OsmPoiClass> classes = [] {
        std::vector<OsmPoiClass> out;
        for (const Row& row : Rows()) {
            for (size_t i = 0; i < row.values.size(); ++i) {
                out.push_back({row.key, row.values[i], row.category,
                               100 * row.category + static_cast<int32_t>(i) + 1, row.names[i]});
            }
        }
        return out;
    }();
    return classes;
}

std::pair<int32_t, int32_t> OsmPoiClassOf(const std::function<const char*(const char*)>& tag) {
    for (const char* key : {"amenity", "shop", "tourism", "leisure"}) {
        const char* value = tag(key);
        if (value == nullptr) continue;
        for (const OsmPoiClass& c : OsmPoiClasses()) {
            if (std::strcmp(c.key, key) == 0 && std::strcmp(c.value, value) == 0) {
                return {c.category, c.subcategory};
            }
        }
        const int32_t category = CatchAll(key);
        return {category, 100 * category};
    }
    return {0, 0};
}

int32_t OsmPoiCategoryTextId(int32_t category) { return kFirstCategoryText + category - 1; }

int32_t OsmPoiTextId(int32_t subcategory) {
    return subcategory % 100 == 0 ? OsmPoiCategoryTextId(subcategory / 100)
                                  : kSubcategoryTextBase + subcategory;
}

std::vector<PoiSubcategory> OsmPoiDefinitions() {
    std::vector<PoiSubcategory> entries;
    auto add = [&entries](int32_t category, int32_t subcategory) {
        PoiSubcategory s;
        s.categoryId = category;
        s.subcategoryId = subcategory;
        s.iconId = PoiIconNumber(subcategory);
        s.categoryTextId = OsmPoiCategoryTextId(category);
        s.subcategoryTextId = OsmPoiTextId(subcategory);
        s.visibility = 1;
        entries.push_back(s);
    };
    for (int32_t category = 1; category <= kCategoryCount; ++category) {
        add(category, 100 * category);
        for (const OsmPoiClass& c : OsmPoiClasses()) {
            if (c.category == category) add(category, c.subcategory);
        }
    }
    return entries;
}
