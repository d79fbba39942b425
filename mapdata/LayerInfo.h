#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mapdata/QueryFilter.h"
#include "mapdata/StyleMappingTable.h"

// Description of one layer: its name and data file, whether and how it is
// drawn, and the style mappings and zoom ranges that pick what it shows at a
// scale. Every overlay layer embeds one; a map's layer table holds one per
// configured layer.
class LayerInfo {
public:
    explicit LayerInfo(int32_t priority = 5) : drawPriority(priority) {}
    virtual ~LayerInfo();
    LayerInfo(const LayerInfo&) = delete;
    LayerInfo& operator=(const LayerInfo&) = delete;

    int32_t reservedId = -1;
    // Categories to draw; the word of the layer's query filter.
    int32_t categoryMask = -1;
    int32_t drawPriority;
    std::string name;        // "LayerName"
    std::string fileName;    // "LayerFileName"
    bool visible = true;     // "Visible": only visible layers are drawn
    bool labels = true;      // "Labels": the layer carries labels
    bool fmVisible = false;  // "FMVisible": drawn in the renderer's fast mode
    // "Generalization" with exactly two values; handed to the geometry pipeline.
    bool generalized = false;
    int8_t generalizationA = 0;
    int8_t generalizationB = 0;
    // Bounds over the object and label zoom ranges, kept by their setters.
    ZoomRange objectZoomRange;
    ZoomRange labelZoomRange;
    // Label placement skips a layer that is not enabled.
    bool enabled = true;
    std::string description;

    const StyleMappingTable* StyleMappings() const { return styleMappings_.get(); }
    StyleMappingTable* StyleMappings() { return styleMappings_.get(); }
    const ZoomRangeMap* ObjectZooms() const { return objectZooms_.get(); }
    const ZoomRangeMap* LabelZooms() const { return labelZooms_.get(); }

    // Takes the table, dropping the one held so far. A table that refers to no
    // zoom ranges yet is pointed at this layer's object zoom ranges.
    void SetStyleMappings(std::unique_ptr<StyleMappingTable> mappings);
    // Take the map and recompute the matching bounds (see ZoomBounds).
    void SetObjectZoomRanges(std::unique_ptr<ZoomRangeMap> ranges);
    void SetLabelZoomRanges(std::unique_ptr<ZoomRangeMap> ranges);

    // Whether a label of an object of that style key and kind (a byte; 32
    // and above have no bit) is placed at the scale: the first rule of the
    // key whose mask has the kind's bit and whose label zoom range holds the
    // scale decides by its label flag, and the scale must also lie within
    // the label bounds. False without mappings, label ranges or such a rule.
    bool IsLabelVisible(int32_t scale, int32_t styleKey, int32_t kind) const;
    // Makes this record like `other` (nothing when it is this one): priority,
    // name, description, flags and the four bounds, and deep copies of the
    // style mappings and both zoom-range maps, so nothing is shared. The
    // category mask, file name and reserved id stay this record's own.
    void CopyFrom(const LayerInfo& other);

    // Bounds of a zoom-range map walked in key order: the first range gives
    // them, and a first range of {0, 0} keeps them {0, 0}; later ranges lower
    // the min and raise the max. An empty map leaves current unchanged.
    static ZoomRange ZoomBounds(const ZoomRangeMap& ranges, ZoomRange current);

private:
    std::unique_ptr<StyleMappingTable> styleMappings_;
    std::unique_ptr<ZoomRangeMap> objectZooms_;
    std::unique_ptr<ZoomRangeMap> labelZooms_;
};

// A new filter for a scale: every rule (only enabled ones when asked) whose
// object zoom range holds the scale, by style key, with the record's
// category mask as its word; the word is 0 when no rule applies. Owned by the
// caller.
std::unique_ptr<QueryFilter> CollectObjectsForScale(const LayerInfo& info, int32_t scale,
                                                    bool onlyEnabled);
