// Turns the files of a map-set folder into the in-memory map: one map layer
// per entry of its "geoset.map", registered under the layer's name, and one
// `MapFolder` per known area folder. A map set of the older layout, without
// a usable geoset, opens as one product folder without layers.
#pragma once

#include <memory>
#include <set>
#include <string>

class LayerTable;
class MapLayerSet;
class MapSetFiles;

// The map of the files' map-set folder and area folders (whose layer files
// are loaded), keeping only the layers named in a non-empty filter; null when
// the folder has no "MAP.INF", or has neither a readable geoset nor the files
// of the older layout.
std::unique_ptr<MapLayerSet> OpenMapSet(MapSetFiles& files, const std::set<std::string>& filter);
// The same over the layers of the map set's "geoset.map" as the caller read
// them with no filter (null when it could not be read), for a caller that
// chose the layer files to load from them.
std::unique_ptr<MapLayerSet> OpenMapSetFromGeoset(MapSetFiles& files,
                                                  std::unique_ptr<LayerTable> geoset);
