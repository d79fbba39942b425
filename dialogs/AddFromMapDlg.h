// A map to pick a point on. The map opens where the map screen was last
// left (MapCenterX, MapCenterY and MapZoom of the map state) with the
// route's start, via and destination markers; a tap shows the selection
// marker and a tap on the marker takes the point. The point becomes a
// map-point location in millionths of a degree (cut toward zero), named by
// the map's description of the position, and is used by purpose:
//   0 the map-point actions open for it (their end code is taken),
//   1 it becomes the route's start, 2 the destination,
//   3 the location actions open for it as a via point (not exact),
//   4 and 5 it is only handed back (a favourite, another use).
// Every purpose but 0 remembers the point in the location history. A
// route calculation asked for meanwhile is started. The dialog then ends
// with 0 (the opener reads GetPoint), with 3 when the actions closed
// everything, or stays open for another tap (a cancelled action, an
// unknown purpose). Without map view services there is nothing to tap and
// only Back ends it. UI thread only.
#pragma once

#include "base/Location.h"
#include "dialogs/DestinationServices.h"
#include "ui/StdDialog.h"

class MapView;

class AddFromMapDlg : public StdDialog {
public:
    enum Purpose : int {
        kMapActions = 0,
        kStart = 1,
        kDestination = 2,
        kVia = 3,
        kFavourite = 4,
        kOther = 5,
    };

    explicit AddFromMapDlg(DestinationServices services);

    // Before the dialog runs.
    void SetPurpose(int purpose) { purpose_ = purpose; }
    int Purpose() const { return purpose_; }
    // The point taken last (an empty exact map point before any).
    const Location& GetPoint() const { return point_; }
    MapView* View() const { return view_; }

    int OnCreate() override;
    void OnControlEvent(UiElement* sender, int code) override;
    void OnKey(uint32_t key) override;
    int OnClose() override;

    // Takes (lon, lat) in degrees as if tapped on the map: names the point,
    // acts by purpose and ends or stays as described above.
    void TakePoint(double lon, double lat);

private:
    // 0 or 2 end with OK, 3 ends with 3, anything else keeps the map.
    int ActByPurpose();

    DestinationServices services_;
    int purpose_ = kMapActions;
    Location point_ = Location::MakePoint(true);
    MapView* view_ = nullptr;
};
