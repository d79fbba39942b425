/*
 * Restores the last search from the settings, lets the buttons change it, and turns it into one
 * query on search_. StartSearch is the hub: it refreshes the centre, saves the choices and takes
 * one of two paths. Along the route it searches and calls ShowResults directly; otherwise
 * SearchAround runs in task_, OnTimer notices its end and a posted message leads to ShowResults. A
 * set task_ marks a running search, and the buttons' choosers stay shut meanwhile, because the
 * thread works on search_ through a bare pointer.
 */
#include "dialogs/PoiMainDlg.h"

#include <utility>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/MultiPoiDlg.h"
#include "dialogs/PoiCatChooseDlg.h"
#include "dialogs/TraceWork.h"
#include "mapdata/PoiSearch.h"
#include "platform/clock.h"
#include "search/LocationHistory.h"
#include "search/PoiCategories.h"
#include "ui/Clepsydra.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/SkinManager.h"
#include "ui/SkinTexts.h"

namespace {

// The first two events make SearchAround give up after a failed try; the third makes UpdateCentre
// start from the route's first point.
constexpr int32_t kStartingCalculation = 1;
constexpr int32_t kRecalculating = 9;
constexpr int32_t kRouteShown = 6;
// LoookupWidth above this is a count of 0.00001 degrees, not degrees.
constexpr double kWidthInHundredThousandths = 10.0;

// Millionths of a degree as the search takes them: scaled in single
// precision, then widened.
double Degrees(int32_t millionths) { return double(float(millionths) * 0.000001f); }

// A position stored in the settings as degrees, in millionths (truncated).
int32_t StoredMillionths(SettingsStore* settings, int32_t key) {
    // The cast drops the fraction: 21.0123456 degrees become 21012345. Without a settings store
    // the coordinate is 0.
    return settings ? int32_t(settings->GetDouble(SettingSection::LastAddress, key) * 1000000.0)
                    : 0;
}

// The centre button's text and the stored PoiSearchByGps of a centre mode.
struct CentreModeRow {
    // A UI text number, looked up through SkinText.
    int32_t text;
    int32_t stored;
};
// Indexed by centre mode, so the order of the rows matters. Row 1, the last address, is a
// placeholder: its text comes from the history and its stored value 0 is written elsewhere. Mode
// and stored value differ: mode 2 is stored as 4 and mode 4 as 2.
constexpr CentreModeRow kCentreModes[] = {
    {PoiMainDlg::kAroundGps, 1},      {0, 0}, {PoiMainDlg::kAroundRouteEnd, 4},
    {PoiMainDlg::kAlongRoute, 3}, {PoiMainDlg::kAroundTyped, 2},
};

}  // namespace

// The search object is built here and not in OnCreate, so Search() can be dereferenced before the
// dialog runs. Setting reads services_, which the initialiser list has filled by then.
PoiMainDlg::PoiMainDlg(PoiDialogServices services)
    : PagedDlg("PoiMainDlg"), services_(std::move(services)) {
    SetSearchSources(Setting(SettingSection::PoiVizCategory, SettingKey::PoiShowType));
}

PoiMainDlg::~PoiMainDlg() {
    // A dialog torn down while searching waits for the thread: the search
    // fills the results this dialog owns.
    if (task_) task_->Join();
}

// Without a settings store each value reads as 0, which for PoiShowType means both sources and for
// PoiSearchByGps the last address.
int32_t PoiMainDlg::Setting(int32_t section, int32_t key) const {
    SettingsStore* s = services_.destination.settings;
    return s ? s->GetInt(section, key) : 0;
}

// Static and fed by parameters alone, so it can run on the search thread without touching the
// dialog. With 11 tries and a pause between them, a layer that stays unready costs 10 pauses of
// 500 ms, about 5 seconds, plus the searches themselves.
int PoiMainDlg::SearchAround(PoiSearch& search, double x, double y, int32_t category,
                             int32_t subcategory, const std::string& name,
                             int32_t navigatorEvent) {
    int r = -1;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        r = search.SearchNear(x, y, category, subcategory, name, kLimit);
        // Zero ends the loop too: it means that nothing was found, while a negative answer asks
        // for another try.
        if (r >= 0) break;
        // The event is a copy taken when the search started, so it does not change between tries:
        // with one of these two values the first negative answer is also the last.
        if (navigatorEvent == kStartingCalculation || navigatorEvent == kRecalculating) {
            platform::CurrentClock().Sleep(kGiveUpMs);
            return 0;
        }
        if (attempt + 1 < kAttempts) platform::CurrentClock().Sleep(kRetryMs);
    }
    return r;
}

// State 0 searches both sources, 1 the map layers, 2 the user POIs; another value leaves both out.
// The old PoiSearch is destroyed together with its results, so this must not run while a task or a
// result list still uses it.
void PoiMainDlg::SetSearchSources(int32_t state) {
    search_ = std::make_unique<PoiSearch>(services_.labels,
                                          state == 0 || state == 1 ? services_.mapLayers : nullptr,
                                          state == 0 || state == 2 ? services_.userPoiLayer
                                                                   : nullptr);
}

int PoiMainDlg::OnCreate() {
    PagedDlg::OnCreate();
    ShowOk(true);
    SettingsStore* settings = services_.destination.settings;
    nameText_ = settings ? settings->GetString(SettingSection::LastPoi, SettingKey::PoiName) : "";
    // The flag is kept apart from the text because nameText_ then holds the placeholder shown on
    // the button, which must not be searched for as a name.
    noName_ = nameText_.empty();
    if (noName_) nameText_ = SkinText(kNoName);

    const PoiCategories* categories = services_.categories;
    const PoiCategory* category =
        categories ? categories->FindCategory(Setting(SettingSection::LastPoi,
                                                      SettingKey::PoiCategory))
                   : nullptr;
    // A stored category id that the catalogue does not know falls back to the first category.
    // Without a catalogue categoryId_ stays -1, and ChooseSubcategory then does nothing.
    if (category == nullptr && categories != nullptr) category = categories->GetCategoryAt(0);
    if (category != nullptr) {
        categoryName_ = category->name;
        categoryId_ = category->id;
        const PoiSubcategory* sub =
            category->FindSubcategory(Setting(SettingSection::LastPoi, SettingKey::PoiSubcategory));
        // An unknown or unset kind becomes 0, which stands for all kinds of the category.
        subcategoryName_ = sub ? sub->subcategoryName : SkinText(kAllKinds);
        subcategoryId_ = sub ? sub->subcategoryId : 0;
    }

    // Each row ties a button's name and id to the member that receives its pointer. The ids are
    // what OnControlEvent switches on.
    const struct {
        const char* name;
        int id;
        LabelButton** slot;
    } buttons[] = {{"cat", kCategoryId, &category_},
                   {"subcat", kSubcategoryId, &subcategory_},
                   {"name", kNameId, &name_},
                   {"srch_center", kCentreId, &centre_},
                   {"PoiVisibility", kVisibilityId, &visibility_}};
    for (const auto& b : buttons) {
        auto* button = new LabelButton("", b.id, b.name);
        button->SetTextMultiline(false);
        button->SetVisible(true);
        button->AddListener(this);
        AddItem(button, false);
        *b.slot = button;
    }

    // The stored values are 0 last address, 1 GPS, 2 typed, 3 along the route and 4 route end.
    const int32_t byGps = Setting(SettingSection::LastPoi, SettingKey::PoiSearchByGps);
    const bool route = services_.route && services_.route->HasRoute();
    bool hasAddress = false;
    if (services_.destination.history)
        hasAddress = services_.destination.history->Enumerate(kHistoryAddress).IsValid();
    // The two route modes are restored only while a route exists. A stored 4 without a route
    // reaches the last branch, which selects GPS and stores 1, so the earlier choice is gone.
    if (byGps == 2 || (byGps == 3 && route) || (byGps == 4 && route)) {
        // The reverse of kCentreModes: stored 2 gives mode 4, 3 gives 3 and 4 gives 2.
        SetCentreMode(byGps == 2 ? 4 : byGps == 3 ? 3 : 2);
        // For typed coordinates this is the point that will be searched around. In the route modes
        // UpdateCentre replaces it when the search starts.
        centreX_ = StoredMillionths(settings, SettingKey::LastAddrX);
        centreY_ = StoredMillionths(settings, SettingKey::LastAddrY);
    } else if (byGps == 0 && hasAddress) {
        // Set directly, since the stored value is already 0 and the button text comes from the
        // history entry.
        centreMode_ = 1;
        UseLastAddress();
    } else {
        SetCentreMode(0);
        GpsPosition(centreX_, centreY_);
        if (settings) settings->SetInt(SettingSection::LastPoi, SettingKey::PoiSearchByGps, 1);
    }
    visibilityState_ = Setting(SettingSection::PoiVizCategory, SettingKey::PoiShowType);
    hourglass_ = new Clepsydra("", -1);
    hourglass_->SetVisible(false);
    AddChild(hourglass_);
    return 0;
}

void PoiMainDlg::SetCentreMode(int32_t mode) {
    centreMode_ = mode;
    // Keeps the table index in range. Mode 1 leaves here too, so its caller must set the text and
    // the stored value itself.
    if (mode < 0 || mode > 4 || mode == 1) return;
    centreText_ = SkinText(kCentreModes[mode].text);
    if (SettingsStore* s = services_.destination.settings)
        s->SetInt(SettingSection::LastPoi, SettingKey::PoiSearchByGps, kCentreModes[mode].stored);
}

void PoiMainDlg::GpsPosition(int32_t& x, int32_t& y) const {
    // Cleared first, so a missing position source gives (0, 0) and not the previous centre.
    x = y = 0;
    if (services_.gpsPosition) services_.gpsPosition(x, y);
}

// Takes text and coordinates from the same history entry, so the button names the point that is
// searched. Without a history or an address the previous centre and text stay.
void PoiMainDlg::UseLastAddress() {
    if (!services_.destination.history) return;
    auto c = services_.destination.history->Enumerate(kHistoryAddress);
    if (!c.IsValid()) return;
    const LocationHistoryEntry& e = c.Current();
    // Built as city, comma, street and, if there is one, the house number, as in "Lublin, Lipowa
    // 5".
    centreText_ = e.address.cityName + ", " + e.address.streetName;
    if (!e.address.houseNumber.empty()) centreText_ += " " + e.address.houseNumber;
    if (centre_) centre_->SetText(centreText_);
    centreX_ = e.x;
    centreY_ = e.y;
}

void PoiMainDlg::OnLayout() {
    if (hourglass_)
        hourglass_->SetPos(Width() / 2 - hourglass_->Width() / 2,
                           Height() / 2 - hourglass_->Height() / 2);
    PagedDlg::OnLayout();
    RefreshTexts();
}

// Copies the members to the buttons; the null checks allow calls before OnCreate has made them.
// The choosers call it after their modal dialog even when the user cancelled.
void PoiMainDlg::RefreshTexts() {
    if (visibility_) visibility_->SetState(visibilityState_);
    if (category_) category_->SetText(categoryName_);
    if (subcategory_) subcategory_->SetText(subcategoryName_);
    if (name_) name_->SetText(nameText_);
    if (centre_) centre_->SetText(centreText_);
}

void PoiMainDlg::OnControlEvent(UiElement* sender, int code) {
    // While a task exists a press goes to the base class instead. Otherwise the visibility button
    // could replace search_ under the running thread.
    if (sender != nullptr && code == 1 && !task_) {
        switch (sender->Id()) {
            case kCategoryId:
                ChooseCategory();
                return;
            case kSubcategoryId:
                ChooseSubcategory();
                return;
            case kNameId:
                EnterName();
                return;
            case kCentreId:
                ChooseCentre();
                return;
            case kVisibilityId:
                visibilityState_ = visibility_->CurrentState();
                SetSearchSources(visibilityState_);
                return;
            default:
                break;
        }
    }
    PagedDlg::OnControlEvent(sender, code);
}

void PoiMainDlg::ChooseCategory() {
    PoiCatChooseDlg chooser(services_.categories);
    chooser.SetMode(PoiCatChooseDlg::kCategoryMode);
    const int code = chooser.DoModal();
    RefreshTexts();
    // Going back to the map or closing the window in the chooser ends this dialog as well, with
    // the same code, so the request travels up through the nested dialogs.
    if (code == kEndBackToMap || code == kEndWindowClosed) {
        EndWithCode(code);
        return;
    }
    if (code != kEndOk || chooser.ChosenText().empty() || !services_.categories) return;
    const PoiCategory* category = services_.categories->FindCategoryByName(chooser.ChosenText());
    if (category == nullptr) return;
    categoryName_ = category->name;
    categoryId_ = category->id;
    // The old kind belonged to the previous category, so a new category starts again with all
    // kinds.
    subcategoryName_ = SkinText(kAllKinds);
    subcategoryId_ = 0;
    RefreshTexts();
}

void PoiMainDlg::ChooseSubcategory() {
    if (categoryId_ == -1) return;
    PoiCatChooseDlg chooser(services_.categories);
    chooser.SetMode(PoiCatChooseDlg::kSubcategoryMode, categoryId_);
    const int code = chooser.DoModal();
    RefreshTexts();
    if (code == kEndBackToMap || code == kEndWindowClosed) {
        EndWithCode(code);
        return;
    }
    if (code != kEndOk || chooser.ChosenText().empty()) return;
    // Tested before the catalogue lookup because this row is a UI text and not a stored kind. A
    // name the catalogue does not know leaves the previous kind in place.
    if (chooser.ChosenText() == SkinText(kAllKinds)) {
        subcategoryId_ = 0;
        subcategoryName_ = SkinText(kAllKinds);
    } else if (const PoiSubcategory* sub =
                   services_.categories
                       ? services_.categories->FindSubcategoryByName(chooser.ChosenText())
                       : nullptr) {
        subcategoryId_ = sub->subcategoryId;
        subcategoryName_ = sub->subcategoryName;
    }
    RefreshTexts();
}

void PoiMainDlg::EnterName() {
    if (!services_.enterPoiName) return;
    name_->SetText(nameText_);
    // The keyboard is handed an empty text, not the current name, so the placeholder cannot come
    // back as typed input.
    std::string text;
    const int code = services_.enterPoiName(text);
    if (code == kEndBackToMap || code == kEndWindowClosed) {
        EndWithCode(code);
        return;
    }
    if (code != kEndOk) return;
    // Confirming an empty text removes the name filter and brings the placeholder back.
    noName_ = text.empty();
    nameText_ = noName_ ? SkinText(kNoName) : text;
    RefreshTexts();
}

void PoiMainDlg::ChooseCentre() {
    if (!services_.chooseCentre) return;
    int32_t mode = 0, x = 0, y = 0;
    const int code = services_.chooseCentre(mode, x, y);
    RefreshTexts();
    if (code == kEndBackToMap || code == kEndWindowClosed) {
        EndWithCode(code);
        return;
    }
    if (code != kEndOk) return;
    // Final for typed coordinates. In mode 1 the history entry overwrites them if there is one,
    // and in the GPS and route modes UpdateCentre does so later.
    centreX_ = x;
    centreY_ = y;
    if (mode == 1) {
        centreMode_ = 1;
        if (SettingsStore* s = services_.destination.settings)
            s->SetInt(SettingSection::LastPoi, SettingKey::PoiSearchByGps, 0);
        UseLastAddress();
    } else {
        SetCentreMode(mode);
    }
    RefreshTexts();
}

// Called at the start of a search, so a vehicle that moved while the dialog was open is searched
// around where it is now. Modes 1 and 4 keep the chosen point.
void PoiMainDlg::UpdateCentre() {
    const bool route = services_.route && services_.route->HasRoute();
    if (centreMode_ == 0) {
        GpsPosition(centreX_, centreY_);
    } else if (centreMode_ == 2 && route) {
        services_.route->RouteEnd(centreX_, centreY_);
    } else if (centreMode_ == 3 && route) {
        // When the route has just been shown the search begins at its first point; after another
        // event it begins at the GPS position.
        if (services_.route->LastEvent() == kRouteShown) {
            services_.route->RouteStart(centreX_, centreY_);
        } else {
            GpsPosition(centreX_, centreY_);
        }
    }
}

// The null checks cover buttons that do not exist. The update is forced here because the search
// along the route then blocks the UI thread, and the disabled state has to show before that.
void PoiMainDlg::EnableControls(bool enable) {
    for (LabelButton* b : {OkButton(), BackButton(), BackBackButton(), category_, subcategory_,
                           name_, centre_, visibility_})
        if (b) b->SetEnabled(enable);
    UpdateNow();
}

void PoiMainDlg::OnOk() { StartSearch(); }

void PoiMainDlg::StartSearch() {
    if (task_) return;
    const bool route = services_.route && services_.route->HasRoute();
    // The route may have gone since the mode was chosen, so it is checked again. The corridor code
    // below relies on this check when it uses services_.route without a null test.
    if (!route && (centreMode_ == 2 || centreMode_ == 3)) {
        ShowMessage(kNothingFound, 24, -1, nullptr, kNothingFoundCaption, 0, true);
        return;
    }
    UpdateCentre();
    // Stands before the hourglass and the disabling, so that leaving here has nothing to undo.
    if (subcategoryId_ == -1) return;
    hourglass_->SetVisible(true);
    EnableControls(false);
    SettingsStore* settings = services_.destination.settings;
    if (settings) settings->SetInt(SettingSection::LastPoi, SettingKey::PoiSearchCount, kLimit);
    const std::string name = noName_ ? std::string() : nameText_;
    const double x = Degrees(centreX_), y = Degrees(centreY_);
    std::vector<RectD> corridor;
    if (centreMode_ == 3) {
        double width = settings ? settings->GetDouble(SettingSection::PoiVizCategory,
                                                       SettingKey::LoookupWidth)
                                : 0.002;
        // A stored 200 becomes 0.002 degrees and a stored 0.002 stays as it is; both give the
        // corridor a margin of 0.004.
        if (width > kWidthInHundredThousandths) width *= 0.00001;
        corridor = services_.route->Corridor(x, y, 2 * width);
    }
    if (settings) {
        settings->SetInt(SettingSection::LastPoi, SettingKey::PoiCategory, categoryId_);
        settings->SetInt(SettingSection::LastPoi, SettingKey::PoiSubcategory, subcategoryId_);
        settings->SetString(SettingSection::LastPoi, SettingKey::PoiName, name);
        const int32_t shown = visibility_ ? visibility_->CurrentState() : visibilityState_;
        // Listeners are notified only when the value really changes, and after it has been set, so
        // they read the new one.
        if (shown != settings->GetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType)) {
            settings->SetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType, shown);
            settings->NotifyKeyChanged(SettingSection::PoiVizCategory, SettingKey::PoiShowType);
        }
        settings->Save(false);
    }
    search_->ClearResults();
    // Runs to its end on this thread, so it needs neither the task nor the pause of map matching,
    // and the controls come back before the results are shown.
    if (centreMode_ == 3) {
        search_->SearchInAreas(x, y, categoryId_, subcategoryId_, name, kLimit, corridor);
        hourglass_->SetVisible(false);
        EnableControls(true);
        ShowResults();
        return;
    }
    // The thread gets copies of everything it reads, the navigator's state
    // too: that belongs to the UI thread.
    const int32_t event = services_.route ? services_.route->LastEvent() : 0;
    // A bare pointer into search_, valid because the object is not replaced while task_ is set and
    // the destructor joins the thread first.
    PoiSearch* search = search_.get();
    const int32_t category = categoryId_, subcategory = subcategoryId_;
    // Must come before the thread starts; OnTimer holds the matching resume.
    if (services_.route) services_.route->PauseMatching();
    StartTraceWork(*this, *hourglass_, task_,
                   std::make_unique<TraceTask>(
                       [search, x, y, category, subcategory, name, event] {
                           return SearchAround(*search, x, y, category, subcategory, name,
                                               event);
                       },
                       -1),
                   kPollMs);
}

void PoiMainDlg::OnTimer() {
    if (!task_) {
        PagedDlg::OnTimer();
        return;
    }
    // Until the thread has ended, each tick returns here and leaves the controls disabled.
    if (!FinishTraceWork(*this, *hourglass_, task_)) return;
    if (services_.route) services_.route->ResumeMatching();
    EnableControls(true);
    // The result list is modal, so it is opened from a posted message and this timer handler can
    // return first.
    PostMessage(kResultsMessage, this);
}

void PoiMainDlg::OnPostedMessage(int code) {
    if (code == kResultsMessage) {
        ShowResults();
        return;
    }
    PagedDlg::OnPostedMessage(code);
}

void PoiMainDlg::ShowResults() {
    if (search_->Results().empty()) {
        ShowMessage(kNothingFound, 24, -1, nullptr, kNothingFoundCaption, 0, true);
        return;
    }
    SuspendRedraw();
    int code = kEndBack;
    {
        MultiPoiDlg list(services_);
        // The list gets a pointer to the results inside search_, so search_ must stay as it is
        // until DoModal returns.
        list.SetResults(&search_->Results());
        list.SetRowFilter(visibility_ ? visibility_->CurrentState() : visibilityState_);
        list.SetPickMode(pickMode_);
        list.SetRenameMode(renameMode_);
        list.SetAltLayout(altListLayout_);
        code = list.DoModal();
        // The chosen POI is copied while the list still exists; it is destroyed at the end of this
        // block.
        if (code == kEndOk || code == 2 || code == kEndBackToMap || code == kEndWindowClosed)
            chosen_.Assign(list.GetChosen());
    }
    if (code == kEndOk || code == 2 || code == kEndBackToMap || code == kEndWindowClosed) {
        SetEndCode(code);
        Close();
        return;
    }
    // Reached when the user went back from the list: the search page stays open and may draw
    // again. The branch above closes the dialog and does not need this.
    ResumeRedraw();
}
