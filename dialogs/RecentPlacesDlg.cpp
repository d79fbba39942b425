#include "dialogs/RecentPlacesDlg.h"

#include <cstdlib>
#include <utility>

#include "base/Location.h"
#include "base/NumberText.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/LocationActionDlg.h"
#include "search/LocationHistory.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/TextRows.h"

namespace {

constexpr int kRecentPlacesDlgMessageSize = 24;

std::string RecentPlacesDlgDegrees(int32_t millionths, int32_t notation) {
    return FormatDegrees(double(std::llabs(int64_t(millionths))) * 0.000001, notation);
}

std::string AddressText(const AddressParts& a) {
    std::string text = a.cityName;
    if (!a.streetName.empty()) text += ", " + a.streetName;
    text += " ";
    if (!a.houseNumber.empty()) {
        text += a.houseNumber;
        if (!a.areaName.empty() && a.areaName != a.cityName) text += " (" + a.areaName + ")";
    }
    return text;
}

}  // namespace

RecentPlacesDlg::RecentPlacesDlg(DestinationServices services)
    : PlaceListDlg("RecentPlacesDlg", std::move(services)) {}

RecentPlacesDlg::~RecentPlacesDlg() = default;

void RecentPlacesDlg::SetGoToVariant(bool on) {
    goToVariant_ = on;
    SetLayoutName(on ? "RecentPlacesDlg_2" : "RecentPlacesDlg");
}

std::string RecentPlacesDlg::PositionText(int32_t x, int32_t y, int32_t notation) {
    return std::string(x < 1 ? "W " : "E ") + RecentPlacesDlgDegrees(x, notation) + (y < 1 ? " S " : " N ") +
           RecentPlacesDlgDegrees(y, notation);
}

bool RecentPlacesDlg::RowOf(const LocationHistoryEntry& entry, int32_t notation, ListEntry& row) {
    std::string display;
    const std::string position = PositionText(entry.x, entry.y, notation);
    switch (entry.kind) {
        case kHistoryAddress:
            if (entry.address.cityName.empty()) return false;
            display = AddressText(entry.address);
            break;
        case kHistoryPoint:
            display = entry.name.empty() ? position : entry.name;
            break;
        case kHistoryFavourite:
        case kHistoryPoi:
            display = entry.name;
            break;
        default:
            return false;
    }
    row = {display, position, std::to_string(entry.kind), std::to_string(entry.x),
           std::to_string(entry.y)};
    if (entry.kind == kHistoryPoi) row.push_back(std::to_string(entry.poiRefs[2]));
    return true;
}

int RecentPlacesDlg::OnCreate() {
    StdDialog::OnCreate();
    AddControls(goToVariant_, "ClearHist", kClearId,
                [](int id) -> ListRow* { return new RecentPlaceRow("", id, false); });
    return 0;
}

void RecentPlacesDlg::Fill() {
    if (list_ == nullptr) return;
    list_->Clear();
    rowKeys_.clear();
    if (services_.history != nullptr) {
        const int32_t notation =
            services_.settings != nullptr
                ? services_.settings->GetInt(SettingSection::LastAddress, SettingKey::AddrFormat)
                : 0;
        ListEntry row;
        for (auto c = services_.history->Enumerate(kHistoryEmpty, false); c.IsValid(); c.Next()) {
            const LocationHistoryEntry& entry = c.Current();
            if (!RowOf(entry, notation, row)) continue;
            list_->AddRow(row);
            rowKeys_.push_back({entry.kind, entry.x, entry.y});
        }
    }
    list_->Relayout(true);
    EnableRowButtons(false);
}

void RecentPlacesDlg::OnListEvent(int) { Choose(); }

void RecentPlacesDlg::Choose() {
    const int row = list_ ? list_->CurrentRow() : -1;
    if (row < 0 || row >= int(rowKeys_.size()) || services_.history == nullptr) return;
    EnableRowButtons(true);
    const RowKey key = rowKeys_[size_t(row)];
    // The first entry at the row's position that stands for a place: an
    // address entry without city there is passed over for the next one.
    for (auto c = services_.history->Enumerate(kHistoryEmpty, false); c.IsValid(); c.Next()) {
        const LocationHistoryEntry& entry = c.Current();
        if (entry.x != key.x || entry.y != key.y) continue;
        std::unique_ptr<Location> place = LocationOf(entry);
        if (!place) continue;
        // An address is named from its parts, whatever name was stored.
        if (auto* address = dynamic_cast<AddressLocation*>(place.get())) address->UpdateName();
        chosen_ = std::move(place);
        chosen_->x = key.x;
        chosen_->y = key.y;
        break;
    }
}

const LocationHistoryEntry* RecentPlacesDlg::FindRowEntry() const {
    const int row = list_ ? list_->CurrentRow() : -1;
    if (row < 0 || row >= int(rowKeys_.size()) || services_.history == nullptr) return nullptr;
    const RowKey key = rowKeys_[size_t(row)];
    for (auto c = services_.history->Enumerate(key.kind, true); c.IsValid(); c.Next()) {
        if (c.Current().x == key.x && c.Current().y == key.y) return &c.Current();
    }
    return nullptr;
}

bool RecentPlacesDlg::Promote() {
    const LocationHistoryEntry* entry = FindRowEntry();
    if (entry == nullptr) return false;
    services_.history->Add(*entry);
    Fill();
    return true;
}

void RecentPlacesDlg::OnOk() {
    if (!list_ || list_->CurrentRow() < 0 || !chosen_) return;
    SuspendRedraw();
    Promote();
    if (!goToVariant_ && !viaOnly_) {
        EndUnlessBack(*this, kEndOk);
        return;
    }
    chosen_->SetExact(!viaOnly_);
    const int code = RunLocationActions(services_, *chosen_, viaOnly_);
    if (code == kEndBack) {
        ResumeRedraw();
    } else {
        EndUnlessBack(*this, code);
    }
}

void RecentPlacesDlg::GoTo() {
    if (!list_ || list_->CurrentRow() < 0 || !chosen_) return;
    SuspendRedraw();
    Promote();
    const int code = NavigateTo(services_, *chosen_);
    if (code == kEndBack) {
        ResumeRedraw();
    } else {
        EndUnlessBack(*this, code);
    }
}

void RecentPlacesDlg::ShowOnMap() {
    if (!list_ || list_->CurrentRow() < 0 || !chosen_ || !services_.showOnMap) return;
    Promote();
    const int code = services_.showOnMap(*chosen_);
    if (code == kEndOk || code == kEndBack) {
        SetEndCode(code);
    } else if (code == 2 || code == kEndBackToMap || code == kEndWindowClosed) {
        EndUnlessBack(*this, code);
    }
}

void RecentPlacesDlg::DeleteRow() {
    const ListEntry* row = list_ ? list_->CurrentEntry() : nullptr;
    if (row == nullptr) return;
    const std::string display = EntryText(*row, 0);
    const int answer = ShowMessage(kDeleteText, destination_text::kYes, destination_text::kNo,
                                   &display, kClearCaption, kRecentPlacesDlgMessageSize, true);
    if (answer != 0) return;
    if (const LocationHistoryEntry* entry = FindRowEntry()) {
        // Remove drops every equal entry, this one among them: compare with
        // a copy.
        const LocationHistoryEntry copy = *entry;
        services_.history->Remove(copy);
        Fill();
    }
}

void RecentPlacesDlg::DeleteAll() {
    const int answer = ShowMessage(kClearAllText, destination_text::kYes, destination_text::kNo,
                                   nullptr, kClearCaption, kRecentPlacesDlgMessageSize, true);
    if (answer == 0 && services_.history != nullptr) {
        services_.history->Clear();
        Fill();
    }
}
