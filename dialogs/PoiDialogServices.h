// What the POI search and its result list act on besides the destination
// services: the POI catalogue, the user POI manager, the editor of a user
// POI and the search's own needs (the sources it searches, the position
// and the route it searches around). Each may be absent: a dialog then
// hides or skips what needs it. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/DestinationServices.h"
#include "mapdata/Rect.h"

class LabelDatabase;
class MapLayerSet;
class MapObjectSource;
class PoiCategories;
class SearchController;
class UserPoiManager;

// The route the search along the route and around its end need.
class PoiRouteSource {
public:
    virtual ~PoiRouteSource() = default;
    virtual bool HasRoute() const = 0;
    // The last navigator event (1 calculation started, 6 route shown, 9
    // recalculation ...); taken on the UI thread.
    virtual int32_t LastEvent() const = 0;
    // The route's last and first points in millionths of a degree; false
    // without a route.
    virtual bool RouteEnd(int32_t& x, int32_t& y) const = 0;
    virtual bool RouteStart(int32_t& x, int32_t& y) const = 0;
    // The boxes (degrees) of the corridor of half width `margin` degrees
    // along the route ahead of the vehicle from the centre (degrees);
    // empty without a route.
    virtual std::vector<RectD> Corridor(double x, double y, double margin) = 0;
    // Switches the receiver's map matching off while the search runs on
    // its thread, and back on afterwards.
    virtual void PauseMatching() {}
    virtual void ResumeMatching() {}
};

struct PoiDialogServices {
    DestinationServices destination;
    // All borrowed; null: absent.
    PoiCategories* categories = nullptr;
    UserPoiManager* userPois = nullptr;
    // The sources of the search: the map's POI layer set with its labels
    // and the user POI layer.
    LabelDatabase* labels = nullptr;
    MapLayerSet* mapLayers = nullptr;
    MapObjectSource* userPoiLayer = nullptr;
    PoiRouteSource* route = nullptr;
    // The place-history controller the name entry completes over.
    SearchController* placeHistory = nullptr;
    // The GPS position in millionths of a degree; empty: (0, 0).
    std::function<void(int32_t& x, int32_t& y)> gpsPosition;
    // Edits the user POI of the id and answers the editor's end code;
    // empty: "Edit" stays hidden.
    std::function<int(int64_t id)> editUserPoi;
    // The keyboard of the POI name (2 to 80 characters, completed over the
    // place history) over a text, answering its end code; empty: the name
    // button does nothing.
    std::function<int(std::string& text)> enterPoiName;
    // The search-centre chooser: answers its end code and on 0 the centre
    // mode (0 GPS, 1 last address, 2 route end, 3 along the route, 4 typed)
    // and the centre; empty: the centre button does nothing.
    std::function<int(int32_t& mode, int32_t& x, int32_t& y)> chooseCentre;
};
