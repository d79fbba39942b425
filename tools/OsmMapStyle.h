// The cartography of the map sets compiled from OpenStreetMap: the layers and
// their object kinds, the scales at which each kind is drawn and named, and
// the day and night styles that draw them. The compiler classifies objects
// into these kinds and writes the layer table ("geoset.map") and the two
// style sets ("day.sty", "night.sty") from here. Any thread.
#pragma once

#include <cstdint>
#include <string>

// Layer positions (file b<n+1>, layer id n).
enum OsmMapLayer : int {
    kRoads,
    kPois,
    kPlaces,
    kLanduse,
    kWater,
    kBuildings,
    kWaterways,
    kRailways,
    kBoundaries,
    kLayerCount
};

extern const char* const kOsmMapLayerNames[kLayerCount];

// The layers of a country's wide views (OsmMapCompilerWideViews.h), after
// the others: simplified copies of its main roads (kinds 1 to 3), water
// areas and rivers and canals (kinds 1 and 2), drawn where the detailed
// layers end.
enum OsmWideLayer : int { kWideWater = kLayerCount, kWideWaterways, kWideRoads, kAllLayerCount };
constexpr int kWideLayerCount = static_cast<int>(kAllLayerCount) - static_cast<int>(kLayerCount);
extern const char* const kOsmWideLayerNames[kWideLayerCount];
// The road and waterway classes the wide views show.
constexpr int32_t kWideRoadClasses = 3;
constexpr int32_t kWideWaterwayClasses = 2;

// Road kinds 1 (motorway) to 8 (footway, path, steps) by importance. A road
// in a tunnel keeps its class: guidance reads the road layer's kinds as road
// categories when it weighs the branches of a junction.
constexpr int32_t kRoadClasses = 8;
// Land-use kinds 1 (park) to 6 are areas; the names of lakes, harbours and
// parks are points inside them, of kinds of their own: areas from
// kLargeNamedArea map units across keep their names out to wider scales.
constexpr int32_t kWaterNameKind = 7;
constexpr int32_t kSmallWaterNameKind = 8;
constexpr int32_t kParkNameKind = 9;
constexpr int32_t kSmallParkNameKind = 10;
constexpr int32_t kLargeNamedArea = 300;
// Railway kinds 1 (rail) to 4; in a tunnel, plus kRailTunnelKinds.
constexpr int32_t kRailTunnelKinds = 4;

// Style ids whose meaning the renderer fixes: the colour of roads marked by
// traffic, the GPS log tracks below and from view scale 400, and the 3D
// buildings.
constexpr int32_t kMarkedRoadStyleId = 16;
constexpr int32_t kNearTrackStyleId = 79;
constexpr int32_t kFarTrackStyleId = 80;
constexpr int32_t kBuildings3DStyleId = 81;

// The day style's background and building colours (0x00BBGGRR).
constexpr int32_t kDayBackground = 0x00E8F0F2;
constexpr int32_t kDayBuilding = 0x00B0B8C8;

// The query scale of the map's zoom ranges for a view scale (the metres of
// the scale bar), as the renderer computes it.
constexpr int32_t OsmQueryScale(int32_t viewScale) { return viewScale * 320 / 48; }

// The file name of a layer: "b1" for the first.
std::string OsmMapLayerFile(int layer);

// The last view scale at which a country's detailed layers are drawn:
// wider views (from the 2 km step) show its main roads, towns and water
// only, from the wide layers. A map of a city is drawn whole at such scales,
// its ground with it.
constexpr int32_t kCountryGroundTo = 1000;

// Writes "geoset.map", "day.sty" and "night.sty" into the map-set folder
// (a device path); false with one line in `error` when a file cannot be
// written. Below the default, `groundTo` is the last view scale of every
// layer but the places', and the wide layers are listed and styled for the
// scales beyond it (the default: the kinds' own scales, no wide layers).
bool WriteOsmMapStyles(const std::string& base, int32_t zoomMax, std::string& error,
                       int32_t groundTo = 1000000);
