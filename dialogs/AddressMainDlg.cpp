#include "dialogs/AddressMainDlg.h"

#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/GeoResultLists.h"
#include "dialogs/KeyboardDlg.h"
#include "graphics/FontDesc.h"
#include "dialogs/LocationActionDlg.h"
#include "mapdata/AddressDatabase.h"
#include "search/AddressRelocation.h"
#include "search/FavouritesList.h"
#include "search/SearchController.h"
#include "ui/InputFilter.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/Panel.h"
#include "ui/SkinManager.h"
#include "ui/SkinTexts.h"

namespace {

constexpr int32_t kAddressOkText = 24;
constexpr int kAddressMainDlgMessageSize = 24;
// The font of the grey country button when there is no choice of country.
constexpr int32_t kGreyCountryFont = 2008;
constexpr int32_t kGreyCountryColour = 0xA5A4A4;

double Degrees(int32_t millionths) { return millionths * 1e-6; }

// Characters (not bytes) of a UTF-8 text.
size_t CharacterCount(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

void Tell(int32_t text, int32_t caption) {
    ShowMessage(text, kAddressOkText, -1, nullptr, caption, kAddressMainDlgMessageSize, true);
}

// History ids nobody set read as none.
int32_t IdOf(int32_t value) { return value == kHistoryUnset ? 0 : value; }

}  // namespace

AddressMainDlg::AddressMainDlg(DestinationServices services)
    : StdDialog("AddressMainDlg"), services_(std::move(services)) {}

void AddressMainDlg::SetReturnMode(bool requireExact) {
    if (created_) return;
    returnAddress_ = true;
    requireExact_ = requireExact;
}

void AddressMainDlg::ShowDestinationButtons(bool on) {
    destinationButtons_ = on;
    SetLayoutName(on ? "AddressMainDlg_2" : "AddressMainDlg");
}

int32_t AddressMainDlg::ToMillionths(double degrees) {
    const double scaled = degrees * 1e6;
    auto whole = static_cast<int32_t>(scaled);  // toward zero
    if (scaled - whole > 0.5) ++whole;
    return whole;
}

SearchResult AddressMainDlg::SeedResult(const AddressLocation& a, int type) {
    SearchResult r;
    r.areaId = a.countryIndex;
    r.type = type;
    const auto position = [&](int32_t x, int32_t y) {
        const bool unset = x == 0 && y == 0;
        r.x = Degrees(unset ? a.x : x);
        r.y = Degrees(unset ? a.y : y);
    };
    switch (type) {
        case kResultCountry:
            r.id = -1;
            break;
        case kResultTown:
            r.name = a.cityName;
            r.id = a.cityId;
            r.subId = a.citySubId;
            r.extra = a.cityExtra;
            position(a.cityX, a.cityY);
            break;
        case kResultStreet:
            r.name = a.streetName;
            r.id = a.streetId;
            r.subId = a.streetSubId;
            r.extra = a.cityExtra;
            position(a.streetX, a.streetY);
            break;
        default:
            r.name = a.houseNumber;
            r.extra = a.cityExtra;
            r.x = Degrees(a.x);
            r.y = Degrees(a.y);
            break;
    }
    return r;
}

int AddressMainDlg::OnCreate() {
    created_ = true;
    StdDialog::OnCreate();
    auto frame = [this](const char* name, int id, bool shown) {
        return AddDialogButton(*this, name, id, shown);
    };
    country_ = frame("CountryFrame", kCountryId, true);
    city_ = frame("CityFrame", kCityId, true);
    cityBox_ = new Panel("", -1, "CityBox");
    cityBox_->SetVisible(true);
    cityBox_->SetEnabled(false);
    region_ = new Label("", "Region");
    region_->SetVisible(true);
    cityBox_->AddChild(region_);
    city_->AddChild(cityBox_);
    street_ = frame("StreetFrame", kStreetId, true);
    number_ = frame("NumberFrame", kNumberId, true);
    prev_ = frame("Prev", kListSwitchId, false);
    next_ = frame("Next", kNextId, false);
    goTo_ = frame("GoTo", kGoToId, destinationButtons_);
    showOnMap_ = frame("ShowOnMap", kShowOnMapId, destinationButtons_ && bool(services_.showOnMap));
    listSwitch_ = frame("Listswitch", kListSwitchId, true);

    RestartRecent();
    VerifyRecent();
    if (services_.addressSearch) services_.addressSearch->SetCollectNextChars(true);
    address_.countryIndex = -1;
    if (cursor_ < recent_.size()) {
        ApplyRecent(recent_[cursor_].entry);
    } else {
        address_ = AddressLocation();
        address_.countryIndex = -1;
        SelectCountry(-1);
    }
    // A single country is chosen without asking; when it was already the
    // recalled address's, the recalled address stays.
    const AddressLocation recalled = address_;
    const bool hadStreets = cityHasStreets_;
    if (!ChooseCountry(false)) {
        address_ = recalled;
        cityHasStreets_ = hadStreets;
    }
    SeedSearch();
    Refresh();
    pendingVerify_ = false;
    return 0;
}

void AddressMainDlg::OnLayout() {
    StdDialog::OnLayout();
    if (created_) Refresh();
}

// --- Levels -----------------------------------------------------------------

int32_t AddressMainDlg::AreaCount() const {
    return services_.addresses ? int32_t(services_.addresses->areas.size()) : 0;
}

void AddressMainDlg::SelectCountry(int32_t areaId) {
    if (services_.addresses && areaId >= 0) services_.addresses->SelectArea(areaId);
    if (SettingsStore* settings = services_.settings) {
        if (settings->GetInt(SettingSection::LastAddress, SettingKey::CountryIdx) != areaId) {
            settings->SetInt(SettingSection::LastAddress, SettingKey::CountryIdx, areaId);
            settings->Save(false);
        }
    }
    address_.countryIndex = areaId < 0 ? -1 : areaId;
    address_.countryName = areaId < 0 ? std::string() : SkinText(kCountryNameText + areaId);
    ClearCity();
    ClearStreet();
    SeedSearch();
    RefreshCountry();
}

bool AddressMainDlg::ChooseCountry(bool ask) {
    const int32_t before = address_.countryIndex;
    const int32_t areas = AreaCount();
    if (areas > 1) {
        if (!ask) return false;
        int code = kEndBack;
        int32_t chosen = -1;
        {
            MultiCountryDlg list;
            list.SetAreas({services_.addresses->areas.begin(), services_.addresses->areas.end()});
            code = list.DoModal();
            chosen = list.ChosenArea();
        }
        if (code == kEndOk && chosen != address_.countryIndex) {
            SelectCountry(chosen);
            if (chosen != -1) {
                pendingVerify_ = false;
                // The newest recent address in that country comes back.
                RestartRecent();
                VerifyRecent();
                while (cursor_ < recent_.size() &&
                       recent_[cursor_].entry.address.countryIndex != chosen) {
                    ++cursor_;
                    VerifyRecent();
                }
                if (cursor_ < recent_.size()) {
                    ApplyRecent(recent_[cursor_].entry);
                    Refresh();
                    StoreLastPosition();
                }
            }
        } else if (code == kEndBackToMap || code == kEndWindowClosed) {
            EndUnlessBack(*this, code);
        } else {
            SeedSearch();
        }
    } else {
        if (areas == 1) SelectCountry(*services_.addresses->areas.begin());
        GreyCountry();
    }
    return address_.countryIndex != before;
}

void AddressMainDlg::GreyCountry() {
    if (country_ == nullptr) return;
    country_->SetEnabled(false);
    if (SkinHasFont(kGreyCountryFont)) country_->SetTextFontId(kGreyCountryFont);
    TextStyle grey;
    grey.textColour = kGreyCountryColour;
    country_->SetTextFontDesc(grey);
}

// A level that cannot be opened reads grey, as the single country does: its
// frame looks the same either way, and a person would tap it in vain.
void AddressMainDlg::ShowLevel(LabelButton* button, bool enabled) {
    button->SetEnabled(enabled);
    Label* text = button->TextLabel();
    TextStyle style = text->GetFontDesc();
    const bool grey = style.textColour == kGreyCountryColour;
    if (enabled && grey) {
        text->SetFontId(text->SkinFontId());
    } else if (!enabled && !grey) {
        style.textColour = kGreyCountryColour;
        text->SetFontDesc(style);
    }
}

void AddressMainDlg::ClearCity() {
    address_.SetCityName("");
    address_.regionText.clear();
    address_.cityId = address_.citySubId = 0;
    address_.cityX = address_.cityY = 0;
    address_.cityExtra = 0;
    cityHasStreets_ = false;
}

void AddressMainDlg::ClearStreet() {
    address_.SetStreetName("");
    address_.SetHouseNumber("");
    address_.SetAreaName("");
    address_.streetId = address_.streetSubId = address_.houseSubId = 0;
    address_.streetX = address_.streetY = 0;
}

bool AddressMainDlg::EndedEverything(int code) {
    if (code == kEndBackToMap || code == kEndWindowClosed) {
        EndUnlessBack(*this, code);
        return true;
    }
    if (code != kEndOk) SeedSearch();
    return false;
}

int AddressMainDlg::RunKeyboard(int32_t prompt, int mode, int searchMode) {
    KeyboardDlg keyboard(1, services_.settings);
    keyboard.SetInitialTextId(prompt);
    switch (searchMode) {
        case kTownMode:
            keyboard.SetInputFilter(std::make_unique<CityNameFilter>());
            break;
        case kStreetMode:
            keyboard.SetInputFilter(std::make_unique<StreetNameFilter>());
            break;
        default:
            keyboard.SetInputFilter(std::make_unique<HouseNumberFilter>());
            break;
    }
    keyboard.SetMode(mode);
    services_.addressSearch->SetMode(searchMode);
    keyboard.SetSearchController(services_.addressSearch);
    return keyboard.DoModal();
}

void AddressMainDlg::EnterCity() {
    SearchController* search = services_.addressSearch;
    if (search == nullptr) return;
    const int code = RunKeyboard(kCityPromptText, KeyboardDlg::kModeAlpha, kTownMode);
    if (EndedEverything(code) || code != kEndOk) {
        Refresh();
        return;
    }
    const SearchResult r = search->GetCurrentResult();
    ClearStreet();
    pendingVerify_ = false;
    if (r.subId != 0) {
        address_.SetCityName(r.name);
        address_.cityId = r.id;
        address_.citySubId = r.subId;
        address_.regionText = r.context;
        address_.x = address_.cityX = ToMillionths(r.x);
        address_.y = address_.cityY = ToMillionths(r.y);
        cityHasStreets_ = r.id != 0;
        address_.cityExtra = r.extra;
    } else {
        ClearCity();
        if (CharacterCount(search->Text()) == 1) {
            Tell(kShortCityText, kShortCityCaption);
        } else {
            Tell(kNoCityText, kNoCityCaption);
        }
    }
    Refresh();
}

void AddressMainDlg::EnterStreet() {
    SearchController* search = services_.addressSearch;
    if (search == nullptr) return;
    const int code = RunKeyboard(kStreetPromptText, KeyboardDlg::kModeAlpha, kStreetMode);
    if (EndedEverything(code) || code != kEndOk) {
        Refresh();
        return;
    }
    const size_t typed = CharacterCount(search->Text());
    SearchResult r;
    r.type = kResultStreet;
    if (typed > 0) r = search->GetCurrentResult();
    pendingVerify_ = true;
    address_.SetHouseNumber("");
    address_.SetAreaName("");
    address_.houseSubId = 0;
    if (r.subId != 0) {
        address_.SetStreetName(r.name);
        address_.streetId = r.id;
        address_.streetSubId = r.subId;
        address_.x = address_.streetX = ToMillionths(r.x);
        address_.y = address_.streetY = ToMillionths(r.y);
    } else {
        ClearStreet();
        search->SetMode(kTownMode);
        const SearchResult town = search->GetCurrentResult();
        address_.x = ToMillionths(town.x);
        address_.y = ToMillionths(town.y);
        if (typed == 1) {
            Tell(kShortStreetText, kShortStreetCaption);
        } else if (typed > 1) {
            Tell(kNoStreetText, kNoStreetCaption);
        }
    }
    Refresh();
}

void AddressMainDlg::EnterNumber() {
    SearchController* search = services_.addressSearch;
    if (search == nullptr) return;
    const int code = RunKeyboard(kNumberPromptText, KeyboardDlg::kModeDigits, kNumberMode);
    if (EndedEverything(code) || code != kEndOk) {
        Refresh();
        return;
    }
    SearchResult r;
    r.type = kResultHouseNumber;
    if (!search->Text().empty()) r = search->GetCurrentResult();
    pendingVerify_ = true;
    if (r.subId != 0) {
        address_.SetHouseNumber(r.name);
        address_.SetAreaName(r.municipality);
        address_.houseSubId = r.subId;
        address_.x = ToMillionths(r.x);
        address_.y = ToMillionths(r.y);
    } else {
        // A number the street does not have: the street itself is the place.
        address_.SetHouseNumber("");
        address_.SetAreaName("");
        address_.houseSubId = 0;
        search->SetMode(kStreetMode);
        const SearchResult street = search->GetCurrentResult();
        address_.x = ToMillionths(street.x);
        address_.y = ToMillionths(street.y);
    }
    Refresh();
}

void AddressMainDlg::SeedSearch() {
    SearchController* search = services_.addressSearch;
    if (search == nullptr) return;
    for (int type : {kResultCountry, kResultTown, kResultStreet, kResultHouseNumber})
        search->StartFrom(SeedResult(address_, type));
}

// --- Recent addresses ---------------------------------------------------------

void AddressMainDlg::RestartRecent() {
    recent_.clear();
    cursor_ = 0;
    if (services_.history == nullptr) return;
    for (const LocationHistoryEntry& e : services_.history->Entries()) {
        if (e.kind == kHistoryAddress) recent_.push_back({e, 0});
    }
}

void AddressMainDlg::VerifyRecent() {
    for (; cursor_ < recent_.size(); ++cursor_) {
        Recent& r = recent_[cursor_];
        if (r.state == 0) r.state = LocateRecent(r.entry) ? 1 : 2;
        if (r.state == 1) return;
    }
}

bool AddressMainDlg::LocateRecent(LocationHistoryEntry& entry) {
    if (services_.addresses == nullptr) return false;
    AddressParts& a = entry.address;
    AddressPoint p;
    p.areaId = a.countryIndex;
    p.townName = a.cityName;
    p.streetName = a.streetName;
    p.houseNumber = a.houseNumber;
    p.townId = IdOf(a.citySubId);
    p.townNextIndex = IdOf(a.cityId);
    p.streetId = IdOf(a.streetSubId);
    p.streetNextIndex = IdOf(a.streetId);
    p.houseId = IdOf(a.houseSubId);
    p.x = Degrees(entry.x);
    p.y = Degrees(entry.y);
    p.townX = Degrees(a.cityX);
    p.townY = Degrees(a.cityY);
    p.streetX = Degrees(a.streetX);
    p.streetY = Degrees(a.streetY);
    p.townKindCode = a.cityExtra;
    const double reach = a.streetName.empty() ? kTownReach : kStreetReach;
    if (FindNearestAddress(*services_.addresses, p, 1.0, reach) != 1) return false;
    a.citySubId = p.townId;
    a.cityId = p.townNextIndex;
    a.streetSubId = p.streetId;
    a.streetId = p.streetNextIndex;
    a.houseSubId = p.houseId;
    a.houseNumber = p.houseNumber;
    a.cityHasStreets = p.townNextIndex != 0;
    a.cityX = ToMillionths(p.townX);
    a.cityY = ToMillionths(p.townY);
    a.streetX = ToMillionths(p.streetX);
    a.streetY = ToMillionths(p.streetY);
    a.cityExtra = p.townKindCode;
    entry.x = ToMillionths(p.x);
    entry.y = ToMillionths(p.y);
    return true;
}

void AddressMainDlg::ApplyRecent(const LocationHistoryEntry& entry) {
    const AddressParts& a = entry.address;
    if (a.countryIndex != address_.countryIndex) SelectCountry(a.countryIndex);
    address_.countryName = a.countryName;
    address_.cityId = IdOf(a.cityId);
    address_.citySubId = IdOf(a.citySubId);
    address_.streetId = IdOf(a.streetId);
    address_.streetSubId = IdOf(a.streetSubId);
    address_.SetHouseNumber(a.houseNumber);
    address_.SetAreaName(a.areaName);
    address_.houseSubId = IdOf(a.houseSubId);
    cityHasStreets_ = a.cityHasStreets != 0;
    address_.SetCityName(a.cityName);
    address_.SetStreetName(a.streetName);
    address_.regionText = entry.secondText;
    address_.cityExtra = a.cityExtra;
    address_.cityX = a.cityX;
    address_.cityY = a.cityY;
    address_.streetX = a.streetX;
    address_.streetY = a.streetY;
    address_.x = entry.x;
    address_.y = entry.y;
}

void AddressMainDlg::NextRecent() {
    pendingVerify_ = false;
    if (cursor_ < recent_.size()) ++cursor_;
    VerifyRecent();
    if (cursor_ >= recent_.size()) {
        cursor_ = 0;
        VerifyRecent();
    }
    if (cursor_ >= recent_.size()) return;
    ApplyRecent(recent_[cursor_].entry);
    Refresh();
    SeedSearch();
    StoreLastPosition();
}

void AddressMainDlg::StoreLastPosition() {
    SettingsStore* settings = services_.settings;
    if (settings == nullptr) return;
    settings->SetDouble(SettingSection::LastAddress, SettingKey::LastAddrX, Degrees(address_.x));
    settings->SetDouble(SettingSection::LastAddress, SettingKey::LastAddrY, Degrees(address_.y));
}

// --- Use of the address -------------------------------------------------------

bool AddressMainDlg::VerifyAddress() {
    pendingVerify_ = false;
    if (address_.citySubId == 0 || address_.cityName.empty() || !services_.addresses) return false;
    AddressQuery query;
    query.areaId = address_.countryIndex;
    query.townName = address_.cityName;
    query.streetName = address_.streetName;
    query.houseNumber = address_.houseNumber;
    query.townId = address_.citySubId;
    query.streetId = address_.streetSubId;
    query.houseId = address_.houseSubId;
    std::vector<AddressResult> found;
    switch (services_.addresses->ResolveAddress(query, found)) {
        case kAddressNoTown:
        case kAddressUnavailable:
            return false;
        case kAddressNoHouseNumber:
            address_.SetHouseNumber("");
            address_.SetAreaName("");
            address_.houseSubId = 0;
            if (address_.streetX != 0 || address_.streetY != 0) {
                address_.x = address_.streetX;
                address_.y = address_.streetY;
            }
            break;
        default:
            break;
    }
    Refresh();
    return true;
}

bool AddressMainDlg::PrepareUse() {
    if (pendingVerify_ && !VerifyAddress()) return false;
    SaveToHistory();
    return true;
}

void AddressMainDlg::SaveToHistory() {
    StoreLastPosition();
    if (services_.history == nullptr) return;
    LocationHistoryEntry entry = HistoryEntryOf(address_);
    entry.name.clear();
    entry.address.cityHasStreets = cityHasStreets_ ? 1 : 0;
    services_.history->Add(std::move(entry));
    RestartRecent();
    VerifyRecent();
    if (services_.saveHistory) services_.saveHistory();
}

void AddressMainDlg::OnOk() {
    if (!PrepareUse()) return;
    if (selectOnly_ || (returnAddress_ && (!requireExact_ || address_.GetExact()))) {
        if (askFavouriteName_) {
            const std::string defaultName =
                services_.favourites ? services_.favourites->MakeDefaultName() : std::string();
            std::string text = defaultName;
            const int code = services_.enterText ? services_.enterText(text) : kEndOk;
            // Leaving for the map from the keyboard hands nothing back.
            if (code == kEndBackToMap || code == kEndWindowClosed) {
                EndWithCode(code);
                return;
            }
            if (code != kEndOk) return;
            address_.name = FavouritesList::IsBlankName(text) ? defaultName : text;
        }
        SetEndCode(kEndOk);
        Close();
        return;
    }
    int code = kEndBack;
    {
        LocationActionDlg actions(services_);
        actions.SetLocation(address_, requireExact_);
        code = actions.DoModal();
    }
    EndUnlessBack(*this, code);
}

void AddressMainDlg::GoTo() {
    if (!PrepareUse()) return;
    EndUnlessBack(*this, NavigateTo(services_, address_));
}

void AddressMainDlg::ShowOnMap() {
    if (!services_.showOnMap || !PrepareUse()) return;
    const int code = services_.showOnMap(address_);
    if (code == kEndOk || code == kEndBack) {
        SetEndCode(code);
    } else {
        EndUnlessBack(*this, code);
    }
}

// --- Screen -------------------------------------------------------------------

void AddressMainDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr || code != 1) {
        StdDialog::OnControlEvent(sender, code);
        return;
    }
    if (sender == country_) {
        ChooseCountry(true);
        Refresh();
    } else if (sender == city_) {
        EnterCity();
    } else if (sender == street_) {
        EnterStreet();
    } else if (sender == number_) {
        EnterNumber();
    } else if (sender == listSwitch_ || sender == prev_) {
        NextRecent();
    } else if (sender == goTo_) {
        GoTo();
    } else if (sender == showOnMap_) {
        ShowOnMap();
    } else {
        StdDialog::OnControlEvent(sender, code);
    }
}

int AddressMainDlg::OnPointerUp(int button, int x, int y) {
    // Disabled frames pass the pen on to the dialog.
    if (number_ != nullptr && number_->IsVisible() && !number_->IsEnabled() &&
        address_.streetSubId > 0 && address_.streetId <= 0) {
        const UiPoint at = number_->GetAbsolutePos();
        if (UiRect::Contains({at.x, at.y, number_->Width(), number_->Height()}, {x, y})) {
            Tell(kNoNumbersText, kNoStreetCaption);
            return 1;
        }
    }
    return StdDialog::OnPointerUp(button, x, y);
}

void AddressMainDlg::RefreshCountry() {
    if (country_ == nullptr) return;
    if (address_.countryIndex < 0) {
        country_->SetText(SkinText(kChooseCountryText));
        if (AreaCount() == 1) ChooseCountry(false);
        return;
    }
    country_->SetText(SkinText(kCountryNameText + address_.countryIndex));
}

void AddressMainDlg::Refresh() {
    if (city_ == nullptr) return;
    RefreshCountry();
    // A relayout takes the layout's font again.
    if (AreaCount() <= 1) GreyCountry();
    const bool chosen = address_.citySubId > 0;
    ShowLevel(city_, address_.countryIndex >= 0);
    city_->SetText(chosen ? address_.cityName : SkinText(kChooseCityText));
    region_->SetText(chosen ? ContextText(address_.regionText) : std::string());
    ShowLevel(street_, cityHasStreets_);
    street_->SetText(address_.streetSubId > 0 ? address_.streetName
                     : cityHasStreets_        ? SkinText(kStreetPromptText)
                     : chosen                 ? SkinText(kNoStreetsText)
                                              : SkinText(kTownFirstText));
    ShowLevel(number_, cityHasStreets_ && address_.streetId > 0);
    number_->SetText(address_.houseNumber.empty() ? SkinText(kNumberButtonText)
                                                  : address_.houseNumber);
    UpdateButtons();
}

void AddressMainDlg::UpdateButtons() {
    const bool usable = address_.citySubId != 0 && address_.countryIndex != -1;
    EnableOk(usable);
    if (goTo_) goTo_->SetEnabled(usable);
    if (showOnMap_) showOnMap_->SetEnabled(usable);
}
