// Tells the map screen which POIs of warned subcategories and which traffic
// events lie ahead of the vehicle. On every sixth GPS fix it asks its two
// providers (POIs in a corridor ahead, traffic events along the route), in
// route mode after navigator event 7 or 8 and in free mode otherwise,
// merges their answers into one list ordered by distance and hands it to
// every listener, whether it changed or not. It does nothing while paused,
// or while nothing is warned of and traffic warnings are off.
//
// Settings read: section PoiVizCategory LoookupWidth, LoookupLength (above
// 10 they are map units of 0.00001 degrees, else degrees) and PoiShowType;
// section Map MapWarnTrafficEvents. UI thread only; every source is
// borrowed.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "base/SettingsObserver.h"
#include "gps/NaviListener.h"
#include "mapdata/ObjectCursor.h"
#include "mapscreen/GpsListeners.h"
#include "mapscreen/PoiWarnings.h"
#include "search/PoiCorridorDetector.h"
#include "search/TrafficEventDetector.h"

class LabelDatabase;
class MapLayerSet;
class MapObjectSource;
class PoiCategories;
class RoadAttributeCache;
class Route;
class SettingsStore;

// Where the warner finds the route being followed; the navigation
// controller answers it in the program, a test with its own route.
class WarnerRoute {
public:
    virtual ~WarnerRoute() = default;
    // Null when no route is calculated.
    virtual Route* CalculatedRoute() = 0;
    // The source of the route's road objects.
    virtual RoadAttributeCache* RoadSource() = 0;
    // The route object the vehicle is on.
    virtual CursorPosition VehiclePosition() = 0;
};

class PoiWarner : public GpsListener,
                  public NaviListener,
                  public SettingsObserver,
                  public PoiWarningSource {
public:
    static constexpr double kTrafficReachMetres = 15000;

    // Reads the corridor's size and the traffic flag; `route` may be null
    // (route mode then finds no route).
    PoiWarner(SettingsStore& settings, WarnerRoute* route);
    ~PoiWarner() override;
    PoiWarner(const PoiWarner&) = delete;
    PoiWarner& operator=(const PoiWarner&) = delete;

    bool AddListener(PoiWarningListener* listener) override;
    int RemoveListener(PoiWarningListener* listener) override;

    // The map's layers and labels for values 0 and 1 of PoiShowType, the
    // user POI layer for 0 and 2; absent ones may be null.
    void ApplyShowType(MapLayerSet* layers, LabelDatabase* labels, MapObjectSource* userPois);
    // The catalogue whose visibility-2 subcategories are warned of (kept for
    // later reloads); null warns of none.
    void SetCatalogue(const PoiCategories* catalogue) { catalogue_ = catalogue; }
    void ReloadWarnedSubcategories();
    // Reads the corridor's size again, then reloads the warned subcategories.
    void RebuildProviders();
    // The traffic manager's event layer (null: none) and the current flag.
    void SetTrafficSource(MapObjectSource* events);
    // Set by the map view while it takes the warnings off.
    void SetPaused(bool paused) { paused_ = paused; }

    void OnGpsPosition(GpsReceiver& receiver) override;
    // One published fix: millionths of a degree and the compass course in
    // whole degrees clockwise from north.
    void OnFix(int32_t longitude, int32_t latitude, int32_t course);
    // Resets both providers; 7 and 8 select the route mode.
    void OnNaviEvent(Navigator& controller, int32_t event) override;
    // Section Map: the warned subcategories and the traffic flag again.
    void OnSectionChanged(SettingsStore& store, int32_t section) override;

    // The list last handed to the listeners.
    const std::vector<PoiWarningItem>& Merged() const { return merged_; }
    PoiCorridorDetector& Corridor() { return *corridor_; }
    TrafficEventDetector& Traffic() { return *traffic_; }
    bool NothingWarned() const { return noWarned_; }

private:
    void ReadTrafficFlag();
    void ReadCorridorSize();

    SettingsStore& settings_;
    WarnerRoute* route_;
    const PoiCategories* catalogue_ = nullptr;
    bool noWarned_ = true;
    // The corridor provider first, the traffic provider second.
    std::unique_ptr<PoiCorridorDetector> corridor_;
    std::unique_ptr<TrafficEventDetector> traffic_;
    std::vector<WarningProvider*> providers_;
    int32_t lastEvent_ = 0;
    int32_t fixCounter_ = 0;
    bool paused_ = false;
    bool trafficOn_ = false;
    std::set<PoiWarningListener*> listeners_;
    std::vector<PoiWarningItem> merged_;
};
