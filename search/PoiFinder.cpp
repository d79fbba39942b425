/*
 * Collects the POIs of one box from two layers into a single warning set. SetSources looks up the
 * map layer's columns once, and QueryBox then runs QueryLayer over the user layer with fixed
 * columns and over the map layer with those found. QueryLayer turns the box into the layer's
 * units, makes an object for each hit, and lets the corridor segment decide before any text is
 * read. Whether something was added travels back through found_.
 */
#include "search/PoiFinder.h"

#include <memory>
#include <string>

#include "base/NumberText.h"
#include "mapdata/AttributeSchema.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/LayerAccess.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/ObjectIdList.h"
#include "search/CorridorSegment.h"
#include "search/PoiWarningSet.h"

namespace {

constexpr const char* kPoiLayer = "poi";

// The text of a map POI's label column; empty without labels or label.
std::string MapLabel(LabelDatabase* labels, const MapObject& object, int32_t column) {
    std::string text;
    if (labels == nullptr || column < 0) return text;
    // One 64-bit attribute holds both label arguments: the low 32 bits are passed first, the high
    // 32 bits second. A zero offset in the low part means there is no label.
    const auto group = static_cast<uint64_t>(object.GetAttribute(column));
    if (LabelDatabase::OffsetOf(static_cast<uint32_t>(group)) == 0) return text;
    labels->GetPrimaryLabel(static_cast<uint32_t>(group), static_cast<uint32_t>(group >> 32), text);
    return text;
}

}  // namespace

void PoiFinder::SetSources(MapLayerSet* layers, LabelDatabase* labels) {
    layers_ = layers;
    labels_ = labels;
    // Cleared before the early returns, so columns of a previous map never outlive it.
    mapColumns_ = Columns{};
    if (layers == nullptr || !layers->HasLayer(kPoiLayer)) return;
    const AttributeSchema* schema = layers->GetLayer(kPoiLayer)->GetSchema();
    if (schema == nullptr) return;
    mapColumns_.category = schema->FindColumn("id_kategorii_POI");
    mapColumns_.subcategory = schema->FindColumn("id_podkategorii_POI");
    mapColumns_.brand = schema->FindColumn("id_brand");
    mapColumns_.shortName = schema->FindColumn("id_nazwa_krotka");
    mapColumns_.information = schema->FindColumn("id_informacje");
}

bool PoiFinder::QueryBox(const RectD& box, const CorridorSegment& segment, PoiWarningSet& out) {
    // QueryLayer only ever sets this to true, so it has to start false for each box.
    found_ = false;
    // The user layer goes first, so on a shared id its item is the one kept.
    if (userLayer_ != nullptr && userLayer_->GetCoordinateSystem() != nullptr) {
        QueryLayer(userLayer_, *userLayer_->GetCoordinateSystem(), kUserColumns, false, box,
                   segment, out);
    }
    if (layers_ != nullptr && layers_->GetCoordinateSystem() != nullptr &&
        layers_->HasLayer(kPoiLayer)) {
        QueryLayer(layers_->GetLayer(kPoiLayer), *layers_->GetCoordinateSystem(), mapColumns_, true,
                   box, segment, out);
    }
    return found_;
}

void PoiFinder::QueryLayer(MapObjectSource* layer, const CoordinateSystem& cs,
                           const Columns& columns, bool mapLayer, const RectD& box,
                           const CorridorSegment& segment, PoiWarningSet& out) {
    // Held until the function returns, and so beyond the last object and geometry, which are
    // destroyed inside the loop.
    LayerLock lock(layer);
    EnsureLayerAllocator(layer);
    layer->SetViewParams(0, 0, false, 0, 0, 0);
    Rect units{cs.ToUnits(box.x0), cs.ToUnits(box.y0), cs.ToUnits(box.x1), cs.ToUnits(box.y1)};
    units.Normalize();
    ObjectIdList hits;
    // The "::" is needed because the member function of the same name hides the free one.
    if (::QueryLayer(layer, units, hits) < 0) return;
    for (int32_t i = 0; i < hits.Count(); ++i) {
        const int64_t id = hits.IdAt(i);
        std::unique_ptr<MapObject> object(layer->CreateObject(id));
        if (object == nullptr) continue;
        std::unique_ptr<Geometry> geometry(object->GetGeometry());
        // The point count is tested before point 0 is read. Only that first point decides whether
        // the object lies in the box, and it also becomes the POI's position.
        if (geometry == nullptr || geometry->PointCount() == 0 ||
            !RectContains(units, geometry->X(0), geometry->Y(0)))
            continue;
        PoiWarningItem item;
        item.x = cs.ToDegrees(geometry->X(0));
        item.y = cs.ToDegrees(geometry->Y(0));
        item.categoryId = object->GetIntAttribute(columns.category);
        item.subcategoryId = object->GetIntAttribute(columns.subcategory);
        item.objectId = static_cast<uint64_t>(id);
        // The position and the ids must be set by now, since the segment judges by them. Icon,
        // name and information are read only for accepted POIs.
        if (!segment.Accept(item)) continue;
        item.iconId = object->GetIntAttribute(columns.brand);
        std::string information;
        if (mapLayer) {
            // Map POIs combine both ids into one icon number: subcategory 12 with brand 34 gives
            // 12034. User POIs keep the brand value alone.
            item.iconId += item.subcategoryId * 1000;
            item.name = MapLabel(labels_, *object, columns.shortName);
            information = MapLabel(labels_, *object, columns.information);
        } else {
            // The user layer stores its texts directly in the columns, so no label database is
            // needed.
            object->GetAttributeText(columns.shortName, item.name);
            object->GetAttributeText(columns.information, information);
        }
        bool number = false;
        const int32_t info = ParseInt(information, &number);
        // Information that does not parse as a number counts as 0.
        item.infoNumber = number ? info : 0;
        // An id that was already in the set adds nothing and does not count as found.
        if (out.Insert(item)) found_ = true;
    }
}
