// The POI category chooser: the categories of the catalogue as a numbered
// list ("1.", "2.", ...), or the subcategories of one category, headed by
// the row "0." for all of them (UI text 11070). A tap on a row enables OK,
// a long press or OK ends with 0 and the chosen row's name; Back ends with
// 1, BackBack with 3. A category that is not in the catalogue, like an
// empty catalogue, gives an empty list, and OK stays disabled. UI thread
// only.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/GeoResultLists.h"

class PoiCategories;

class PoiCatChooseDlg : public GeoListDlg {
public:
    static constexpr int kCategoryMode = 0;
    static constexpr int kSubcategoryMode = 1;
    static constexpr int32_t kAllSubcategoriesText = 11070;
    static constexpr int32_t kCategoryTitle = 72;
    static constexpr int32_t kSubcategoryTitle = 73;

    // The catalogue (borrowed, may be null: an empty list).
    explicit PoiCatChooseDlg(const PoiCategories* categories);

    // Before the dialog runs: categories, or the subcategories of the
    // category.
    void SetMode(int mode, int32_t categoryId = 0);
    // Before the dialog runs: whether the subcategory list starts with the
    // row for all of them (the default).
    void SetWithAllRow(bool on) { withAllRow_ = on; }
    // After end code 0: the chosen row's name (UI text 11070 for the all
    // row); empty before.
    const std::string& ChosenText() const { return chosenText_; }

    // The list, the bars and the title of the mode.
    int OnCreate() override;

protected:
    ListBox* MakeList() override;
    void Fill() override;
    void Choose(int row) override;

private:
    const PoiCategories* categories_;
    std::string chosenText_;
    int mode_ = kCategoryMode;
    int32_t categoryId_ = 0;
    bool withAllRow_ = true;
};
