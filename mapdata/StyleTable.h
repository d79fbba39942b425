#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "mapdata/GeometryStyle.h"
#include "mapdata/LabelStyle.h"

// One style of the map's style set: how an object is drawn and how its name is.
struct MapStyle {
    GeometryStyle geometry;
    LabelStyle label;
};

// The map set's styles by style id, with the set's name and colours. The style
// file reader fills it; the renderer and the label code read it. Lookups never
// fail: an id that is not in the table yields the default records.
class StyleTable {
public:
    std::string name;                        // "StyleName"
    int32_t backColour = -1;                 // "StylesBackColor"
    int32_t heavyTrafficColour = 100;        // "TrafficMaxColor"
    int32_t upperMediumTrafficColour = 255;  // "TrafficUppermediumColor"
    int32_t mediumTrafficColour = 25855;     // "TrafficMediumColor"

    // The geometry part of the style id, or the default `GeometryStyle`. The
    // reference stays valid while the table lives.
    const GeometryStyle& GetStyle(int32_t id) const;
    // The label part of the style id, or the default `LabelStyle`.
    const LabelStyle& GetLabelStyle(int32_t id) const;
    // Stores copies under the id; false, and nothing changes, when the id is
    // already there (the first definition wins).
    bool AddStyle(int32_t id, const GeometryStyle& geometry, const LabelStyle& label);

    int32_t Count() const { return static_cast<int32_t>(styles_.size()); }
    // Drops every style (before a reload); name and colours stay.
    void Clear() { styles_.clear(); }

    static const GeometryStyle& DefaultGeometryStyle();
    static const LabelStyle& DefaultLabelStyle();

private:
    // Looked up twice for every object of every frame; the nodes stay put
    // as the table grows, so references handed out remain valid.
    std::unordered_map<int32_t, MapStyle> styles_;
};
