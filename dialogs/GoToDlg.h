// The destination menu opened from the start menu: one button per source
// of places, each opening that source's dialog in its go-to variant (with
// the buttons that navigate to or show the chosen place). The recent places,
// the favourites, the coordinate entry and (with a map to draw) the pick on
// the map, which offers the map-point actions, are offered; the address
// entry, the POI search and the fleet contacts have no screen in the
// program yet, so their buttons are not made (a page left without buttons
// is dropped).
// End codes of a source dialog: 0 keeps the menu open (its own end code
// 0), 2 opens the route menu and handles its code the same way, 3 and 4
// end the menu with that code, 1 nothing. When the menu closes, a route
// that a source dialog asked for starts. UI thread only.
#pragma once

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

    // The paged dialog, then the source buttons that have a screen, in page
    // order.
    int OnCreate() override;
    void OnControlEvent(UiElement* sender, int code) override;
    // Starts the route asked for while the menu was open.
    int OnClose() override;

    void HandleSubDialogResult(int code);

private:
    DestinationServices services_;
    SubDialogFactory* screens_;
};
