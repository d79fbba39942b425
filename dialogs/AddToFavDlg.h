// The menu of place sources for a new favourite: the GPS position (only
// while the receiver has a position), an address (the address entry, when
// the map set has an address search), a POI (the POI search, when the
// program has one), a pick on the map and typed coordinates. Each asks for
// the favourite's name on the keyboard, the favourites list's default name
// offered first (and taken for an empty answer); the POI search offers the
// POI's own name instead. The place is handed back (GetLocation, after end
// code 0) for the opener to add, except a pick on the map, which is added
// at once and ends the menu with 1, so that the opener does not add it
// twice. End codes: 0 a place was chosen, 1 back or already added, 3 back
// to the map. UI thread only.
#pragma once

#include <memory>

#include "base/Location.h"
#include "dialogs/DestinationServices.h"
#include "ui/PagedDlg.h"

class AddToFavDlg : public PagedDlg {
public:
    static constexpr int kGpsId = 10;
    static constexpr int kAddressId = 11;
    static constexpr int kPoiId = 13;
    static constexpr int kFromMapId = 14;
    static constexpr int kCoordinatesId = 15;

    explicit AddToFavDlg(DestinationServices services);
    ~AddToFavDlg() override;

    // The chosen place; an empty map point before any.
    const Location& GetLocation() const { return *location_; }

    int OnCreate() override;
    void OnControlEvent(UiElement* sender, int code) override;

private:
    // Answers the keyboard's end code; with 0 `name` is the typed name or,
    // for an empty answer, the default one.
    int AskName(std::string& name);
    int FromGps();
    int FromAddress();
    int FromPoi();
    int FromMap();
    int FromCoordinates();
    void Finish(int code);

    DestinationServices services_;
    std::unique_ptr<Location> location_;
};
