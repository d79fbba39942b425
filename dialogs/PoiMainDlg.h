// The POI search: a category, optionally one of its kinds and a part of the
// POI's name, the centre to search around (the GPS position, the newest
// address of the location history, the end of the route, along the route
// or typed coordinates) and the sources (map and user POIs, map POIs only,
// user POIs only). OK searches the nearest 25: along the route at once on
// the UI thread over the corridor boxes, otherwise on a thread of its own
// while an hourglass turns, every control is disabled and map matching is
// off; the dialog's 300 ms timer waits for the thread's end, joins it and
// lists the results (MultiPoiDlg). No result shows UI text 402.
//
// The choices are kept in section LastPoi (PoiCategory, PoiSubcategory,
// PoiName, PoiSearchByGps) and PoiShowType. End codes: 0 the list used a
// POI (in pick mode GetChosen holds it), 2 the route dialog is wanted, 3
// back to the map, 1 back. UI thread only, but for the search body.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Location.h"
#include "dialogs/PoiDialogServices.h"
#include "dialogs/TraceTasks.h"
#include "ui/PagedDlg.h"

class Clepsydra;
class LabelButton;
class PoiSearch;

class PoiMainDlg : public PagedDlg {
public:
    static constexpr int kCategoryId = 4;
    static constexpr int kSubcategoryId = 5;
    static constexpr int kNameId = 6;
    static constexpr int kCentreId = 8;
    static constexpr int kVisibilityId = 9;
    static constexpr int kPollMs = 300;
    static constexpr int kResultsMessage = 1;
    static constexpr int32_t kLimit = 25;
    static constexpr int kAttempts = 11;
    static constexpr uint32_t kRetryMs = 500;
    static constexpr uint32_t kGiveUpMs = 100;
    // UI texts.
    static constexpr int32_t kNoName = 66;
    static constexpr int32_t kNothingFound = 402;
    static constexpr int32_t kNothingFoundCaption = 401;
    static constexpr int32_t kAroundGps = 970;
    static constexpr int32_t kAroundRouteEnd = 972;
    static constexpr int32_t kAlongRoute = 973;
    static constexpr int32_t kAroundTyped = 1233;
    static constexpr int32_t kAllKinds = 11070;

    explicit PoiMainDlg(PoiDialogServices services);
    ~PoiMainDlg() override;

    // Before the dialog runs: the list hands the POI back (and lets the
    // user rename it first), or uses the go-to menu's list layout.
    void SetPickMode(bool on) { pickMode_ = on; }
    void SetRenameMode(bool on) { renameMode_ = on; }
    void SetAltListLayout(bool on) { altListLayout_ = on; }
    const PoiLocation& GetChosen() const { return chosen_; }

    // The nearest POIs on the calling thread: up to 11 tries 500 ms apart
    // while the map's POI layer answers "try again" (negative); given up
    // after 100 ms with no results while a route is calculated (event 1 or
    // 9 in `navigatorEvent`). The number found, or the last negative answer.
    static int SearchAround(PoiSearch& search, double x, double y, int32_t category,
                            int32_t subcategory, const std::string& name,
                            int32_t navigatorEvent);

    int OnCreate() override;
    // The hourglass in the middle, the standard layout, then the texts.
    void OnLayout() override;
    void OnControlEvent(UiElement* sender, int code) override;
    // Starts the search.
    void OnOk() override;
    void OnTimer() override;
    void OnPostedMessage(int code) override;

    void StartSearch();
    void ShowResults();

    // What the buttons show and the search state.
    const std::string& CategoryText() const { return categoryName_; }
    const std::string& SubcategoryText() const { return subcategoryName_; }
    const std::string& NameText() const { return nameText_; }
    const std::string& CentreText() const { return centreText_; }
    int32_t CentreMode() const { return centreMode_; }
    int32_t CentreX() const { return centreX_; }
    int32_t CentreY() const { return centreY_; }
    int32_t SubcategoryIdChosen() const { return subcategoryId_; }
    PoiSearch& Search() { return *search_; }
    bool Searching() const { return task_ != nullptr; }
    // Whether the search thread has ended (or none runs).
    bool SearchEnded() { return !task_ || task_->Ended(); }

private:
    void SetSearchSources(int32_t state);
    void UseLastAddress();
    void UpdateCentre();
    void SetCentreMode(int32_t mode);
    void RefreshTexts();
    void EnableControls(bool enable);
    void ChooseCategory();
    void ChooseSubcategory();
    void EnterName();
    void ChooseCentre();
    void GpsPosition(int32_t& x, int32_t& y) const;
    int32_t Setting(int32_t section, int32_t key) const;

    PoiDialogServices services_;
    LabelButton* category_ = nullptr;
    LabelButton* subcategory_ = nullptr;
    LabelButton* name_ = nullptr;
    LabelButton* centre_ = nullptr;
    LabelButton* visibility_ = nullptr;
    Clepsydra* hourglass_ = nullptr;
    int32_t centreX_ = 0, centreY_ = 0;
    int32_t centreMode_ = 0;
    std::string categoryName_, subcategoryName_, nameText_, centreText_;
    int32_t visibilityState_ = 0;
    PoiLocation chosen_;
    int32_t categoryId_ = -1;
    int32_t subcategoryId_ = 0;
    bool noName_ = true;
    bool pickMode_ = false;
    bool renameMode_ = false;
    bool altListLayout_ = false;
    std::unique_ptr<TraceTask> task_;
    std::unique_ptr<PoiSearch> search_;
};
