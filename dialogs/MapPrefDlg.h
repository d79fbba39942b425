// The map preferences page (layout "MapPrefDlg"): 2D/3D view, 3D buildings,
// compass, favourite places, the day and night style sets, the label size,
// tourist tracks and park zones, all in section Map. Values are edited in
// members and written when the page is left with Back or BackBack; then the
// Map section is announced when any of them changed, MapLabelSize on its
// own key.
//
// The label size is an index 0..3 shown by the button: a stored value below
// 0 is 0, 0..2 is 1, 3 is 2, 4 or more is 3; an index is written back as
// -3, 0, 3 or 9, and only when it differs from the stored value's index.
//
// The style-set buttons cycle by themselves through the map set's style
// files (upper-case, without extension), each starting at the file its
// setting names (the first file when none matches). A setting is rewritten
// only when the user moved its button: a setting that names no file of the
// map set is left alone rather than silently replaced by the first one.
// Letter case does not count as a change. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/PagedDlg.h"

class LabelButton;
class SettingsStore;

// What the page needs of the open map set.
struct MapPrefSources {
    // The style set files ("*.sty" names) in the map set's order.
    std::vector<std::string> styleFiles;
    // The set has the tourist layer or tracks; park zones.
    bool tracks = false;
    bool parkZones = false;
    // Loads the style set of the current mode again; none: nothing.
    std::function<void()> reloadStyles;
};

class MapPrefDlg : public PagedDlg {
public:
    static constexpr int kViewId = 20;
    static constexpr int kBuildingsId = 21;
    static constexpr int kCompassId = 22;
    static constexpr int kFavPlacesId = 23;
    static constexpr int kTextSizeId = 24;
    static constexpr int kTracksId = 25;
    static constexpr int kParkZonesId = 26;

    // Borrowed; outlives the page.
    MapPrefDlg(SettingsStore& settings, MapPrefSources sources);

    // The paged dialog, then the buttons as its items; members loaded.
    int OnCreate() override;
    // The standard layout, then each button's state from its member.
    void OnLayout() override;
    void OnControlEvent(UiElement* sender, int code) override;
    // Store, then end with 1 or 3.
    void OnBack() override;
    void OnBackBack() override;

    // Index of a stored MapLabelSize, and the value an index stores.
    static int32_t LabelSizeIndex(int32_t stored);
    static int32_t LabelSizeValue(int32_t index);

private:
    void Store();
    LabelButton* Button(const char* name, int id, bool listen);

    SettingsStore& settings_;
    MapPrefSources sources_;
    int32_t view3D_ = 0, buildings_ = 0, compass_ = 0, favPlaces_ = 0, textSize_ = 0,
            tracks_ = 0, parkZones_ = 0;
    // The states the style buttons showed when the page opened.
    int32_t dayShown_ = 0, nightShown_ = 0;
    std::vector<LabelButton*> buttons_;
    LabelButton* day_ = nullptr;
    LabelButton* night_ = nullptr;
};
