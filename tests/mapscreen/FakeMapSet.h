// A map layer set of fake layers over 100000 units per degree, each layer
// drawn at every scale: the small map the map view tests draw.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/CoordinateSystem.h"
#include "mapdata/GeometryStyle.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"
#include "mapdata/MapLayer.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/StyleMappingTable.h"

// Puts together a small layer set from pairs of name and layer. The position in the input ties the
// parts together: entry i of the layer table and layer i of the set come from the same pair, so
// both loops must keep the input order. Each layer is given the set's coordinate system before it
// is added. A separate layer class serves tests that need an overlay with a chosen query result.
inline std::unique_ptr<MapLayerSet> MakeLayerSet(
    const std::vector<std::pair<std::string, MapObjectSource*>>& layers) {
    auto set = std::make_unique<MapLayerSet>(new UnitCoordinateSystem(100000));
    auto* table = new LayerTable();
    for (const auto& [name, layer] : layers) {
        auto info = std::make_unique<LayerInfo>();
        info->name = name;
        auto zooms = std::make_unique<ZoomRangeMap>();
        (*zooms)[1] = ZoomRange{0, 1000000};
        // The copy for the labels has to be made first: the next line moves zooms away and leaves
        // it null, so swapping the two would dereference a null pointer.
        info->SetLabelZoomRanges(std::make_unique<ZoomRangeMap>(*zooms));
        info->SetObjectZoomRanges(std::move(zooms));
        auto mappings = std::make_unique<StyleMappingTable>();
        mappings->AddRule(0, 1, 1, true, false, false, -1);
        info->SetStyleMappings(std::move(mappings));
        table->Add(std::move(info));
    }
    set->SetLayerTable(table);
    for (size_t i = 0; i < layers.size(); ++i) {
        layers[i].second->SetCoordinateSystem(set->GetCoordinateSystem());
        set->AddLayer(layers[i].second, static_cast<int32_t>(i));
    }
    return set;
}

// An overlay layer answering a fixed query result (1: still loading), with
// one style for everything.
class AnsweringLayer : public MapLayer {
public:
    explicit AnsweringLayer(int answer) : answer_(answer) {}
    // The collector is left untouched, so whatever the answer, no objects come with it.
    int Query(const Rect*, ObjectCollector*, QueryFilter*, int) override { return answer_; }
    MapObject* CreateObject(int64_t) override { return nullptr; }
    AttributeSchema* GetSchema() override { return nullptr; }
    void Suspend() override {}
    void Resume() override {}
    bool IsSuspended() override { return false; }
    bool HasData() override { return true; }
    const GeometryStyle* GetStyle(int32_t) override { return &style_; }

private:
    int answer_;
    GeometryStyle style_;
};
