/*
 * Keeps a layer's style mappings and zoom ranges in step and picks from them what applies at a
 * scale. The style table holds a plain pointer to a zoom-range map, often the record's own object
 * ranges, so the setters and CopyFrom redirect it when either side is replaced. IsLabelVisible and
 * CollectObjectsForScale walk the same rules, one through the label ranges and the other through
 * the object ranges.
 */
#include "mapdata/LayerInfo.h"

#include <algorithm>
#include <memory>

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
        // Also covers a table set before there were ranges: its pointer and objectZooms_ are then
        // both null, so they match and the table gets the new map. Must precede the move below,
        // which empties ranges and frees the old map.
        styleMappings_->zoomTable = ranges.get();
    }
    objectZooms_ = std::move(ranges);
    // Removing the map leaves the last bounds standing.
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
        // Ranges {5, 10} and {2, 8} give {2, 10}. A {0, 0} behind the first place is treated like
        // any other range.
        bounds.min = std::min(bounds.min, it->second.min);
        bounds.max = std::max(bounds.max, it->second.max);
    }
    return bounds;
}

bool LayerInfo::IsLabelVisible(int32_t scale, int32_t styleKey, int32_t kind) const {
    if (styleMappings_ == nullptr || labelZooms_ == nullptr) return false;
    const auto rules = styleMappings_->rules.find(styleKey);
    if (rules == styleMappings_->rules.end()) return false;
    const uint32_t kindByte = uint32_t(kind) & 0xFF;
    for (const StyleRule& rule : rules->second) {
        // The test against 32 comes first because shifting a 32-bit value that far is undefined.
        // Kind 5 is looked up as bit 0x20.
        if (kindByte >= 32 || (uint32_t(rule.categoryMask) & (1u << kindByte)) == 0) continue;
        const auto range = labelZooms_->find(rule.visCat);
        if (range == labelZooms_->end() || !range->second.Contains(scale)) continue;
        return rule.Labelled() && labelZoomRange.Contains(scale);
    }
    return false;
}

void LayerInfo::CopyFrom(const LayerInfo& other) {
    // Copying onto itself would reset the style mappings before they could be read.
    if (&other == this) return;
    drawPriority = other.drawPriority;
    name = other.name;
    description = other.description;
    visible = other.visible;
    labels = other.labels;
    fmVisible = other.fmVisible;
    generalized = other.generalized;
    generalizationA = other.generalizationA;
    generalizationB = other.generalizationB;
    enabled = other.enabled;
    // The maps are copied before the style table, whose pointer is then turned to the new object
    // ranges.
    objectZooms_ =
        other.objectZooms_ ? std::make_unique<ZoomRangeMap>(*other.objectZooms_) : nullptr;
    labelZooms_ = other.labelZooms_ ? std::make_unique<ZoomRangeMap>(*other.labelZooms_) : nullptr;
    styleMappings_.reset();
    if (other.styleMappings_ != nullptr) {
        styleMappings_ = std::make_unique<StyleMappingTable>(*other.styleMappings_);
        // A table that used the other record's ranges now uses this one's.
        if (styleMappings_->zoomTable == other.objectZooms_.get()) {
            styleMappings_->zoomTable = objectZooms_.get();
        }
    }
    // Taken over as they stand rather than worked out again from the copied maps.
    objectZoomRange = other.objectZoomRange;
    labelZoomRange = other.labelZoomRange;
}

std::unique_ptr<QueryFilter> CollectObjectsForScale(const LayerInfo& info, int32_t scale,
                                                    bool onlyEnabled) {
    auto filter = std::make_unique<QueryFilter>();
    filter->word = info.categoryMask;
    const StyleMappingTable* mappings = info.StyleMappings();
    const ZoomRangeMap* zooms = info.ObjectZooms();
    bool added = false;
    if (mappings != nullptr && zooms != nullptr) {
        for (const auto& [styleKey, rules] : mappings->rules) {
            for (const StyleRule& rule : rules) {
                if (onlyEnabled && !rule.Enabled()) continue;
                const auto range = zooms->find(rule.visCat);
                if (range == zooms->end() || !range->second.Contains(scale)) continue;
                // Reached after all tests, so a style key without a fitting rule gets no empty
                // entry.
                filter->rules[styleKey].insert(rule);
                added = true;
            }
        }
    }
    // Without this the filter would keep the record's category mask although no rule fits the
    // scale.
    if (!added) filter->word = 0;
    return filter;
}
