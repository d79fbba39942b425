/*
 * Turns a tap on one of five buttons into a search centre with a mode, then ends the dialog. The
 * GPS and route buttons settle the centre at once, while the address and coordinate buttons run a
 * nested dialog whose end code goes through Picked. Each successful path ends in Choose, which
 * stores centre and mode before it closes, so the opener reads them only after end code kEndOk.
 */
#include "dialogs/SearchAroundDlg.h"

#include <cmath>
#include <utility>
#include <vector>

#include "dialogs/AddressMainDlg.h"
#include "dialogs/PositionDlg.h"
#include "gps/NaviListener.h"
#include "mapscreen/MainViewServices.h"
#include "ui/LabelButton.h"

namespace {

// Rounds to the nearest millionth instead of cutting off: 8.1234567 becomes 8123457, not 8123456.
int32_t Millionths(double degrees) { return int32_t(std::lround(degrees * 1e6)); }

}  // namespace

SearchAroundDlg::SearchAroundDlg(DestinationServices services, MainViewServices& map)
    : PagedDlg("SearchAroundDlg"), services_(std::move(services)), map_(map) {}

int SearchAroundDlg::OnCreate() {
    PagedDlg::OnCreate();
    // Read once, so the two route buttons keep this state while the dialog is open; their handlers
    // test the route again.
    const bool hasRoute = !map_.RoutePoints().empty();
    const struct {
        const char* name;
        int id;
        bool enabled;
    } buttons[] = {
        {"Gps", kGpsId, true},
        {"Address", kAddressId, true},
        {"Pos", kPosId, true},
        {"Route", kRouteId, hasRoute},
        {"RouteEnd", kRouteEndId, hasRoute},
    };
    for (const auto& b : buttons) {
        auto* button = new LabelButton("", b.id, b.name);
        button->SetVisible(true);
        button->SetEnabled(b.enabled);
        button->SetTextMultiline(true);
        button->AddListener(this);
        AddItem(button, false);
    }
    return 0;
}

void SearchAroundDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr || code != 1) {
        PagedDlg::OnControlEvent(sender, code);
        return;
    }
    switch (sender->Id()) {
        case kGpsId:
            ChooseGps(kCentreGps);
            break;
        case kAddressId:
            PickAddress();
            break;
        case kPosId:
            PickPosition();
            break;
        case kRouteId: {
            const std::vector<RoutePointDegrees> route = map_.RoutePoints();
            // Tested for empty again because front() needs an element. The mode stays
            // kCentreAlongRoute whichever point is taken.
            if (map_.NaviState() == kNaviRouteShownWithoutGuidance && !route.empty()) {
                Choose(Millionths(route.front().lon), Millionths(route.front().lat),
                       kCentreAlongRoute);
            } else {
                ChooseGps(kCentreAlongRoute);
            }
            break;
        }
        case kRouteEndId: {
            const std::vector<RoutePointDegrees> route = map_.RoutePoints();
            // Without a route the GPS position stands in, still under mode kCentreRouteEnd.
            if (!route.empty()) {
                Choose(Millionths(route.back().lon), Millionths(route.back().lat),
                       kCentreRouteEnd);
            } else {
                ChooseGps(kCentreRouteEnd);
            }
            break;
        }
        default:
            PagedDlg::OnControlEvent(sender, code);
            break;
    }
}

void SearchAroundDlg::Choose(int32_t x, int32_t y, int mode) {
    centreX_ = x;
    centreY_ = y;
    mode_ = mode;
    SetEndCode(kEndOk);
    Close();
}

void SearchAroundDlg::ChooseGps(int mode) {
    const MainViewFix fix = map_.Fix();
    Choose(fix.x, fix.y, mode);
}

void SearchAroundDlg::PickAddress() {
    int code = kEndBack;
    Location picked = Location::MakePoint(true);
    {
        AddressMainDlg address(services_);
        address.SetSelectOnly(true);
        code = address.DoModal();
        // The address is copied out while the nested dialog still exists; the block then destroys
        // that dialog before Picked may close this one.
        if (code == kEndOk) picked = Location::CopyConstruct(address.GetAddress());
    }
    Picked(code, picked, kCentreAddress);
}

void SearchAroundDlg::PickPosition() {
    int code = kEndBack;
    Location picked = Location::MakePoint(true);
    {
        PositionDlg position(services_);
        position.SetPickMode(true);
        code = position.DoModal();
        if (code == kEndOk) picked = position.GetLocation();
    }
    Picked(code, picked, kCentreTyped);
}

void SearchAroundDlg::Picked(int code, const Location& place, int mode) {
    // A plain back matches neither branch, so this dialog stays open for another choice.
    if (code == kEndOk) {
        Choose(place.x, place.y, mode);
    } else if (code == kEndBackToMap || code == kEndWindowClosed) {
        EndUnlessBack(*this, code);
    }
}
