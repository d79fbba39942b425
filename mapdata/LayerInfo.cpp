#include "mapdata/LayerInfo.h"

#include <algorithm>

LayerInfo::~LayerInfo() = default;

void LayerInfo::SetStyleMappings(std::unique_ptr<StyleMappingTable> mappings) {
    styleMappings_ = std::move(mappings);
    if (styleMappings_ != nullptr && styleMappings_->zoomTable == nullptr) {
        styleMappings_->zoomTable = objectZooms_.get();
    }
}

void LayerInfo::SetObjectZoomRanges(std::unique_ptr<ZoomRangeMap> ranges) {
    // The held style mappings may refer to the map being replaced; keep them
    // pointing at live ranges.
    if (styleMappings_ != nullptr && styleMappings_->zoomTable == objectZooms_.get()) {
        styleMappings_->zoomTable = ranges.get();
    }
    objectZooms_ = std::move(ranges);
    if (objectZooms_ != nullptr) objectZoomRange = ZoomBounds(*objectZooms_, objectZoomRange);
}

void LayerInfo::SetLabelZoomRanges(std::unique_ptr<ZoomRangeMap> ranges) {
    labelZooms_ = std::move(ranges);
    if (labelZooms_ != nullptr) labelZoomRange = ZoomBounds(*labelZooms_, labelZoomRange);
}

ZoomRange LayerInfo::ZoomBounds(const ZoomRangeMap& ranges, ZoomRange current) {
    if (ranges.empty()) return current;
    auto it = ranges.begin();
    ZoomRange bounds = it->second;
    if (bounds == ZoomRange{0, 0}) return bounds;
    for (++it; it != ranges.end(); ++it) {
        bounds.min = std::min(bounds.min, it->second.min);
        bounds.max = std::max(bounds.max, it->second.max);
    }
    return bounds;
}
