// The overlay layers of a map view laid over an opened map set for
// trovika_render_map and its test: a route calculated on the map set's
// routing graph with its start and end markers, the guidance arrows of its
// first two turns (as if the vehicle stood at the start), extra markers and
// a recorded track (whose index is built next to it when missing). Every
// layer is kept in the scene's layer list, which the frame's renderer
// borrows. Single-threaded use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/MapLayerList.h"

class GuidanceState;
class MapSetFrame;
class RoadAttributeCache;
class Route;

struct MapOverlaySceneOptions {
    // The route's ends in degrees; no route unless set.
    bool hasRoute = false;
    double fromLon = 0.0, fromLat = 0.0, toLon = 0.0, toLat = 0.0;
    // Markers in degrees, named "marker_1", "marker_2", ...
    std::vector<std::pair<double, double>> markers;
    // Device path of a ".glog" track; empty for none.
    std::string trackFile;
    int32_t arrowMetres = 75;
};

class MapOverlayScene {
public:
    MapOverlayScene();
    ~MapOverlayScene();
    MapOverlayScene(const MapOverlayScene&) = delete;
    MapOverlayScene& operator=(const MapOverlayScene&) = delete;

    // The list to hand the frame (MapSetRenderOptions::overlays) before it
    // opens.
    MapLayerList* Layers() { return &layers_; }
    // Fills the list over the opened frame; false with one line in `error`
    // when the route cannot be calculated or the track cannot be shown.
    bool Build(const MapOverlaySceneOptions& options, MapSetFrame& frame, std::string& error);
    // One line on what was laid over the map.
    const std::string& Summary() const { return summary_; }
    // The calculated route, the guidance state of its first turns and the
    // road cache the arrows follow; null without a route.
    Route* CalculatedRoute() const;
    GuidanceState* Guidance() const;
    RoadAttributeCache* Roads() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;  // declared before the list, so it outlives it
    MapLayerList layers_;
    std::string summary_;
};
