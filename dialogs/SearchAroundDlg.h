// The choice of where a POI search looks around: the GPS position, an
// address (the address entry hands one back), typed coordinates, along the
// calculated route or at its end. "Route" and "RouteEnd" are enabled only
// while there is a calculated route; "Route" starts at the route's first
// point only while the route is shown without guidance, else at the GPS
// position. End codes: 0 a centre was chosen (read CentreX, CentreY and
// Mode), 1 back, 3 close every dialog back to the map. UI thread only.
#pragma once

#include <cstdint>

#include "dialogs/DestinationServices.h"
#include "ui/PagedDlg.h"

class LabelButton;
class Location;
class MainViewServices;

class SearchAroundDlg : public PagedDlg {
public:
    static constexpr int kGpsId = 20;
    static constexpr int kAddressId = 21;
    static constexpr int kPosId = 22;
    static constexpr int kRouteId = 23;
    static constexpr int kRouteEndId = 24;
    // Centre modes, as the POI search keeps them.
    static constexpr int kCentreGps = 0;
    static constexpr int kCentreAddress = 1;
    static constexpr int kCentreRouteEnd = 2;
    static constexpr int kCentreAlongRoute = 3;
    static constexpr int kCentreTyped = 4;

    // services hand on to the address and coordinate entries; map (borrowed)
    // gives the GPS position and the route.
    SearchAroundDlg(DestinationServices services, MainViewServices& map);

    int OnCreate() override;
    void OnControlEvent(UiElement* sender, int code) override;

    // The chosen centre, millionths of a degree, and its mode.
    int32_t CentreX() const { return centreX_; }
    int32_t CentreY() const { return centreY_; }
    int CentreMode() const { return mode_; }

private:
    void Choose(int32_t x, int32_t y, int mode);
    void ChooseGps(int mode);
    void PickAddress();
    void PickPosition();
    // A place handed back by the address or coordinate entry (end code 0)
    // becomes the centre; 3 and 4 close this dialog too.
    void Picked(int code, const Location& place, int mode);

    DestinationServices services_;
    MainViewServices& map_;
    int32_t centreX_ = 0, centreY_ = 0;
    int mode_ = kCentreGps;
};
