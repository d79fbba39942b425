// The actions offered for a place the user has chosen: navigate to it, add
// it as a via point (exactly, or only passing near when the place itself is
// not exact), show it on the map, or keep it as a favourite. With the
// via-only flag only the via-point actions are offered. Its title names the
// place. End codes: 1 back (the dialog stays open after an action that was
// cancelled), 2 a via point was added or the route dialog is wanted, 3 a
// route was asked for or everything closes back to the map, 0 the place was
// shown on the map. The show-on-map button is made only when that screen is
// provided, the favourite button only with a favourites list and a text
// entry.
// UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/DestinationServices.h"
#include "ui/PagedDlg.h"

class LabelButton;

class LocationActionDlg : public PagedDlg {
public:
    static constexpr int kGoToId = 4;
    static constexpr int kViaId = 5;
    static constexpr int kShowOnMapId = 6;
    static constexpr int kFavouriteId = 7;
    static constexpr int kViaNearId = 8;

    explicit LocationActionDlg(DestinationServices services);
    ~LocationActionDlg() override;

    // Keeps a clone of the place (the previous one is dropped) and the flag;
    // call before the dialog runs.
    void SetLocation(const Location& place, bool viaOnly);

    // The paged dialog, then the action buttons in page order, enabled as
    // the place and the flag allow; OK hidden.
    int OnCreate() override;
    void OnControlEvent(UiElement* sender, int code) override;

    // The title for a place: an exact address "street[ house], city", an
    // inexact one "city[, street]", the GPS position nothing, any other
    // place its name.
    static std::string TitleOf(const Location& place);

    const Location* Place() const { return location_.get(); }
    bool ViaOnly() const { return viaOnly_; }

private:
    void AddVia(bool exact);
    void ShowOnMap();
    // A POI to be shown: its subcategory, and the map's POIs when they are
    // hidden as a whole, become visible.
    void RevealPoi();
    void KeepAsFavourite();

    DestinationServices services_;
    std::unique_ptr<Location> location_;
    bool viaOnly_ = false;
};

// Runs the actions for a place modally and answers what its opener ends
// with: 3 after the place was shown on the map or everything closes, 4 when
// the window was closed, 2 for the route dialog, 1 (stay open) after back.
int RunLocationActions(const DestinationServices& services, const Location& place, bool viaOnly);
