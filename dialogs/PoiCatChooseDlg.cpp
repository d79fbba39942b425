#include "dialogs/PoiCatChooseDlg.h"

#include "search/PoiCategories.h"
#include "ui/SkinManager.h"
#include "ui/SkinTexts.h"

namespace {

std::string Numbered(int n) { return std::to_string(n) + "."; }

}  // namespace

PoiCatChooseDlg::PoiCatChooseDlg(const PoiCategories* categories)
    : GeoListDlg("PoiCatChooseDlg"), categories_(categories) {}

void PoiCatChooseDlg::SetMode(int mode, int32_t categoryId) {
    if (IsRunning()) return;
    mode_ = mode;
    categoryId_ = categoryId;
}

int PoiCatChooseDlg::OnCreate() {
    GeoListDlg::OnCreate();
    SetTitle(SkinText(mode_ == kCategoryMode ? kCategoryTitle : kSubcategoryTitle));
    return 0;
}

ListBox* PoiCatChooseDlg::MakeList() { return new CountryListBox(kListId, "List"); }

void PoiCatChooseDlg::Fill() {
    list_->Clear();
    if (categories_ == nullptr) return;
    if (mode_ == kCategoryMode) {
        for (int i = 0; i < categories_->GetCategoryCount(); ++i)
            list_->AddRow({Numbered(i + 1), categories_->GetCategoryAt(i)->name});
        return;
    }
    const PoiCategory* category = categories_->FindCategory(categoryId_);
    if (category == nullptr) return;
    if (withAllRow_) list_->AddRow({Numbered(0), SkinText(kAllSubcategoriesText)});
    for (int i = 0; i < category->GetSubcategoryCount(); ++i)
        list_->AddRow({Numbered(i + 1), category->GetSubcategoryAt(i)->subcategoryName});
}

void PoiCatChooseDlg::Choose(int row) {
    const ListEntry* entry = list_ != nullptr && row >= 0 ? list_->CurrentEntry() : nullptr;
    chosenText_ = entry != nullptr ? EntryText(*entry, 1) : std::string();
}
