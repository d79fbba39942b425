// The map screen's services over the program's own: the GPS receiver and
// its logger, the navigation controller and its navigation-information
// model, the voice guide, the map manager, the settings, the POI warner, the
// remote-control server, the map-point action dialog and the map screen's
// sources that ProgramServices keeps, and the road look-ahead's lane
// display. The map views get the program's favourites, user POIs, traffic
// layer, the navigation's road cache, vehicle and navigation state; the main
// map the guidance arrows. UI thread only.
#pragma once

#include <memory>
#include <string>

#include "mapscreen/MainViewServices.h"

class ProgramServices;

class ProgramMainView : public MainViewServices {
public:
    explicit ProgramMainView(ProgramServices& program);
    ~ProgramMainView() override;
    ProgramMainView(const ProgramMainView&) = delete;
    ProgramMainView& operator=(const ProgramMainView&) = delete;

    MapViewServices ViewServices() override;
    MapLayerSet* LayerSet() override;
    bool MapOffers3D() override;
    std::string ProgramFolder() override;
    VehicleSource* Vehicle() override;
    std::unique_ptr<HeadingFilter> NewHeadingFilter() override;
    PoiListServices& PoiList() override;
    PoiWarningSource* PoiWarner() override;
    ManeuverPageSource* ManeuverPage() override;
    SubDialogFactory* SubDialogs() override;
    SpeedCameraStore* SpeedCameras() override;
    RoadSpeedReader& RoadSpeed() override;
    std::unique_ptr<MainViewAutoZoom> NewAutoZoomer(int32_t scale) override;

    void AddListeners(GpsListener* position, GpsStatusListener* status,
                      MainViewNaviEvents* navi) override;
    void RemoveListeners(GpsListener* position, GpsStatusListener* status,
                         MainViewNaviEvents* navi) override;
    void AddMapDisplay(MapDisplayApi* api) override;
    void RemoveMapDisplay(MapDisplayApi* api) override;
    void AddLaneDisplay(LaneListener* display) override;
    void RemoveLaneDisplay(LaneListener* display) override;

    MainViewFix Fix() override;
    MainViewRoad Road() override;
    bool IsGpsUnavailable() override;
    void SetDrawTime(int32_t) override {}
    void SetFullRateNotify(bool on) override;
    void SetUpdateInterval(int32_t ms) override;
    void StartSimulation() override;
    void ResumeGps(bool used) override;
    void LoadLastPosition() override;
    void ApplyMatcherSettings() override;
    platform::SystemTime ZoneTime() override;

    bool IsLogging() override;
    void StopLog() override;
    std::string StartLog() override;
    int64_t LogSpaceFree() override;

    int32_t NaviState() override;
    OffRoadEnd OffRoadRoutePoint() override;
    bool HasNaviInfo() override;
    bool UpdateGuidance(int32_t x, int32_t y, int32_t speedKmh, int32_t heading,
                        MainViewGuidance& out) override;
    void AnnounceProgress() override;
    NaviInfoTexts* PanelTexts() override;
    void ManeuverImage(BitmapHandle& out) override;
    void ClearManeuverImages() override;
    bool HasRequestedCalculation() override;
    void RunRequestedCalculation() override;
    void StopNavigation() override;
    void Recalculate(int32_t routeDistance) override;
    int32_t CountExactViaPoints() override;
    void RemoveFirstViaPoint() override;
    std::vector<Location> ViaPoints() override;
    Location Start() override;
    Location Destination() override;
    void SetAvoidBlockade(bool on) override;
    bool NavigateFromGpsPosition(const std::string& name) override;
    // The waypoints of the last calculation, while a route exists.
    std::vector<RoutePointDegrees> RoutePoints() override;
    int32_t RouteDistance(const RoutePointDegrees& a, const RoutePointDegrees& b) override;
    // The box around the route's waypoints.
    bool RouteBounds(double& west, double& south, double& east, double& north) override;
    bool ShowRoute(MapView& view) override;
    // The guidance arrows of the route over the navigation-information
    // model's progress; false without a route or a model.
    bool ShowNaviLayer(MapView& view) override;

    void PlayEventPrompt(int32_t event, int32_t mode) override;
    // The promotion's picture; its sound is not played yet.
    bool TakePromotion(BitmapHandle& picture, uint32_t& displayMs, std::string& sound) override;
    void ApplyPoiShowType() override;
    void MergeCsvFile(const std::string& name) override;
    int RunMapPointAction(double lon, double lat, double west, double south, double east,
                          double north) override;
    int RunTrafficEventAction(uint64_t eventKey, int32_t x, int32_t y) override;
    void DeviceStep() override {}

private:
    class Adapters;
    ProgramServices& program_;
    std::unique_ptr<Adapters> adapters_;
};
