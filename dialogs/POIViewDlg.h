// The POI visibility page of the POI preferences: one row per subcategory
// of the catalogue (its name, its icon and a marker of its state: 0 hidden,
// 1 shown on the map, 2 shown and warned), "All" (every row 1), "None"
// (every row 0), "Default" (the shipped definitions read again, every row
// to its default) and "PoiVisibility", the POI sources the map shows
// (setting PoiShowType: 0 map and user POIs, 1 map POIs, 2 user POIs). A tap
// on a row advances its state; at most 7 rows may warn, an eighth is
// refused (UI text 1174, caption 1173) and left shown.
//
// Leaving by Back or BackBack stores the page: with PoiWarnMsg on and a
// warned row the user is asked whether to keep the warnings (UI text 1171,
// caption 1170; the second button turns them into shown rows), the changed
// visibilities are written to the catalogue, which is saved and the map
// section's observers told, and a changed source choice is stored and its
// key's observers told. OK is hidden. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/ListRow.h"
#include "ui/StdDialog.h"

class ImageButton;
class Label;
class LabelButton;
class ListBox;
class PoiCategories;
class SettingsStore;

// A subcategory's row: texts name, icon id, state; the marker shows skin
// image 696, 697 or 698 for the states 0, 1 and 2.
class PoiVisibilityRow : public ListRow {
public:
    static constexpr int32_t kFont = 2013;
    static constexpr int32_t kFirstMarkerImage = 696;

    PoiVisibilityRow(std::string text, int id);
    void SetData(const ListEntry& entry) override;
    // The marker keeps to the right edge of the row's new size.
    void OnResize(UiSize size) override {
        ListRow::OnResize(size);
        OnLayout();
    }
    // 0..2; the marker follows.
    void SetState(int32_t state) override;
    void OnLayout() override;

    Label* Name() const { return name_; }
    ImageButton* Icon() const { return icon_; }
    ImageButton* Marker() const { return marker_; }

private:
    Label* name_;
    ImageButton* icon_;
    ImageButton* marker_;
};

class POIViewDlg : public StdDialog {
public:
    static constexpr int kAllId = 11;
    static constexpr int kNoneId = 12;
    static constexpr int kDefaultId = 13;
    static constexpr int kVisibilityId = 14;
    static constexpr int kListId = 20;
    static constexpr int kMaxWarned = 7;
    static constexpr int32_t kTooManyText = 1174;
    static constexpr int32_t kTooManyCaption = 1173;
    static constexpr int32_t kKeepWarningsText = 1171;
    static constexpr int32_t kKeepWarningsCaption = 1170;

    // Both borrowed; without settings the source choice is not stored.
    POIViewDlg(PoiCategories& categories, SettingsStore* settings);

    int OnCreate() override;
    // The standard bars, then the rows of the states shown.
    void UpdateBars() override;
    // The standard layout, then PoiVisibility shows the source choice.
    void OnLayout() override;
    void OnControlEvent(UiElement* sender, int code) override;
    void OnBack() override;
    void OnBackBack() override;

    // The rows' states, in catalogue order.
    const std::vector<int32_t>& States() const { return states_; }
    ListBox* List() const { return list_; }

private:
    void Fill();
    void SetAll(int32_t state);
    void AdvanceRow(int row);
    void Store();

    PoiCategories& categories_;
    SettingsStore* settings_;
    LabelButton* visibility_ = nullptr;
    ListBox* list_ = nullptr;
    std::vector<int32_t> states_;
    int32_t visibilityState_ = 0;
    bool defaultsRestored_ = false;
};
