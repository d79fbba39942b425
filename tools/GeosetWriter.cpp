#include "tools/GeosetWriter.h"

#include <cstdio>

#include "base/NumberText.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"

namespace {

void Line(std::string& out, const std::string& key, const std::string& value) {
    out += key;
    out += '=';
    out += value;
    out += "\r\n";
}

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
    Line(out, "AreaCode", IntToString(areaCode));
    Line(out, "ZoomMax", IntToString(geoset.maxZoom));
    Line(out, "LayerCount", IntToString(geoset.Count()));
    for (int32_t i = 0; i < geoset.Count(); ++i) {
        const LayerInfo& layer = *geoset.At(i);
        out += "; layer " + IntToString(i) + "\r\n";
        Line(out, "LayerName", layer.name);
        Line(out, "LayerFileName", layer.fileName);
        Line(out, "Visible", layer.visible ? "1" : "0");
        Line(out, "FMVisible", layer.fmVisible ? "1" : "0");
        if (layer.generalized) {
            Line(out, "Generalization",
                 IntToString(static_cast<uint8_t>(layer.generalizationA)) + "," +
                     IntToString(static_cast<uint8_t>(layer.generalizationB)));
        }
        Line(out, "Labels", layer.labels ? "1" : "0");
        Line(out, "Info", "0");
        Line(out, "ObjectOrder", "0");
        const StyleMappingTable* mappings = layer.StyleMappings();
        int32_t ruleCount = 0;
        if (mappings != nullptr) {
            for (const auto& [kind, rules] : mappings->rules)
                ruleCount += static_cast<int32_t>(rules.size());
        }
        const ZoomRangeMap empty;
        const ZoomRangeMap& objects = layer.ObjectZooms() ? *layer.ObjectZooms() : empty;
        const ZoomRangeMap& labels = layer.LabelZooms() ? *layer.LabelZooms() : empty;
        Line(out, "StyleMappings", IntToString(ruleCount));
        Line(out, "ZoomDefinitions", IntToString(static_cast<int32_t>(objects.size())));
        for (const auto& [visCat, range] : objects) {
            const auto label = labels.find(visCat);
            const ZoomRange labelRange = label == labels.end() ? ZoomRange{} : label->second;
            Line(out, "VisCat", IntToString(visCat));
            Line(out, "MinObjectZoom", IntToString(range.min));
            Line(out, "MaxObjectZoom", IntToString(range.max));
            Line(out, "MinLabelZoom", IntToString(labelRange.min));
            Line(out, "MaxLabelZoom", IntToString(labelRange.max));
        }
        if (mappings != nullptr) {
            for (const auto& [kind, rules] : mappings->rules) {
                for (const StyleRule& rule : rules) Line(out, IntToString(kind), Mapping(rule));
            }
        }
    }
    return out;
}
