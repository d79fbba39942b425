#include "dialogs/GoToDlg.h"

#include <utility>

#include "dialogs/AddFromMapDlg.h"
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
    // that a page holding only them is dropped.
    const struct {
        const char* name;
        int id;
        bool available;
    } buttons[] = {
        {"OneHistory", kRecentId, true},    {"Address", kAddressId, false},
        {"Favorites", kFavouritesId, true}, {"Poi", kPoiId, false},
        {"FromMap", kFromMapId, services_.mapView != nullptr},
        {"Coordinates", kCoordinatesId, true},
        {"Dorvalix", kContactsId, false},
    };
    for (const auto& b : buttons) {
        if (!b.available) continue;
        auto* button = new LabelButton("", b.id, b.name);
        button->SetVisible(true);
        button->SetTextMultiline(true);
        button->AddListener(this);
        AddItem(button, false);
    }
    return 0;
}

void GoToDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr) return;
    if (code == 1 && sender->Id() == kRecentId) {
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
    } else if (code == 1 && sender->Id() == kFromMapId) {
        int result = kEndBack;
        {
            AddFromMapDlg map(services_);
            map.SetPurpose(AddFromMapDlg::kMapActions);
            result = map.DoModal();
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

void GoToDlg::HandleSubDialogResult(int code) {
    switch (code) {
        case kEndOk:
            SetEndCode(kEndOk);
            break;
        case kEndRouteMenu: {
            const int routeCode = RunSubDialog(screens_, SubDialog::RouteMain);
            if (routeCode >= 0) HandleSubDialogResult(routeCode);
            break;
        }
        case kEndBackToMap:
        case kEndWindowClosed:
            SetEndCode(code);
            Close();
            break;
        default:
            break;
    }
}

int GoToDlg::OnClose() {
    if (services_.route) services_.route->StartRequestedCalculation();
    return PagedDlg::OnClose();
}
