#include "dialogs/LocationActionDlg.h"

#include <utility>

#include "base/Location.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "search/FavouritesList.h"
#include "search/PoiCategories.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"

namespace {

constexpr int kLocationActionDlgMessageSize = 24;

}  // namespace

LocationActionDlg::LocationActionDlg(DestinationServices services)
    : PagedDlg("LocationActionDlg"), services_(std::move(services)) {}

LocationActionDlg::~LocationActionDlg() = default;

void LocationActionDlg::SetLocation(const Location& place, bool viaOnly) {
    location_ = place.Clone();
    viaOnly_ = viaOnly;
}

std::string LocationActionDlg::TitleOf(const Location& place) {
    if (place.kind == kLocationGps) return {};
    const auto* address = dynamic_cast<const AddressLocation*>(&place);
    if (address == nullptr) return place.name;
    std::string title;
    if (address->GetExact()) {
        title = address->streetName;
        if (!address->houseNumber.empty()) title += " " + address->houseNumber;
        title += ", " + address->cityName;
    } else {
        title = address->cityName;
        if (!address->streetName.empty()) title += ", " + address->streetName;
    }
    return title;
}

int LocationActionDlg::OnCreate() {
    PagedDlg::OnCreate();
    const bool exact = location_ && location_->GetExact();
    const bool favourite = location_ && location_->kind == kLocationFavourite;
    const bool canKeep = services_.favourites != nullptr && bool(services_.enterText);
    const struct {
        const char* name;
        int id;
        bool shown;
        bool enabled;
    } buttons[] = {
        {"GoTo", kGoToId, true, !viaOnly_},
        {"GoToVia", kViaId, true, true},
        {"GoToViaNear", kViaNearId, true, !exact},
        {"ShowOnMap", kShowOnMapId, bool(services_.showOnMap), !viaOnly_},
        {"Favourite", kFavouriteId, canKeep, !viaOnly_ && !favourite},
    };
    for (const auto& b : buttons) {
        // A button without its screen is not made: hidden controls would
        // keep an otherwise empty page.
        if (!b.shown) continue;
        auto* button = new LabelButton("", b.id, b.name);
        button->SetVisible(true);
        button->SetEnabled(b.enabled && location_ != nullptr);
        button->SetTextMultiline(true);
        button->AddListener(this);
        AddItem(button, false);
    }
    if (location_) SetTitle(TitleOf(*location_));
    ShowOk(false);
    return 0;
}

void LocationActionDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr || location_ == nullptr || code != 1) {
        PagedDlg::OnControlEvent(sender, code);
        return;
    }
    switch (sender->Id()) {
        case kGoToId:
            EndUnlessBack(*this, NavigateTo(services_, *location_));
            break;
        case kViaId:
            AddVia(true);
            break;
        case kViaNearId:
            AddVia(false);
            break;
        case kShowOnMapId:
            ShowOnMap();
            break;
        case kFavouriteId:
            KeepAsFavourite();
            break;
        default:
            PagedDlg::OnControlEvent(sender, code);
            break;
    }
}

void LocationActionDlg::AddVia(bool exact) {
    if (services_.route == nullptr) return;
    // Passing near keeps the flag as it is: the button is offered only for
    // a place that is not exact.
    if (exact) location_->SetExact(true);
    services_.route->AddViaPoint(*location_);
    EndUnlessBack(*this, 2);
}

void LocationActionDlg::RevealPoi() {
    const auto* poi = dynamic_cast<const PoiLocation*>(location_.get());
    if (poi == nullptr) return;
    SettingsStore* settings = services_.settings;
    PoiCategories* categories = services_.poiCategories;
    const PoiSubcategory* sub = categories ? categories->FindSubcategory(poi->subcategory) : nullptr;
    if (sub != nullptr && sub->visibility == 0) {
        categories->SetSubcategoryVisibility(poi->subcategory, 1);
        categories->Save();
        if (settings) settings->NotifySectionChanged(SettingSection::Map);
    }
    // The map's own POIs may be hidden as a whole.
    if (settings && settings->GetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType) == 1) {
        settings->SetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType, 0);
        settings->NotifyKeyChanged(SettingSection::PoiVizCategory, SettingKey::PoiShowType);
    }
}

void LocationActionDlg::ShowOnMap() {
    if (!services_.showOnMap) return;
    RevealPoi();
    const int code = services_.showOnMap(*location_);
    if (code == kEndOk || code == 2 || code == kEndBackToMap || code == kEndWindowClosed)
        EndUnlessBack(*this, code);
}

void LocationActionDlg::KeepAsFavourite() {
    using namespace destination_text;
    FavouritesList* favourites = services_.favourites;
    if (favourites == nullptr || !services_.enterText) return;
    if (favourites->GetCount() >= favourites->GetMaxCount()) {
        ShowMessage(kFavouritesFull, kOk, -1, nullptr, kFavouritesFullCaption, kLocationActionDlgMessageSize,
                    true);
        EndUnlessBack(*this, kEndBackToMap);
        return;
    }
    const std::string defaultName = favourites->MakeDefaultName();
    std::string text = defaultName;
    const int code = services_.enterText(text);
    if (code == kEndOk) {
        std::unique_ptr<Location> favourite = location_->Clone();
        favourite->name = FavouritesList::IsBlankName(text) ? defaultName : text;
        favourites->AddLocation(*favourite);
        EndUnlessBack(*this, kEndBackToMap);
    } else if (code == kEndBackToMap || code == kEndWindowClosed) {
        EndUnlessBack(*this, code);
    }
}

int RunLocationActions(const DestinationServices& services, const Location& place, bool viaOnly) {
    int code = Dialog::kEndBack;
    {
        LocationActionDlg actions(services);
        actions.SetLocation(place, viaOnly);
        code = actions.DoModal();
    }
    if (code == Dialog::kEndOk) return Dialog::kEndBackToMap;
    if (code == 2 || code == Dialog::kEndBackToMap || code == Dialog::kEndWindowClosed) return code;
    return Dialog::kEndBack;
}
