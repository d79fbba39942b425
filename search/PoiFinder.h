// Finds the POIs in one box of a warning corridor: those of the user POI
// layer, then those of the opened map's layer "poi", each of which the
// corridor segment accepts (warned subcategory, near enough to the axis)
// goes into the output set with its icon, name and info number. Each layer
// is queried under its own lock, from the allocator set-up to the last
// object made, so a POI search thread may share the layers. The layers are
// borrowed. UI thread only.
#pragma once

#include <cstdint>

#include "mapdata/Rect.h"

class CoordinateSystem;
class CorridorSegment;
class LabelDatabase;
class MapLayerSet;
class MapObjectSource;
class PoiWarningSet;

class PoiFinder {
public:
    // The attribute columns of a POI layer; -1 where the layer has none.
    struct Columns {
        int32_t category = -1;
        int32_t subcategory = -1;
        int32_t brand = -1;
        int32_t shortName = -1;
        int32_t information = -1;
    };
    // The user POI layer's fixed columns.
    static constexpr Columns kUserColumns{0, 1, 2, 3, 9};

    // The map's layers and labels (either may be null); the map columns are
    // looked up by name in the schema of the layer "poi" when there is one.
    void SetSources(MapLayerSet* layers, LabelDatabase* labels);
    // Null: no user POIs.
    void SetUserLayer(MapObjectSource* layer) { userLayer_ = layer; }

    // The accepted POIs of the box (degrees) into `out`, where an id already
    // there keeps its item. True when any was added. A layer without a
    // coordinate system or whose query fails adds nothing.
    bool QueryBox(const RectD& box, const CorridorSegment& segment, PoiWarningSet& out);

    const Columns& MapColumns() const { return mapColumns_; }

private:
    void QueryLayer(MapObjectSource* layer, const CoordinateSystem& cs, const Columns& columns,
                    bool mapLayer, const RectD& box, const CorridorSegment& segment,
                    PoiWarningSet& out);

    MapLayerSet* layers_ = nullptr;
    LabelDatabase* labels_ = nullptr;
    MapObjectSource* userLayer_ = nullptr;
    Columns mapColumns_;
    bool found_ = false;
};
