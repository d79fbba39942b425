#include "dialogs/AddToFavDlg.h"

#include <string>
#include <utility>

#include "dialogs/AddFromMapDlg.h"
#include "dialogs/AddressMainDlg.h"
#include "dialogs/PositionDlg.h"
#include "search/FavouritesList.h"
#include "ui/LabelButton.h"

namespace {

// The fix states in which the receiver has a position.
bool HasPosition(int fix) { return fix == 1 || fix == 2; }

}  // namespace

AddToFavDlg::AddToFavDlg(DestinationServices services)
    : PagedDlg("AddToFavDlg"),
      services_(std::move(services)),
      location_(std::make_unique<Location>(Location::MakePoint(true))) {}

AddToFavDlg::~AddToFavDlg() = default;

int AddToFavDlg::OnCreate() {
    PagedDlg::OnCreate();
    int32_t x = 0, y = 0;
    const bool gps = services_.gpsFix && HasPosition(services_.gpsFix(x, y));
    const bool addresses = services_.addresses != nullptr && services_.addressSearch != nullptr;
    const struct {
        const char* name;
        int id;
        bool made;
        bool enabled;
    } buttons[] = {
        {"NewFavGps", kGpsId, bool(services_.gpsFix), gps},
        {"Address", kAddressId, addresses, true},
        {"Poi", kPoiId, bool(services_.pickPoi), true},
        {"FromMap", kFromMapId, true, true},
        {"Coordinates", kCoordinatesId, true, true},
    };
    for (const auto& b : buttons) {
        if (b.made) AddPageButton(*this, b.name, b.id)->SetEnabled(b.enabled);
    }
    return 0;
}

void AddToFavDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr || code != 1) {
        PagedDlg::OnControlEvent(sender, code);
        return;
    }
    switch (sender->Id()) {
        case kGpsId:
            Finish(FromGps());
            break;
        case kAddressId:
            Finish(FromAddress());
            break;
        case kPoiId:
            Finish(FromPoi());
            break;
        case kFromMapId:
            Finish(FromMap());
            break;
        case kCoordinatesId:
            Finish(FromCoordinates());
            break;
        default:
            PagedDlg::OnControlEvent(sender, code);
            break;
    }
}

void AddToFavDlg::Finish(int code) {
    if (code == kEndOk || code == kEndBackToMap || code == kEndWindowClosed) {
        SetEndCode(code);
        Close();
    } else {
        ResumeRedraw();
    }
}

int AddToFavDlg::AskName(std::string& name) {
    const std::string fallback =
        services_.favourites ? services_.favourites->MakeDefaultName() : std::string();
    name = fallback;
    const int code = services_.enterText ? services_.enterText(name) : kEndOk;
    if (code == kEndOk && FavouritesList::IsBlankName(name)) name = fallback;
    return code;
}

int AddToFavDlg::FromGps() {
    int32_t x = 0, y = 0;
    // The fix may have gone since the menu opened.
    if (!services_.gpsFix || !HasPosition(services_.gpsFix(x, y))) return kEndBack;
    std::string name;
    const int code = AskName(name);
    if (code != kEndOk) return code;
    GpsLocation here;
    here.x = x;
    here.y = y;
    here.name = name;
    location_ = here.Clone();
    return kEndOk;
}

int AddToFavDlg::FromAddress() {
    AddressMainDlg address(services_);
    address.SetReturnMode(false);
    address.SetAskFavouriteName(true);
    const int code = address.DoModal();
    if (code == kEndOk) location_ = address.GetAddress().Clone();
    return code;
}

int AddToFavDlg::FromPoi() {
    PoiLocation chosen;
    const int code = services_.pickPoi(true, chosen);
    if (code == kEndOk) location_ = chosen.Clone();
    return code;
}

int AddToFavDlg::FromMap() {
    Location point = Location::MakePoint(true);
    {
        AddFromMapDlg map(services_);
        map.SetPurpose(AddFromMapDlg::kFavourite);
        const int code = map.DoModal();
        if (code != kEndOk) return code;
        point = map.GetPoint();
    }
    const int code = AskName(point.name);
    if (code != kEndOk) return code;
    if (services_.favourites) services_.favourites->AddLocation(point);
    // Added here: the opener must not add it again.
    SetEndCode(kEndBack);
    Close();
    return kEndBack;
}

int AddToFavDlg::FromCoordinates() {
    PositionDlg position(services_);
    position.SetPickMode(true);
    position.SetAskName(true);
    const int code = position.DoModal();
    if ((code == kEndOk || code == 2) && position.IsValid()) {
        location_ = position.GetLocation().Clone();
        return kEndOk;
    }
    return code;
}
