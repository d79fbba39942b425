#include "dialogs/PositionDlg.h"

#include <memory>
#include <utility>

#include "base/NumberText.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/KeyboardDlg.h"
#include "dialogs/LocationActionDlg.h"
#include "search/FavouritesList.h"
#include "search/LocationHistory.h"
#include "ui/CoordinateFilter.h"
#include "ui/LabelButton.h"

namespace {

int32_t Millionths(double degrees) { return static_cast<int32_t>(degrees * 1000000.0); }

}  // namespace

PositionDlg::PositionDlg(DestinationServices services)
    : StdDialog("PositionDlg"), services_(std::move(services)) {}

void PositionDlg::SetGoToVariant(bool on) {
    actionsOnOk_ = on;
    SetLayoutName(on ? "PositionDlg_2" : "PositionDlg");
}

int PositionDlg::Notation() const {
    const int32_t n = services_.settings ? services_.settings->GetInt(SettingSection::LastAddress,
                                                                      SettingKey::AddrFormat)
                                         : 0;
    return n >= 0 && n <= 2 ? n : 0;
}

std::string PositionDlg::InitialText(int notation) {
    switch (notation) {
        case 1:
            return "0\xC2\xB0"
                   "0.0'";
        case 2:
            return "0\xC2\xB0"
                   "0'0.0\"";
        default:
            return "0.0\xC2\xB0";
    }
}

std::string PositionDlg::ButtonText(const char* prefix, double value, int notation) {
    return value == kNotEntered ? prefix : prefix + FormatDegrees(value, notation);
}

const Location& PositionDlg::GetLocation() {
    point_.x = Millionths(longitude_);
    point_.y = Millionths(latitude_);
    return point_;
}

int PositionDlg::OnCreate() {
    StdDialog::OnCreate();
    if (SettingsStore* settings = services_.settings) {
        longitude_ = settings->GetDouble(SettingSection::LastAddress, SettingKey::LastAddrX);
        latitude_ = settings->GetDouble(SettingSection::LastAddress, SettingKey::LastAddrY);
    }
    x_ = AddDialogButton(*this, "posX", kXId, true);
    y_ = AddDialogButton(*this, "posY", kYId, true);
    goTo_ = AddDialogButton(*this, "GoTo", kGoToId, !pickMode_);
    showOnMap_ =
        AddDialogButton(*this, "ShowOnMap", kShowOnMapId, !pickMode_ && bool(services_.showOnMap));
    format_ = AddDialogButton(*this, "CoordFormat", kFormatId, true);
    const int notation = Notation();
    x_->SetText(ButtonText("X: ", longitude_, notation));
    y_->SetText(ButtonText("Y: ", latitude_, notation));
    UpdateButtons();
    return 0;
}

void PositionDlg::OnLayout() {
    StdDialog::OnLayout();
    if (format_) format_->SetState(Notation());
    UpdateButtons();
}

void PositionDlg::UpdateButtons() {
    const bool valid = IsValid();
    EnableOk(valid);
    if (goTo_) goTo_->SetEnabled(valid);
    if (showOnMap_) showOnMap_->SetEnabled(valid);
}

void PositionDlg::Enter(bool longitude) {
    const int notation = Notation();
    auto filter = std::make_unique<CoordinateFilter>(services_.settings);
    if (longitude) {
        filter->SetRange(-180.0, 180.0);
    } else {
        filter->SetRange(-90.0, 90.0);
    }
    KeyboardDlg keyboard(KeyboardDlg::kKindNumeric, services_.settings);
    keyboard.SetInputFilter(std::move(filter));
    keyboard.SetMode(KeyboardDlg::kModeDigits);
    keyboard.SetListMode(false);
    // The value the page shows, in its notation; a zero of the notation
    // while none is entered.
    const double value = longitude ? longitude_ : latitude_;
    const std::string initial =
        value == kNotEntered ? InitialText(notation) : FormatDegrees(value, notation);
    keyboard.SetInitialText(initial);
    const int code = keyboard.DoModal();
    if (code == kEndBackToMap || code == kEndWindowClosed) {
        EndUnlessBack(*this, code);
        return;
    }
    if (code != kEndOk) return;
    std::string text = keyboard.GetEnteredText();
    if (text.empty()) text = initial;
    const double typed = ParseDegMinSec(text);
    (longitude ? x_ : y_)->SetText((longitude ? "X: " : "Y: ") + text);
    (longitude ? longitude_ : latitude_) = typed;
    if (services_.settings) {
        services_.settings->SetDouble(SettingSection::LastAddress,
                                      longitude ? SettingKey::LastAddrX : SettingKey::LastAddrY,
                                      typed);
    }
    GetLocation();
    UpdateButtons();
}

void PositionDlg::NextNotation() {
    const int notation = (Notation() + 1) % 3;
    if (services_.settings)
        services_.settings->SetInt(SettingSection::LastAddress, SettingKey::AddrFormat, notation);
    format_->SetState(notation);
    x_->SetText(ButtonText("X: ", longitude_, notation));
    y_->SetText(ButtonText("Y: ", latitude_, notation));
    InvalidateSelf();
}

void PositionDlg::Remember() {
    const Location& place = GetLocation();
    point_.name = services_.describePosition ? services_.describePosition(longitude_, latitude_)
                                             : std::string();
    if (services_.history == nullptr) return;
    services_.history->AddPlace(kHistoryPoint, place.x, place.y, point_.name);
    if (services_.saveHistory) services_.saveHistory();
}

void PositionDlg::OnOk() {
    if (!IsValid()) return;
    Remember();
    if (askName_) {
        const std::string fallback =
            services_.favourites ? services_.favourites->MakeDefaultName() : std::string();
        std::string text = fallback;
        const int code = services_.enterText ? services_.enterText(text) : kEndBack;
        if (code == kEndBackToMap || code == kEndWindowClosed) {
            EndUnlessBack(*this, code);
            return;
        }
        if (code != kEndOk) return;
        point_.name = FavouritesList::IsBlankName(text) ? fallback : text;
    }
    if (!actionsOnOk_ && !viaOnly_) {
        SetEndCode(kEndOk);
        Close();
        return;
    }
    point_.SetExact(!viaOnly_);
    LocationActionDlg actions(services_);
    actions.SetLocation(point_, viaOnly_);
    EndUnlessBack(*this, actions.DoModal());
}

void PositionDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr) return;
    if (code != 1 || (sender != x_ && sender != y_ && sender != goTo_ && sender != showOnMap_ &&
                      sender != format_)) {
        StdDialog::OnControlEvent(sender, code);
        return;
    }
    if (sender == x_ || sender == y_) {
        Enter(sender == x_);
    } else if (sender == format_) {
        NextNotation();
    } else if (!IsValid()) {
        return;
    } else if (sender == goTo_) {
        Remember();
        EndUnlessBack(*this, NavigateTo(services_, GetLocation()));
    } else if (services_.showOnMap) {
        Remember();
        const int shown = services_.showOnMap(GetLocation());
        if (shown == kEndOk) {
            SetEndCode(kEndOk);
        } else if (shown != kEndBack) {
            EndUnlessBack(*this, shown);
        }
    }
}
