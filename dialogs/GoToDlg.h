// The destination menu opened from the start menu: one button per source
// of places, each opening that source's dialog in its go-to variant (with
// the buttons that navigate to or show the chosen place): the recent
// places, the address entry (when the map set has an address search), the
// favourites, the POI search (when the opener provides it), the pick on the
// map (with a map to draw), whose tapped point becomes the destination of
// a route calculated at once (the menu then ends with 3), and the
// coordinate entry; the fleet contacts' button is made hidden, as no
// service fills that list.
// End codes of a source dialog: 0 keeps the menu open (its own end code
// 0), 2 opens the route menu and handles its code the same way, 3 and 4
// end the menu with that code, 1 nothing. When the menu closes, a route
// that a source dialog asked for starts. UI thread only.
#pragma once

#include <functional>

#include "dialogs/DestinationServices.h"
#include "ui/PagedDlg.h"

class SubDialogFactory;

class GoToDlg : public PagedDlg {
public:
    static constexpr int kFavouritesId = 4;
    static constexpr int kPoiId = 5;
    static constexpr int kFromMapId = 6;
    static constexpr int kCoordinatesId = 7;
    static constexpr int kRecentId = 8;
    static constexpr int kContactsId = 9;
    static constexpr int kAddressId = 13;
    // End code of a source dialog that leads into the route menu.
    static constexpr int kEndRouteMenu = 2;

    // `screens` (borrowed, may be null) makes the route menu.
    GoToDlg(DestinationServices services, SubDialogFactory* screens);
    // What the menu hands the screens it opens.
    const DestinationServices& Services() const { return services_; }
    // Before the menu runs: runs the POI search in its go-to variant and
    // answers its end code; without it the POI button is not made.
    void SetPoiSearch(std::function<int()> run) { poiSearch_ = std::move(run); }
    bool OffersPoiSearch() const { return bool(poiSearch_); }

    // The paged dialog, then the source buttons that have a screen, in page
    // order.
    int OnCreate() override;
    void OnControlEvent(UiElement* sender, int code) override;
    // Starts the route asked for while the menu was open.
    int OnClose() override;

    void HandleSubDialogResult(int code);

private:
    // The pick on the map: the point taken becomes the destination, the via
    // points go and the route is calculated; the menu ends with 3.
    void NavigateToMapPoint();

    DestinationServices services_;
    SubDialogFactory* screens_;
    std::function<int()> poiSearch_;
};
