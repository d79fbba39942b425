// Everything the main map screen needs of the services above it: the GPS
// receiver and its logger, the navigation controller with its route and its
// navigation-information model, the voice guide, the promotion, the road
// look-ahead, the remote-control server, the POI warner and the dialogs of
// other folders. The program implements it over its real services; a
// service that does not exist answers "absent" (false, null or -1) and the
// screen skips the step. Values cross as small plain records, positions as
// int32 millionths of a degree. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Location.h"
#include "mapscreen/MapView.h"
#include "platform/clock.h"

class BitmapHandle;
class GpsListener;
class GpsStatusListener;
class HeadingFilter;
class LaneListener;
class ManeuverPageSource;
class MapDisplayApi;
class MapLayerSet;
class NaviInfoTexts;
class PoiListServices;
class PoiWarningSource;
class RoadSpeedReader;
class SpeedCameraStore;
class SubDialogFactory;

// The receiver's latest fix and the state of its port.
struct MainViewFix {
    int32_t x = 0, y = 0;  // millionths of a degree
    int32_t speedKmh = 0;
    int32_t course = 0;    // degrees clockwise from north
    int32_t fixState = 0;  // 0 none, 1 or 2 a fix
    bool portOpen = false;
    bool reconnecting = false;
};

// The road under the matched position.
struct MainViewRoad {
    std::string street, area, numbers;
    uint32_t idLow = 0, idHigh = 0;
    int32_t kilometrePost = 0;
};

// A manoeuvre of the route progress; code 0 and distance 0 when absent.
struct MainViewManeuver {
    bool present = false;
    int32_t code = 0;
    int32_t distance = 0;
};

// The navigation-information model after a position.
struct MainViewGuidance {
    MainViewManeuver next, second;
    std::string distanceText, distanceUnit;
    int32_t routeDistance = -1;  // metres from the route
    int32_t roadDistance = -1;   // metres from the nearest road
    int32_t currentRemaining = 0, smallestRemaining = 0;
    int32_t stalledFixes = 0;  // fixes in a row without approaching
    int32_t passedViaPoints = 0;
};

// The scale during guidance, over the program's auto-zoomer.
class MainViewAutoZoom {
public:
    virtual ~MainViewAutoZoom() = default;
    virtual int32_t ComputeScale(int32_t distance, int32_t speedKmh) = 0;
    virtual void SetNormalZoom(int32_t scale) = 0;
    virtual int32_t NormalZoom() const = 0;
    virtual void Reset() = 0;
    virtual void SetActive(bool on) = 0;
    virtual bool IsActive() const = 0;
    // The user's own zoom holds the scale for now.
    virtual bool IsSuspended() const = 0;
};

// The dialog's side of the navigation controller's events.
class MainViewNaviEvents {
public:
    virtual ~MainViewNaviEvents() = default;
    virtual void OnNaviEvent(int32_t event) = 0;
    virtual void OnRoutePointsChanged() = 0;
};

class MainViewServices {
public:
    virtual ~MainViewServices() = default;

    // --- The map view and the widgets' sources (each may be null) --------
    virtual MapViewServices ViewServices() = 0;
    virtual MapLayerSet* LayerSet() = 0;
    // Whether the current map set can be shown in 3D.
    virtual bool MapOffers3D() = 0;
    virtual std::string ProgramFolder() = 0;
    virtual VehicleSource* Vehicle() = 0;
    virtual std::unique_ptr<HeadingFilter> NewHeadingFilter() = 0;
    // Never null: the POI list cannot live without its sources.
    virtual PoiListServices& PoiList() = 0;
    virtual PoiWarningSource* PoiWarner() = 0;
    virtual ManeuverPageSource* ManeuverPage() = 0;
    virtual SubDialogFactory* SubDialogs() = 0;
    virtual SpeedCameraStore* SpeedCameras() = 0;
    virtual RoadSpeedReader& RoadSpeed() = 0;
    virtual std::unique_ptr<MainViewAutoZoom> NewAutoZoomer(int32_t scale) = 0;

    // --- Registration ---------------------------------------------------
    // The receiver's position listener, then the POI warner's, then the
    // status listener, then the navigator's events.
    virtual void AddListeners(GpsListener* position, GpsStatusListener* status,
                              MainViewNaviEvents* navi) = 0;
    virtual void RemoveListeners(GpsListener* position, GpsStatusListener* status,
                                 MainViewNaviEvents* navi) = 0;
    virtual void AddMapDisplay(MapDisplayApi* api) = 0;
    virtual void RemoveMapDisplay(MapDisplayApi* api) = 0;
    virtual void AddLaneDisplay(LaneListener* lanes) = 0;
    virtual void RemoveLaneDisplay(LaneListener* lanes) = 0;

    // --- GPS receiver ---------------------------------------------------
    virtual MainViewFix Fix() = 0;
    virtual MainViewRoad Road() = 0;
    virtual bool IsGpsUnavailable() = 0;
    virtual void SetDrawTime(int32_t ms) = 0;
    virtual void SetFullRateNotify(bool on) = 0;
    virtual void SetUpdateInterval(int32_t ms) = 0;
    virtual void StartSimulation() = 0;
    virtual void ResumeGps(bool used) = 0;
    virtual void LoadLastPosition() = 0;
    virtual void ApplyMatcherSettings() = 0;
    // The local time of the receiver's clock.
    virtual platform::SystemTime ZoneTime() = 0;

    // --- GPS log --------------------------------------------------------
    virtual bool IsLogging() = 0;
    virtual void StopLog() = 0;
    // Starts a new log; its path, or empty when it could not start.
    virtual std::string StartLog() = 0;
    // Bytes free on the volume of the logs folder; -1 when unknown.
    virtual int64_t LogSpaceFree() = 0;

    // --- Navigation controller -----------------------------------------
    virtual int32_t NaviState() = 0;
    // The route point the last failed calculation found no road near.
    enum OffRoadEnd : int32_t { kNoOffRoadEnd, kOffRoadStart, kOffRoadDestination, kOffRoadVia };
    virtual OffRoadEnd OffRoadRoutePoint() = 0;
    virtual bool HasNaviInfo() = 0;
    // Hands the position to the model and reads it back; false without one.
    virtual bool UpdateGuidance(int32_t x, int32_t y, int32_t speedKmh, int32_t heading,
                                MainViewGuidance& out) = 0;
    // The model's progress to the voice guide.
    virtual void AnnounceProgress() = 0;
    virtual NaviInfoTexts* PanelTexts() = 0;
    // The model's arrow of the next manoeuvre (empty without one).
    virtual void ManeuverImage(BitmapHandle& out) = 0;
    virtual void ClearManeuverImages() = 0;
    virtual bool HasRequestedCalculation() = 0;
    virtual void RunRequestedCalculation() = 0;
    virtual void StopNavigation() = 0;
    virtual void Recalculate(int32_t routeDistance) = 0;
    virtual int32_t CountExactViaPoints() = 0;
    virtual void RemoveFirstViaPoint() = 0;
    virtual std::vector<Location> ViaPoints() = 0;
    virtual Location Start() = 0;
    virtual Location Destination() = 0;
    virtual void SetAvoidBlockade(bool on) = 0;
    // The current GPS position becomes the start, named with the text, and
    // a route is calculated; false without a GPS location.
    virtual bool NavigateFromGpsPosition(const std::string& name) = 0;
    // The route's point records in degrees; empty without a route.
    virtual std::vector<RoutePointDegrees> RoutePoints() = 0;
    // Great-circle metres through the route's coordinate system.
    virtual int32_t RouteDistance(const RoutePointDegrees& a, const RoutePointDegrees& b) = 0;
    // The route's bounding box in degrees; false without a route.
    virtual bool RouteBounds(double& west, double& south, double& east, double& north) = 0;
    // The route (and with navi the navigation layer) drawn on the map;
    // false when there is no route.
    virtual bool ShowRoute(MapView& view) = 0;
    virtual bool ShowNaviLayer(MapView& view) = 0;

    // --- Voice, promotion, POIs, other dialogs --------------------------
    virtual void PlayEventPrompt(int32_t event, int32_t mode) = 0;
    // The promotion's picture, display time and sound file; false when none.
    virtual bool TakePromotion(BitmapHandle& picture, uint32_t& displayMs, std::string& sound) = 0;
    virtual void ApplyPoiShowType() = 0;
    virtual void MergeCsvFile(const std::string& name) = 0;
    // Runs the map-point action dialog at the point; its end code, -1 when
    // the dialog does not exist.
    virtual int RunMapPointAction(double lon, double lat, double west, double south, double east,
                                  double north) = 0;
    // Runs the map-point action dialog on a traffic warning: the event's
    // whole 64-bit key and its position in millionths of a degree. Its end
    // code (6: the event was deleted), -1 when the dialog does not exist.
    virtual int RunTrafficEventAction(uint64_t eventKey, int32_t x, int32_t y) = 0;
    // The system idle timer pushed back.
    virtual void DeviceStep() = 0;
};
