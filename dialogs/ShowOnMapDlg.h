// One place shown on a full-size map: a marker at the place, the calculated
// route when there is one (drawn again when a route becomes ready, taken off
// when it is removed) and the map's tool bars. A tap on the map opens the
// map-point actions there; when they asked for a route, or closed every
// dialog, this screen closes too (end code 3). The view opens at scale 60
// on the place, 200 for an address without house number. Keys go to the
// map (arrows pan, X and Z zoom). Back and BackBack end with 1 and 3 and put
// the place's position back as it was handed over. Without a place the map
// opens on the saved map state and shows no marker. The place is borrowed
// and must outlive the dialog's run. UI thread only.
#pragma once

#include <cstdint>

#include "base/Location.h"
#include "mapscreen/MainViewServices.h"
#include "ui/StdDialog.h"

class MapView;
class StackPanel;

class ShowOnMapDlg : public StdDialog, public MainViewNaviEvents {
public:
    static constexpr int kMapToolBarId = 19;
    static constexpr int kNavToolBarId = 29;
    static constexpr int32_t kPlaceScale = 60;
    static constexpr int32_t kTownScale = 200;
    // Skin symbols of the marker.
    static constexpr int32_t kPlaceSymbol = 191;
    static constexpr int32_t kPoiSymbol = 193;
    static constexpr const char* kMarkerName = "point_loc";

    // services (borrowed) give the map, the route and the map-point actions.
    explicit ShowOnMapDlg(MainViewServices& services);
    ~ShowOnMapDlg() override;
    ShowOnMapDlg(const ShowOnMapDlg&) = delete;
    ShowOnMapDlg& operator=(const ShowOnMapDlg&) = delete;

    // Before the dialog runs: the place (borrowed) and its view.
    void SetLocation(Location* place);

    int OnCreate() override;
    int OnClose() override;
    void OnLayout() override;
    void OnKey(uint32_t key) override;
    void OnControlEvent(UiElement* sender, int code) override;
    void OnBack() override;
    void OnBackBack() override;

    // MainViewNaviEvents: a ready route is drawn, a removed one taken off.
    void OnNaviEvent(int32_t event) override;
    void OnRoutePointsChanged() override {}

    MapView* View() const { return view_; }
    int32_t ViewScale() const { return scale_; }

private:
    void OnMapEvent(int code);
    void RestorePlace();
    void DrawRoute();

    MainViewServices& services_;
    MapView* view_ = nullptr;  // children, owned by the element tree
    StackPanel* mapToolBar_ = nullptr;
    StackPanel* navToolBar_ = nullptr;
    bool locationSet_ = false;
    int32_t centreX_ = 0, centreY_ = 0;  // millionths of a degree
    int32_t scale_ = kPlaceScale;
    Location* shown_ = nullptr;
    Location remembered_ = Location::MakePoint(true);
    bool listening_ = false;
};
