/*
 * Gathers the details of a point of interest from a map object. The base constructor takes
 * position and distance, then the derived one adds category, brand and texts. Map POIs find their
 * columns by name and keep label ids, which Text resolves when asked; user POIs read fixed columns
 * and copy their texts at once.
 */
#include "mapdata/PoiInfo.h"

#include "mapdata/AttributeSchema.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"

namespace {

// Column numbers of the map's POI layer, found in the first layer asked.
struct MapPoiColumns {
    int32_t texts[8];
    int32_t category;
    int32_t subcategory;
    int32_t brand;
};

const MapPoiColumns& ColumnsOf(MapObjectSource& layer) {
    // A function-local static: the first caller fills it, also when several
    // threads build POI details at once.
    static const MapPoiColumns columns = [&layer] {
        // Runs once per process, so every layer passed later must have the same column numbers as
        // the first. Without a schema all columns become -1 and stay so.
        MapPoiColumns c{};
        const AttributeSchema* schema = layer.GetSchema();
        auto find = [schema](const char* name) {
            return schema != nullptr ? schema->FindColumn(name) : -1;
        };
        // In getter order: short name, city, post code, street, house number,
        // phone, information, web address.
        const char* const names[8] = {"id_nazwa_krotka", "id_miasto",   "id_kod_pocztowy",
                                      "id_ulica",        "id_nr_domu",  "id_telefon",
                                      "id_informacje",   "id_www_adres"};
        // The position in names is also the index into labelIds and the argument of Text, so the
        // order must not change: index 3 is the street.
        for (int i = 0; i < 8; ++i) c.texts[i] = find(names[i]);
        c.category = find("id_kategorii_POI");
        c.subcategory = find("id_podkategorii_POI");
        c.brand = find("id_brand");
        return c;
    }();
    return columns;
}

}  // namespace

PoiInfo::PoiInfo(MapObject& object, int32_t refX, int32_t refY, const CoordinateSystem& cs,
                 int32_t low, int32_t high)
    : idLow(low), idHigh(high) {
    int32_t x = 0, y = 0;
    // An object without a first point gets no position or distance here; its ids are still stored.
    // The reference point must be in the same map units as the object's points, since the distance
    // is taken before conversion to degrees.
    if (object.GetFirstPoint(x, y)) {
        longitude = cs.ToDegrees(x);
        latitude = cs.ToDegrees(y);
        distance = cs.DistanceUnits(x, y, refX, refY);
    }
}

// Keeps the labels pointer for later, so the database must still exist whenever Text is called. It
// may be null, which makes all texts empty.
MapPoiInfo::MapPoiInfo(MapObjectSource& layer, MapObject& object, int32_t refX, int32_t refY,
                       const CoordinateSystem& cs, int32_t low, int32_t high, LabelDatabase* labels)
    : PoiInfo(object, refX, refY, cs, low, high), labels_(labels) {
    const MapPoiColumns& c = ColumnsOf(layer);
    category = object.GetIntAttribute(c.category);
    subcategory = object.GetIntAttribute(c.subcategory);
    // Combines both numbers, so subcategory must be read first: subcategory 12 with brand 7 gives
    // 12007. User POIs keep the plain brand.
    brand = object.GetIntAttribute(c.brand) + subcategory * 1000;
    for (int i = 0; i < 8; ++i) labelIds[i] = object.GetAttribute(c.texts[i]);
}

void MapPoiInfo::Text(int index, std::string& out) const {
    out.clear();
    if (labels_ == nullptr) return;
    // The low half locates the label entry and the high half is passed along as the second
    // argument. The unsigned cast makes the shift below fill with zeros. The index must be 0..7.
    const auto id = static_cast<uint64_t>(labelIds[index]);
    // No label entry starts at offset 0 (the file header is there).
    if (LabelDatabase::OffsetOf(static_cast<uint32_t>(id)) == 0) return;
    labels_->GetPrimaryLabel(static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32), out);
}

UserPoiInfo::UserPoiInfo(MapObject& object, int32_t refX, int32_t refY, const CoordinateSystem& cs,
                         int32_t low, int32_t high)
    : PoiInfo(object, refX, refY, cs, low, high) {
    category = object.GetIntAttribute(0);
    subcategory = object.GetIntAttribute(1);
    brand = object.GetIntAttribute(2);
    // The slot, not the column number, sets the order: texts[1] comes from column 6 and texts[3]
    // from column 4.
    const int32_t columns[8] = {3, 6, 7, 4, 5, 8, 9, 10};
    for (int i = 0; i < 8; ++i) object.GetAttributeText(columns[i], texts[i]);
}
