/*
 * Turns a layer table into key=value lines, each ended with a carriage return and a line feed.
 * Three lines for the whole table come first, then a block per layer: its names and switches, the
 * counts of its mappings and zoom ranges, the zoom ranges, and last the mappings. The order is
 * fixed, and each count stands before the lines it counts.
 */
#include "tools/GeosetWriter.h"

#include <cstdio>

#include "base/NumberText.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"

namespace {

void GeosetWriterLine(std::string& out, const std::string& key, const std::string& value) {
    out += key;
    out += '=';
    out += value;
    out += "\r\n";
}

// Category 3, style 12, only flagB set and mask 0x1F give "3,12,0,1,0,0000001F".
std::string Mapping(const StyleRule& rule) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%d,%d,%d,%d,%d,%08X", rule.visCat, rule.styleId,
                  rule.flagA ? 1 : 0, rule.flagB ? 1 : 0, rule.flagC ? 1 : 0,
                  static_cast<uint32_t>(rule.categoryMask));
    return buffer;
}

}  // namespace

std::string WriteGeosetText(const LayerTable& geoset, int32_t areaCode) {
    std::string out;
    GeosetWriterLine(out, "AreaCode", IntToString(areaCode));
    GeosetWriterLine(out, "ZoomMax", IntToString(geoset.maxZoom));
    GeosetWriterLine(out, "LayerCount", IntToString(geoset.Count()));
    for (int32_t i = 0; i < geoset.Count(); ++i) {
        const LayerInfo& layer = *geoset.At(i);
        out += "; layer " + IntToString(i) + "\r\n";
        GeosetWriterLine(out, "LayerName", layer.name);
        GeosetWriterLine(out, "LayerFileName", layer.fileName);
        GeosetWriterLine(out, "Visible", layer.visible ? "1" : "0");
        GeosetWriterLine(out, "FMVisible", layer.fmVisible ? "1" : "0");
        if (layer.generalized) {
            // The cast writes each value as 0 to 255, so a stored -1 comes out as 255.
            GeosetWriterLine(out, "Generalization",
                 IntToString(static_cast<uint8_t>(layer.generalizationA)) + "," +
                     IntToString(static_cast<uint8_t>(layer.generalizationB)));
        }
        GeosetWriterLine(out, "Labels", layer.labels ? "1" : "0");
        GeosetWriterLine(out, "Info", "0");
        GeosetWriterLine(out, "ObjectOrder", "0");
        const StyleMappingTable* mappings = layer.StyleMappings();
        int32_t ruleCount = 0;
        if (mappings != nullptr) {
            // Added up over all kinds beforehand, because the total is written ahead of the zoom
            // ranges and the mapping lines.
            for (const auto& [kind, rules] : mappings->rules)
                ruleCount += static_cast<int32_t>(rules.size());
        }
        // Stands in for zoom maps the layer does not have; it must outlive the two references
        // below.
        const ZoomRangeMap empty;
        const ZoomRangeMap& objects = layer.ObjectZooms() ? *layer.ObjectZooms() : empty;
        const ZoomRangeMap& labels = layer.LabelZooms() ? *layer.LabelZooms() : empty;
        GeosetWriterLine(out, "StyleMappings", IntToString(ruleCount));
        GeosetWriterLine(out, "ZoomDefinitions", IntToString(static_cast<int32_t>(objects.size())));
        // A category found only in the label ranges gets no lines and is not counted.
        for (const auto& [visCat, range] : objects) {
            const auto label = labels.find(visCat);
            const ZoomRange labelRange = label == labels.end() ? ZoomRange{} : label->second;
            GeosetWriterLine(out, "VisCat", IntToString(visCat));
            GeosetWriterLine(out, "MinObjectZoom", IntToString(range.min));
            GeosetWriterLine(out, "MaxObjectZoom", IntToString(range.max));
            GeosetWriterLine(out, "MinLabelZoom", IntToString(labelRange.min));
            GeosetWriterLine(out, "MaxLabelZoom", IntToString(labelRange.max));
        }
        if (mappings != nullptr) {
            for (const auto& [kind, rules] : mappings->rules) {
                // The key is the rule's kind, so it repeats for each rule of that kind.
                for (const StyleRule& rule : rules) GeosetWriterLine(out, IntToString(kind), Mapping(rule));
            }
        }
    }
    return out;
}
