// The menu of place sources for a route point, by purpose: 0 the start,
// 1 a via point, 2 the destination, 3 a place for another use (a new user
// POI). The sources are the GPS position (start only), recent places, an
// address (the address entry, when the map set has an address search),
// favourites, a POI (the POI search, when the program has one), a pick on
// the map and typed coordinates; each opens its own screen, and the place
// it hands back becomes the result (GetLocation, after end code 0). For a
// via point the sources open in their via variants (favourites and recent
// places offer the via actions, an address must be exact or goes through
// the location actions), a map pick goes through the location actions
// itself and a pick on the map in purposes 0 to 2 acts on the route at
// once, so that the menu then ends with 1 and its opener adds nothing. A
// via point taken from the favourites, recent places or coordinates is
// added through their location actions, and a POI is added at once, before
// the menu ends with 0; a POI the route refuses leaves the menu open. A new
// destination that would replace a route on its way is asked about first
// (declining leaves the menu open). The pages follow the layout:
// "AddToRouteDlg_a" (GPS first, the map last) for the start,
// "AddToRouteDlg" otherwise. End codes: 0 a place was chosen, 1 back or
// already acted on, 3 back to the map. UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/Location.h"
#include "dialogs/DestinationServices.h"
#include "ui/PagedDlg.h"

class AddToRouteDlg : public PagedDlg {
public:
    enum Purpose : int { kStart = 0, kVia = 1, kDestination = 2, kOther = 3 };

    static constexpr int kGpsId = 10;
    static constexpr int kAddressId = 11;
    static constexpr int kFavouriteId = 12;
    static constexpr int kPoiId = 13;
    static constexpr int kFromMapId = 14;
    static constexpr int kCoordinatesId = 15;
    static constexpr int kHistoryId = 16;

    // UI texts: the titles, and the offer to configure the GPS.
    static constexpr int32_t kTitleStart = 92;
    static constexpr int32_t kTitleDestination = 93;
    static constexpr int32_t kTitleVia = 81;
    static constexpr int32_t kConfigureGps = 11;
    static constexpr int32_t kConfigureGpsCaption = 12;

    explicit AddToRouteDlg(DestinationServices services);
    ~AddToRouteDlg() override;

    // 1 taken; 0 (refused) once the dialog runs.
    int SetPurpose(int purpose);
    int Purpose() const { return purpose_; }
    // The chosen place; an empty map point before any.
    const Location& GetLocation() const { return *location_; }

    int OnCreate() override;
    void OnControlEvent(UiElement* sender, int code) override;

private:
    void UseGps();
    int RunAddress();
    int RunPoi();
    int RunFavourites();
    int RunFromMap();
    int RunCoordinates();
    int RunHistory();
    // Keeps a clone of the place as the result.
    void Keep(const Location& place);
    // 0 (and 2) end with 0, 3 and 4 end with that code, 1 resumes.
    void Finish(int code);

    DestinationServices services_;
    int purpose_ = kVia;
    std::unique_ptr<Location> location_;
};
