// What the map-point action dialog asks of the program, answered by the
// program's services as they are at the call: the open map set, the user
// POIs and the traffic manager for what lies at a point and its
// description, the navigation controller for the route points and the
// calculation, the location history (saved after every entry), the POI
// catalogue and the telephone. A service that is not there answers
// "nothing there" or "refused", so the map screen may keep this for the
// program's whole life. The GPS log is the one the map's track layer shows.
// UI thread only.
#pragma once

#include <memory>

#include "dialogs/MapPointServices.h"

class ProgramServices;

class ProgramMapPointServices : public MapPointServices {
public:
    // `services` outlives this object.
    explicit ProgramMapPointServices(ProgramServices& services) : services_(services) {}

    // Empty without a map manager, its layers or the settings.
    std::vector<MapInfoRecord> PickAt(const RectD& view, double x, double y) override;
    std::string DescribePosition(double x, double y) override;
    bool HasRoute() const override;
    void ClearRoutePoints() override;
    // 0 without a controller.
    int SetDestination(const Location& place) override;
    int AddViaPoint(const Location& place) override;
    bool StartIsSet() const override;
    void RequestCalculation(bool simulate) override;
    void RememberPlace(int32_t kind, int32_t x, int32_t y, const std::string& name) override;
    bool DeleteUserPoi(int64_t id) override;
    void DeleteUserTrafficEvent(uint32_t lo, uint32_t hi) override;
    bool FindSubcategory(int32_t subcategoryId, std::string& name, int32_t& iconId) const override;
    bool HasSpeedLimit(int32_t categoryId, int32_t subcategoryId) const override;
    void Dial(const std::string& number) override;
    FavouritesList* Favourites() override;
    // The on-screen keyboard.
    int EnterText(std::string& text) override;
    // The user-POI names are typed with the POI-name filter (2 to 80
    // characters).
    UserPoiServices UserPois() override;
    // The traffic event editor over the program's traffic manager.
    bool EditsTrafficEvents() const override;
    int EditTrafficEvent(const MapInfoRecord& record) override;
    // A road of "drogi_wszystkie" whose id has none of the bits 0x3C0 in
    // its high word.
    bool RoadAt(double x, double y, PickedRoad& road) override;
    int AddTrafficEvent(const PickedRoad& road) override;
    std::string GpsLogName() override;
    std::vector<std::pair<int32_t, int32_t>> GpsLogSeries(bool altitudes) override;
    std::vector<std::string> GpsLogSummary() override;

private:
    // A picker over the open map set, the user POIs, the shown GPS log and
    // the traffic events; null without a map manager, its layers or the
    // settings.
    std::unique_ptr<MapPicker> MakePicker();

    ProgramServices& services_;
};
