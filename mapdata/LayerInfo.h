#pragma once

#include <cstdint>
#include <memory>
#include <string>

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

    // Bounds of a zoom-range map walked in key order: the first range gives
    // them, and a first range of {0, 0} keeps them {0, 0}; later ranges lower
    // the min and raise the max. An empty map leaves current unchanged.
    static ZoomRange ZoomBounds(const ZoomRangeMap& ranges, ZoomRange current);

private:
    std::unique_ptr<StyleMappingTable> styleMappings_;
    std::unique_ptr<ZoomRangeMap> objectZooms_;
    std::unique_ptr<ZoomRangeMap> labelZooms_;
};
