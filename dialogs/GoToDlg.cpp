/*
 * Offers several ways to pick a destination, runs the picked one as a modal dialog and turns its
 * end code into an outcome for this page. OnControlEvent finds the source by button id, and
 * HandleSubDialogResult is the one place that interprets the end codes. The pick on the map does
 * more: NavigateToMapPoint changes the route itself and requests a calculation. OnClose then
 * starts whatever calculation was requested.
 */
#include "dialogs/GoToDlg.h"

#include <utility>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/AddFromMapDlg.h"
#include "dialogs/AddressMainDlg.h"
#include "dialogs/DorvalixContactsDlg.h"
#include "dialogs/FavMainDlg.h"
#include "dialogs/PositionDlg.h"
#include "dialogs/RecentPlacesDlg.h"
#include "mapscreen/SubDialogFactory.h"
#include "ui/LabelButton.h"

GoToDlg::GoToDlg(DestinationServices services, SubDialogFactory* screens)
    : PagedDlg("GoToDlg"), services_(std::move(services)), screens_(screens) {}

int GoToDlg::OnCreate() {
    PagedDlg::OnCreate();
    // The sources in page order; those without a screen are not made, so
    // that a page holding only them is dropped. The address entry needs the
    // map's address search, the pick on the map a map to draw. The fleet
    // contacts are made hidden: there is no service to fill them.
    const bool addresses = services_.addresses != nullptr && services_.addressSearch != nullptr;
    const struct {
        const char* name;
        int id;
        bool available;
        bool shown;
    } buttons[] = {
        {"OneHistory", kRecentId, true, true},
        {"Address", kAddressId, addresses, true},
        {"Favorites", kFavouritesId, true, true},
        {"Poi", kPoiId, bool(poiSearch_), true},
        {"FromMap", kFromMapId, services_.mapView != nullptr, true},
        {"Coordinates", kCoordinatesId, true, true},
        {"Dorvalix", kContactsId, true, false},
    };
    for (const auto& b : buttons) {
        // Availability is read only here, so the services and poiSearch_ must be in place before
        // OnCreate. The map branch of OnControlEvent relies on this and does not check mapView
        // again.
        if (!b.available) continue;
        auto* button = new LabelButton("", b.id, b.name);
        button->SetVisible(b.shown);
        button->SetTextMultiline(true);
        button->AddListener(this);
        AddItem(button, false);
    }
    return 0;
}

void GoToDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr) return;
    if (code == 1 && sender->Id() == kRecentId) {
        // The result is declared outside the inner block so that the dialog is destroyed before
        // its code is handled; handling may open the route menu or close this page. The other
        // sources follow the same pattern.
        int result = kEndBack;
        {
            RecentPlacesDlg recent(services_);
            recent.SetGoToVariant(true);
            result = recent.DoModal();
        }
        HandleSubDialogResult(result);
    } else if (code == 1 && sender->Id() == kFavouritesId) {
        int result = kEndBack;
        {
            FavMainDlg favourites(services_);
            favourites.ShowDestinationButtons(true);
            result = favourites.DoModal();
        }
        HandleSubDialogResult(result);
    } else if (code == 1 && sender->Id() == kAddressId) {
        int result = kEndBack;
        {
            AddressMainDlg address(services_);
            address.ShowDestinationButtons(true);
            result = address.DoModal();
        }
        HandleSubDialogResult(result);
    } else if (code == 1 && sender->Id() == kPoiId && poiSearch_) {
        // The search runs its own screens and returns an end code like a dialog's. While it is
        // unset, the event falls through to the base class.
        HandleSubDialogResult(poiSearch_());
    } else if (code == 1 && sender->Id() == kFromMapId) {
        NavigateToMapPoint();
    } else if (code == 1 && sender->Id() == kContactsId) {
        int result = kEndBack;
        {
            DorvalixContactsDlg contacts;
            result = contacts.DoModal();
        }
        HandleSubDialogResult(result);
    } else if (code == 1 && sender->Id() == kCoordinatesId) {
        int result = kEndBack;
        {
            PositionDlg position(services_);
            position.SetGoToVariant(true);
            result = position.DoModal();
        }
        HandleSubDialogResult(result);
    } else {
        PagedDlg::OnControlEvent(sender, code);
    }
}

void GoToDlg::NavigateToMapPoint() {
    int result = kEndBack;
    // A placeholder that is used only after kEndOk, when the dialog's point has replaced it.
    Location point = Location::MakePoint(true);
    {
        AddFromMapDlg map(services_);
        map.SetPurpose(AddFromMapDlg::kDestination);
        result = map.DoModal();
        // The point has to be copied out here, because the dialog is gone after the closing brace.
        point = map.GetPoint();
    }
    // Any other ending leaves the existing route untouched.
    if (result != kEndOk) return HandleSubDialogResult(result);
    // The tap made the point the destination; the via points of an older
    // route go, and the route is calculated at once, simulated when no
    // receiver is in use, without asking.
    if (RoutePoints* route = services_.route) {
        // The old points go first, then the destination is set, and the calculation is requested
        // last, when the route already holds the new point.
        route->ClearRoutePoints(false);
        route->SetDestination(point);
        // Missing settings count as no receiver in use. With GpsUsed at 0 the request is made with
        // true, a simulated drive; with 1 it is made with false.
        const bool gpsUsed = services_.settings != nullptr &&
                             services_.settings->GetInt(SettingSection::Gps, SettingKey::GpsUsed) != 0;
        route->RequestCalculation(!gpsUsed);
    }
    // The page returns to the map even when there is no route object to change.
    HandleSubDialogResult(kEndBackToMap);
}

void GoToDlg::HandleSubDialogResult(int code) {
    switch (code) {
        case kEndOk:
            SetEndCode(kEndOk);
            break;
        case kEndRouteMenu: {
            // The route menu's own end code goes through this switch again, so leaving the menu
            // with kEndBackToMap closes this page as well. A negative code is dropped and the page
            // stays.
            const int routeCode = RunSubDialog(screens_, SubDialog::RouteMain);
            if (routeCode >= 0) HandleSubDialogResult(routeCode);
            break;
        }
        case kEndBackToMap:
        case kEndWindowClosed:
            SetEndCode(code);
            Close();
            break;
        // Codes such as kEndBack change nothing, so the user is back on this page and can pick
        // another source.
        default:
            break;
    }
}

int GoToDlg::OnClose() {
    // Requests are only noted while the page is open and start here, before the base class closes
    // it.
    if (services_.route) services_.route->StartRequestedCalculation();
    return PagedDlg::OnClose();
}
