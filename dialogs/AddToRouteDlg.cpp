#include "dialogs/AddToRouteDlg.h"

#include <utility>

#include "dialogs/AddFromMapDlg.h"
#include "dialogs/AddressMainDlg.h"
#include "dialogs/FavMainDlg.h"
#include "dialogs/PositionDlg.h"
#include "dialogs/RecentPlacesDlg.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"

namespace {

constexpr int kAddToRouteDlgMessageSize = 24;
// The title of a place for another use has no UI text.
constexpr const char* kOtherTitle = "??Pozycja POI??";

}  // namespace

AddToRouteDlg::AddToRouteDlg(DestinationServices services)
    : PagedDlg("AddToRouteDlg"),
      services_(std::move(services)),
      location_(std::make_unique<Location>(Location::MakePoint(true))) {}

AddToRouteDlg::~AddToRouteDlg() = default;

int AddToRouteDlg::SetPurpose(int purpose) {
    if (IsRunning()) return 0;
    purpose_ = purpose;
    SetLayoutName(purpose == kStart ? "AddToRouteDlg_a" : "AddToRouteDlg");
    return 1;
}

int AddToRouteDlg::OnCreate() {
    PagedDlg::OnCreate();
    switch (purpose_) {
        case kStart:
            Title()->SetTextById(kTitleStart);
            break;
        case kDestination:
            Title()->SetTextById(kTitleDestination);
            break;
        case kOther:
            SetTitle(kOtherTitle);
            break;
        default:
            Title()->SetTextById(kTitleVia);
            break;
    }
    // Registered in page order (for the start the map comes last, after the
    // coordinates); the layout decides where the pages break.
    const bool start = purpose_ == kStart;
    const bool addresses = services_.addresses != nullptr && services_.addressSearch != nullptr;
    const struct {
        const char* name;
        int id;
        bool made;
    } buttons[] = {
        {"GPS", kGpsId, start},
        {"OneHistory", kHistoryId, true},
        {"Address", kAddressId, addresses},
        {"FromFav", kFavouriteId, services_.favourites != nullptr},
        {"Poi", kPoiId, bool(services_.pickPoi)},
        {"FromMap", kFromMapId, !start},
        {"Coordinates", kCoordinatesId, true},
        {"FromMap", kFromMapId, start},
    };
    for (const auto& b : buttons) {
        if (b.made) AddPageButton(*this, b.name, b.id);
    }
    return 0;
}

void AddToRouteDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr || code != 1) {
        PagedDlg::OnControlEvent(sender, code);
        return;
    }
    switch (sender->Id()) {
        case kGpsId:
            UseGps();
            break;
        case kAddressId:
            Finish(RunAddress());
            break;
        case kPoiId:
            Finish(RunPoi());
            break;
        case kFavouriteId:
            Finish(RunFavourites());
            break;
        case kFromMapId:
            Finish(RunFromMap());
            break;
        case kCoordinatesId:
            Finish(RunCoordinates());
            break;
        case kHistoryId:
            Finish(RunHistory());
            break;
        default:
            PagedDlg::OnControlEvent(sender, code);
            break;
    }
}

void AddToRouteDlg::Keep(const Location& place) { location_ = place.Clone(); }

void AddToRouteDlg::Finish(int code) {
    // The opener sets the destination it is handed: a route on its way is
    // replaced only when the user agrees.
    if ((code == kEndOk || code == 2) && purpose_ == kDestination &&
        !ConfirmNewDestination(services_)) {
        location_ = std::make_unique<Location>(Location::MakePoint(true));
        code = kEndBack;
    }
    if (code == kEndOk || code == 2) {
        SetEndCode(kEndOk);
        Close();
    } else if (code == kEndBackToMap || code == kEndWindowClosed) {
        SetEndCode(code);
        Close();
    } else {
        ResumeRedraw();
    }
}

// Position 0 stands for wherever the receiver is when the route is
// calculated.
void AddToRouteDlg::UseGps() {
    int32_t x = 0, y = 0;
    const int fix = services_.gpsFix ? services_.gpsFix(x, y) : -1;
    if (fix == 3 && services_.configureGps) {
        const int answer = ShowMessage(kConfigureGps, 13, 14, nullptr, kConfigureGpsCaption,
                                       kAddToRouteDlgMessageSize, true);
        if (answer == 0) services_.configureGps();
    }
    Keep(GpsLocation());
    Finish(kEndOk);
}

int AddToRouteDlg::RunAddress() {
    AddressMainDlg address(services_);
    // A via point must be exact; others go in through the location actions.
    address.SetReturnMode(purpose_ == kVia);
    const int code = address.DoModal();
    if (code == kEndOk || code == 2) Keep(address.GetAddress());
    return code;
}

int AddToRouteDlg::RunPoi() {
    PoiLocation chosen;
    const int code = services_.pickPoi(false, chosen);
    if (code != kEndOk) return code;
    // A POI becomes a via point here: the opener adds only exact addresses.
    // One the route refuses (it says why) leaves the menu open.
    if (purpose_ == kVia && (services_.route == nullptr || !services_.route->AddViaPoint(chosen)))
        return kEndBack;
    Keep(chosen);
    return kEndOk;
}

int AddToRouteDlg::RunFavourites() {
    FavMainDlg favourites(services_);
    favourites.SetSelectMode(true);
    favourites.SetViaMode(purpose_ == kVia);
    const int code = favourites.DoModal();
    if (code == kEndOk || code == 2) Keep(favourites.GetChosen());
    return code;
}

int AddToRouteDlg::RunFromMap() {
    int code = kEndBack;
    {
        AddFromMapDlg map(services_);
        const int mapPurpose[] = {AddFromMapDlg::kStart, AddFromMapDlg::kVia,
                                  AddFromMapDlg::kDestination, AddFromMapDlg::kOther};
        map.SetPurpose(purpose_ >= kStart && purpose_ <= kOther ? mapPurpose[purpose_]
                                                                : AddFromMapDlg::kOther);
        code = map.DoModal();
        if (code == kEndOk && purpose_ == kOther) {
            Keep(map.GetPoint());
            return kEndOk;
        }
    }
    // The map has already set the start or destination or added the via
    // point: the opener must not act again.
    if (code == kEndOk) {
        SetEndCode(kEndBack);
        Close();
        return kEndBack;
    }
    return code;
}

int AddToRouteDlg::RunCoordinates() {
    PositionDlg position(services_);
    position.SetPickMode(true);
    position.SetViaOnly(purpose_ == kVia);
    const int code = position.DoModal();
    if ((code == kEndOk || code == 2) && position.IsValid()) Keep(position.GetLocation());
    return code;
}

int AddToRouteDlg::RunHistory() {
    RecentPlacesDlg recent(services_);
    recent.SetViaOnly(purpose_ == kVia);
    const int code = recent.DoModal();
    if ((code == kEndOk || code == 2) && recent.GetLocation() != nullptr)
        Keep(*recent.GetLocation());
    return code;
}
