/*
 * Shows search results as rows and lets the user inspect, use, show, edit or delete one. Fill
 * builds the rows and, in step with them, rowToResult_, which CurrentResult uses to get from the
 * selected row to its POI; the actions depend on that lookup. The details list merely covers the
 * rows, whose selection still names the POI. Using a POI goes through TakeCurrent, which copies it
 * into chosen_ and records it in the history before the chosen action runs.
 */
#include "dialogs/MultiPoiDlg.h"

#include <string>
#include <utility>

#include "dialogs/LocationActionDlg.h"
#include "dialogs/MapPointActionDlg.h"
#include "dialogs/PlaceListBox.h"
#include "dialogs/PoiShownName.h"
#include "mapdata/PoiInfo.h"
#include "search/FavouritesList.h"
#include "search/PoiCategories.h"
#include "search/UserPoiManager.h"
#include "ui/LabelButton.h"
#include "ui/ListBox.h"
#include "ui/MessageDlg.h"
#include "ui/PlaceRows.h"

namespace {

// The cast cuts toward zero instead of rounding: 19.1234567 degrees becomes 19123456.
int32_t Millionths(double degrees) { return int32_t(degrees * 1000000.0); }

// Without categories, or for a subcategory they do not know, the kind name passed on is empty.
std::string ShownName(const PoiInfo& poi, const PoiCategories* categories) {
    std::string name;
    poi.GetShortName(name);
    const PoiSubcategory* kind =
        categories != nullptr ? categories->FindSubcategory(poi.subcategory) : nullptr;
    return PoiShownName(name, kind != nullptr ? kind->subcategoryName : std::string());
}

}  // namespace

MultiPoiDlg::MultiPoiDlg(PoiDialogServices services)
    : StdDialog("MultiPoiDlg"), services_(std::move(services)) {}

// Has to be called before OnCreate, which reads altLayout_ to decide whether the two extra buttons
// are visible.
void MultiPoiDlg::SetAltLayout(bool on) {
    altLayout_ = on;
    SetLayoutName(on ? "MultiPoiDlg_2" : "MultiPoiDlg");
}

ListEntry MultiPoiDlg::RowOf(int index, const PoiInfo& poi, const PoiCategories* categories) {
    const std::string name = ShownName(poi, categories);
    const PoiSubcategory* kind =
        categories != nullptr ? categories->FindSubcategory(poi.subcategory) : nullptr;
    // The index counts from 0 and the shown number from 1, so result 4 reads "5.". Brand and
    // distance go in as plain decimal numbers.
    return {std::to_string(index + 1) + ".", name, kind ? kind->subcategoryName : std::string(),
            std::to_string(poi.brand), std::to_string(poi.distance)};
}

std::vector<ListEntry> MultiPoiDlg::DetailsOf(const PoiInfo& poi,
                                              const PoiCategories* categories) {
    const std::string name = ShownName(poi, categories);
    std::string street, house, postCode, city, phone, information, www;
    poi.GetStreet(street);
    poi.GetHouseNumber(house);
    poi.GetPostCode(postCode);
    poi.GetCity(city);
    poi.GetPhone(phone);
    poi.GetInformation(information);
    poi.GetWww(www);
    // Name and kind take the first two rows even when the kind is unknown, and at most five
    // optional rows follow. That makes 7 at the most, so with the padding the list has exactly
    // kDetailRows rows.
    std::vector<ListEntry> rows;
    rows.push_back({name, "0", std::to_string(poi.brand)});
    const PoiSubcategory* kind =
        categories != nullptr ? categories->FindSubcategory(poi.subcategory) : nullptr;
    if (kind != nullptr) {
        rows.push_back({kind->subcategoryName, "0", std::to_string(kind->iconId)});
    } else {
        rows.push_back({"", "0", "0"});
    }
    const std::string b = street + " " + house;
    const std::string d = postCode + " " + city;
    // The joining space is there even when both parts are empty, so a length of 1 means no text
    // and 2 or more means at least one part is present.
    if (b.size() >= 2) rows.push_back({b, "1"});
    if (d.size() >= 2) rows.push_back({d, "2"});
    if (!phone.empty()) rows.push_back({phone, "3"});
    if (!information.empty()) rows.push_back({information, "4"});
    if (!www.empty()) rows.push_back({www, "5"});
    while (rows.size() < size_t(kDetailRows)) rows.push_back({"", "6"});
    return rows;
}

int MultiPoiDlg::OnCreate() {
    StdDialog::OnCreate();
    directGoto_ = AddDialogButton(*this, "DirectGoto", kDirectGotoId, altLayout_);
    showOnMap_ = AddDialogButton(*this, "ShowOnMap", kShowOnMapId,
                                 altLayout_ && bool(services_.destination.showOnMap));
    list2_ = new DetailListBox("", kList2Id, "List2");
    list2_->SetVisible(false);
    list2_->AddListener(this);
    AddChild(list2_);
    list1_ = new PlaceListBox(kList1Id, "List1", [](int id) -> ListRow* {
        return new PoiRow("", id, false, PoiRow::kNoMarker);
    });
    list1_->SetVisible(true);
    list1_->AddListener(this);
    AddChild(list1_);
    // Created hidden; ShowDetails reveals these two for a user POI and ShowRows hides them again.
    delete_ = AddDialogButton(*this, "Delete", kDeleteId, false);
    edit_ = AddDialogButton(*this, "Edit", kEditId, false);
    EnableRowButtons(false);
    return 0;
}

void MultiPoiDlg::UpdateBars() {
    StdDialog::UpdateBars();
    Fill();
}

void MultiPoiDlg::Fill() {
    if (list1_ == nullptr) return;
    list1_->Clear();
    // Cleared together with the rows, because entry n must belong to row n. If only results 0 and
    // 2 pass the filter, the rows read "1." and "3." and the table holds 0 and 2.
    rowToResult_.clear();
    if (results_ == nullptr) return;
    for (size_t i = 0; i < results_->size(); ++i) {
        const PoiInfo& poi = *(*results_)[i];
        // A filter value other than 0, 1 or 2 lets no result through.
        const bool passes = rowFilter_ == 0 || (rowFilter_ == 1 && !poi.IsUserPoi()) ||
                            (rowFilter_ == 2 && poi.IsUserPoi());
        if (!passes) continue;
        list1_->AddRow(RowOf(int(i), poi, services_.categories));
        rowToResult_.push_back(int(i));
    }
    list1_->Relayout(true);
}

void MultiPoiDlg::OnLayout() {
    StdDialog::OnLayout();
    EnableRowButtons(false);
}

void MultiPoiDlg::EnableRowButtons(bool enable) {
    EnableOk(enable);
    for (LabelButton* b : {directGoto_, showOnMap_})
        if (b) b->SetEnabled(enable);
}

// Row 1 with a table of 0 and 2 gives the third result. Null means no row is selected, no results
// are set or an index is out of range, so callers check before use. The pointer is borrowed from
// the results.
const PoiInfo* MultiPoiDlg::CurrentResult() const {
    const int row = list1_ ? list1_->CurrentRow() : -1;
    if (row < 0 || size_t(row) >= rowToResult_.size() || results_ == nullptr) return nullptr;
    const int index = rowToResult_[size_t(row)];
    return index >= 0 && size_t(index) < results_->size() ? (*results_)[size_t(index)].get()
                                                           : nullptr;
}

void MultiPoiDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr) return;
    if (sender == list1_) {
        // The row's detail button opens the details; other events of the list only enable the
        // buttons, and a long press acts as OK too.
        if (code == ListBox::kRowAction) {
            EnableRowButtons(true);
            ShowDetails();
            return;
        }
        if (list1_->CurrentRow() < 0) return;
        EnableRowButtons(true);
        if (code == ListBox::kLongPress) OnOk();
        return;
    }
    // A phone row of the details dials itself.
    if (sender == list2_) return;
    if (code != 1) {
        StdDialog::OnControlEvent(sender, code);
        return;
    }
    switch (sender->Id()) {
        case kDirectGotoId:
            DirectGoto();
            break;
        case kShowOnMapId:
            ShowOnMap();
            break;
        case kDeleteId:
            DeleteUserPoi();
            break;
        case kEditId:
            EditUserPoi();
            break;
        default:
            StdDialog::OnControlEvent(sender, code);
            break;
    }
}

void MultiPoiDlg::ShowDetails() {
    const PoiInfo* poi = CurrentResult();
    if (poi == nullptr) return;
    // The rows are hidden, not cleared, so CurrentResult keeps finding this POI for OK, Edit and
    // Delete.
    list1_->SetVisible(false);
    list2_->Clear();
    for (const ListEntry& row : DetailsOf(*poi, services_.categories)) list2_->AddRow(row);
    list2_->SetVisible(true);
    const bool user = poi->IsUserPoi() && services_.userPois != nullptr;
    delete_->SetVisible(user);
    edit_->SetVisible(user && bool(services_.editUserPoi));
    // Laid out again without binding the layout, which would fill the rows
    // anew and lose the current one.
    list2_->Relayout(true);
    Relayout(true);
    // Done last, since OnLayout switches the row buttons off.
    EnableRowButtons(true);
}

// The rows are not filled again, so the selection made before the details were opened remains.
void MultiPoiDlg::ShowRows() {
    list2_->SetVisible(false);
    list1_->SetVisible(true);
    delete_->SetVisible(false);
    edit_->SetVisible(false);
}

void MultiPoiDlg::OnBack() {
    if (list2_ != nullptr && list2_->IsVisible()) {
        ShowRows();
        return;
    }
    StdDialog::OnBack();
}

bool MultiPoiDlg::TakeCurrent() {
    const PoiInfo* poi = CurrentResult();
    if (poi == nullptr) return false;
    // Built afresh and assigned whole, so no field of an earlier choice is left in chosen_. x
    // takes the longitude and y the latitude.
    PoiLocation place;
    place.name = ShownName(*poi, services_.categories);
    poi->GetCity(place.city);
    poi->GetStreet(place.street);
    poi->GetHouseNumber(place.houseNumber);
    poi->GetPostCode(place.postCode);
    poi->GetPhone(place.phone);
    poi->GetWww(place.www);
    place.category = poi->category;
    place.subcategory = poi->subcategory;
    place.brand = poi->brand;
    place.x = Millionths(poi->longitude);
    place.y = Millionths(poi->latitude);
    chosen_ = place;
    // Recorded before the action runs, so the POI stays in the history even when the user then
    // backs out, and under its own name rather than one typed later in rename mode.
    RecordInHistory(services_.destination, chosen_, true);
    return true;
}

void MultiPoiDlg::OnOk() {
    if (!TakeCurrent()) return;
    if (!pickMode_) {
        const int code = RunLocationActions(services_.destination, chosen_, false);
        // Any other code, such as a plain back, leaves the dialog open on the same row.
        if (code == kEndOk || code == 2 || code == kEndBackToMap || code == kEndWindowClosed) {
            SetEndCode(code);
            Close();
        }
        return;
    }
    // Without a keyboard callback the rename step is skipped and the POI is handed back under its
    // own name.
    if (renameMode_ && services_.destination.enterText) {
        std::string name = chosen_.name;
        const int code = services_.destination.enterText(name);
        if (code == kEndBackToMap || code == kEndWindowClosed) {
            EndWithCode(code);
            return;
        }
        // Leaving the keyboard without OK returns to the list instead of ending the dialog.
        if (code != kEndOk) return;
        // The place is named for a favourite: a blank name keeps the POI's.
        if (!FavouritesList::IsBlankName(name)) chosen_.name = name;
    }
    StdDialog::OnOk();
}

void MultiPoiDlg::DirectGoto() {
    if (!TakeCurrent()) return;
    const int code = NavigateTo(services_.destination, chosen_);
    // Every code but back closes the dialog and is passed on to the opener.
    if (code != kEndBack) {
        SetEndCode(code);
        Close();
    }
}

void MultiPoiDlg::ShowOnMap() {
    // The callback is tested first, so nothing enters the history when there is no map to show.
    if (!services_.destination.showOnMap || !TakeCurrent()) return;
    const int code = services_.destination.showOnMap(chosen_);
    // Unlike DirectGoto, an OK from the map keeps the list open.
    if (code == 2 || code == kEndBackToMap || code == kEndWindowClosed) {
        SetEndCode(code);
        Close();
    }
}

void MultiPoiDlg::DeleteUserPoi() {
    const PoiInfo* poi = CurrentResult();
    if (poi == nullptr || !poi->IsUserPoi() || services_.userPois == nullptr) return;
    // A deletion cannot be taken back: ask first.
    if (ShowMessage(kDeleteText, destination_text::kYes, destination_text::kNo, nullptr, -1, 0,
                    true) != 0) {
        return;
    }
    // Nothing here takes the POI out of the borrowed results, so the dialog ends after a deletion
    // instead of listing it again. A failed deletion leaves the details open.
    if (services_.userPois->DeletePoi(poi->Id())) {
        SetEndCode(kEndOk);
        Close();
    }
}

void MultiPoiDlg::EditUserPoi() {
    const PoiInfo* poi = CurrentResult();
    if (poi == nullptr || !poi->IsUserPoi() || !services_.editUserPoi) return;
    const int code = services_.editUserPoi(poi->Id());
    // Backing out of the editor stays on the details; any other code ends the dialog, so rows read
    // before the edit are not shown again.
    if (code != kEndBack) {
        SetEndCode(code);
        Close();
    }
}
