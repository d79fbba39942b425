/*
 * Lets the user pick one row from a list of areas or search results. GeoListDlg drives the
 * sequence and the subclasses supply the steps: MakeList once in OnCreate, Fill at every
 * UpdateBars, Choose from OnOk. Row n always stands for element n of entries_ or results_, so rows
 * and vector must be filled in the same order.
 */
#include "dialogs/GeoResultLists.h"

#include <algorithm>
#include <utility>

#include "base/TextArgument.h"
#include "base/TextEncoding.h"
#include "ui/Label.h"
#include "ui/SkinManager.h"
#include "ui/SkinTexts.h"
#include "ui/TextRows.h"

namespace {

}  // namespace

ListRow* CountryListBox::CreateRow(const std::string&, int id) {
    return new CountryRow("", id, false);
}

ListRow* GeoResultListBox::CreateRow(const std::string&, int id) {
    return new GeoResultRow("", id, false);
}

std::string ResultPlaceText(const SearchResult& result) {
    if (result.type == kResultTown && !result.municipality.empty()) {
        return result.municipality + ", " + ContextText(result.context);
    }
    return ContextText(result.context);
}

std::string ContextText(const std::string& context) {
    std::string shown;
    shown.reserve(context.size() + 8);
    for (size_t i = 0; i < context.size(); ++i) {
        shown += context[i];
        // "A,B, C," becomes "A, B, C,": a comma already followed by a space, or ending the text,
        // is left alone.
        if (context[i] == ',' && i + 1 < context.size() && context[i + 1] != ' ') shown += ' ';
    }
    return shown;
}

int GeoListDlg::OnCreate() {
    StdDialog::OnCreate();
    list_ = MakeList();
    list_->SetVisible(true);
    list_->AddListener(this);
    AddChild(list_);
    EnableOk(false);
    return 0;
}

void GeoListDlg::UpdateBars() {
    StdDialog::UpdateBars();
    EnableOk(false);
    // The list does not exist until OnCreate has made it; this check lets the Fill overrides use
    // list_ unchecked.
    if (list_) Fill();
}

void GeoListDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr) return;
    if (sender != list_) {
        StdDialog::OnControlEvent(sender, code);
        return;
    }
    // Without a current row there is nothing to accept, so even a long press ends here.
    if (list_->CurrentRow() < 0) return;
    EnableOk(true);
    if (code == ListBox::kLongPress) OnOk();
}

void GeoListDlg::OnOk() {
    // The choice is stored before the base class handles OK, so the opener finds it once the loop
    // has ended.
    Choose(list_ ? list_->CurrentRow() : -1);
    StdDialog::OnOk();
}

ListBox* MultiCountryDlg::MakeList() { return new CountryListBox(kListId, "List"); }

void MultiCountryDlg::Fill() {
    list_->Clear();
    entries_.clear();
    for (int32_t area : areaIds_) {
        // Area 7, for example, takes its name from text 15007.
        std::string name = SkinText(kAreaNameText + area);
        if (!name.empty()) entries_.push_back({std::move(name), area});
    }
    // Names that collate as equal keep the order of areaIds_.
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return CollateCompare(a.name, b.name) < 0;
    });
    // Numbering follows the sort, so the row showing 1 is entries_[0], as Choose expects.
    for (size_t i = 0; i < entries_.size(); ++i) {
        list_->AddRow({std::to_string(i + 1), entries_[i].name});
    }
}

void MultiCountryDlg::Choose(int row) {
    // The sign is tested before the cast, because -1 as size_t would be a huge index.
    chosenArea_ = row >= 0 && size_t(row) < entries_.size() ? entries_[size_t(row)].area : -1;
}

ListBox* MultiGeoResultsDlg::MakeList() { return new GeoResultListBox(kListId, "List"); }

void MultiGeoResultsDlg::Fill() {
    // Only exactly one result gets the special title; an empty list shows the counted one with 0.
    SetTitle(results_.size() == 1
                 ? SkinText(kOneResultTitleText)
                 : FillFirstArgument(SkinText(kTitleText), std::to_string(results_.size())));
    list_->Clear();
    // Refilling drops an earlier choice, which may no longer match the rows.
    chosenRow_ = -1;
    for (size_t i = 0; i < results_.size(); ++i) {
        list_->AddRow(
            {std::to_string(i + 1) + ".", results_[i].name, ResultPlaceText(results_[i])});
    }
}

void MultiGeoResultsDlg::Choose(int row) {
    chosenRow_ = row >= 0 && size_t(row) < results_.size() ? row : -1;
}

SearchResult MultiGeoResultsDlg::GetChosenResult() const {
    // Choose has checked the row against results_, so the index holds as long as the results are
    // not replaced in between.
    return chosenRow_ >= 0 ? results_[size_t(chosenRow_)] : SearchResult{};
}
