// The destination dialogs over the kit skin at 320x240 in the headless
// window: a recording route in place of the navigation controller, a
// favourites list over a "fav" file made by the favourites writer, a
// location history, the settings, and scripted text entry and show-on-map
// screens. Steps tap controls by name and answer message boxes, noting
// each box's text.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Location.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/DestinationServices.h"
#include "dialogs/PlaceListBox.h"
#include "platform/clock.h"
#include "search/FavouritesList.h"
#include "search/LocationHistory.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "tools/FavouritesFileWriter.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutLoader.h"
#include "ui/ListBox.h"
#include "ui/MessageDlg.h"
#include "ui/PagedDlg.h"
#include "ui/Panel.h"

// Logs every call as text: "clear 1", "dest NAME", "from NAME", "via NAME exact"
// (also when refused), "request SIMULATE", "start" (only when a calculation
// was requested).
class RecordingRoute : public RoutePoints {
public:
    int ClearRoutePoints(bool resetEnds) override {
        log.push_back("clear " + std::to_string(resetEnds));
        return 1;
    }
    int SetDestination(const Location& place) override {
        log.push_back("dest " + place.name);
        destination = place.Clone();
        return 1;
    }
    int SetStart(const Location& place) override {
        log.push_back("from " + place.name);
        return 1;
    }
    int AddViaPoint(const Location& place) override {
        log.push_back("via " + place.name + " " + std::to_string(place.GetExact()));
        return viaAnswer;
    }
    int32_t NavigationState() const override { return state; }
    int RequestCalculation(bool simulate) override {
        log.push_back("request " + std::to_string(simulate));
        requested = true;
        return 1;
    }
    int StartRequestedCalculation() override {
        if (!requested) return 0;
        requested = false;
        log.push_back("start");
        return 1;
    }

    std::vector<std::string> log;
    std::unique_ptr<Location> destination;
    int32_t state = 0;
    bool requested = false;
    int viaAnswer = 1;  // 0: via points are refused
};

inline UiElement* FindNamed(UiElement* root, const std::string& name) {
    if (root == nullptr) return nullptr;
    if (root->Name() == name) return root;
    for (UiElement* child : root->Children()) {
        if (UiElement* found = FindNamed(child, name)) return found;
    }
    return nullptr;
}

// The text of the element of that name below root; "(none)" without one.
inline std::string TextOf(UiElement* root, const std::string& name) {
    UiElement* e = FindNamed(root, name);
    return e ? e->Text() : std::string("(none)");
}

using Pages = std::vector<std::vector<std::string>>;

// The names of the shown controls of each page of a paged dialog.
inline Pages PageNames(PagedDlg& d) {
    Pages pages;
    for (int i = 0; i < d.PageCount(); ++i) {
        pages.emplace_back();
        for (UiElement* child : d.Page(i)->Children())
            if (child->IsVisible()) pages.back().push_back(child->Name());
    }
    return pages;
}

inline FavouriteFileRecord FavRecord(std::string name, int32_t x, int32_t y,
                                     std::string description = "") {
    FavouriteFileRecord r;
    r.x = x;
    r.y = y;
    r.name = std::move(name);
    r.description = std::move(description);
    return r;
}

// Public, so that the steps chain from the test bodies.
class DestinationTest : public ::testing::Test {
public:
    static constexpr const char* kFolder = "\\SDMMC\\Trovika";

    DestinationTest() {
        LoadLayouts(&kit.Skin(), 320, 240, true);
        settings.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 1);
        settings.SetInt(SettingSection::Automate, SettingKey::NewDestAlert, 1);
        services.route = &route;
        services.history = &history;
        services.settings = &settings;
        services.saveHistory = [this] { ++historySaves; };
    }
    ~DestinationTest() override { FreeLayouts(); }

    // Writes the favourites file and opens the list over it.
    void MakeFavourites(const std::vector<FavouriteFileRecord>& records, int32_t maxCount = 50) {
        FavouritesFileOptions options;
        options.maxCount = maxCount;
        const std::vector<uint8_t> bytes = BuildFavouritesFile(records, options);
        kit.Root().WriteFile(std::string(kFolder) + "\\fav",
                             std::string(bytes.begin(), bytes.end()));
        favourites = std::make_unique<FavouritesList>(kFolder, false, nullptr);
        services.favourites = favourites.get();
    }
    // A text entry that answers the queued (code, text) pairs in turn and
    // notes each initial text; with none left it answers 1.
    void ScriptTextEntry() {
        services.enterText = [this](std::string& text) {
            entered.push_back(text);
            if (typed.empty()) return 1;
            auto [code, typedText] = typed.front();
            typed.pop_front();
            if (code == 0) text = typedText;
            return code;
        };
    }

    DestinationTest& Then(UiHarness::Step step) {
        ui.Then(std::move(step));
        return *this;
    }
    // Steps: tap the control of that name in the top dialog; answer the
    // message box on screen with button 1 or 2, noting its text.
    DestinationTest& Tap(const std::string& name) {
        ui.Then([name](UiHarness& h) {
            UiElement* e = FindNamed(h.TopDialog(), name);
            ASSERT_NE(e, nullptr) << name;
            ASSERT_TRUE(e->IsVisible() && e->IsEnabled()) << name;
            TapOn(h, e);
        });
        return *this;
    }
    DestinationTest& TapRow(int row, const std::string& listName = "List") {
        ui.Then([row, listName](UiHarness& h) {
            auto* list = dynamic_cast<ListBox*>(FindNamed(h.TopDialog(), listName));
            ASSERT_NE(list, nullptr);
            ASSERT_LT(size_t(row), list->Rows().size());
            TapOn(h, list->Rows()[size_t(row)]);
        });
        return *this;
    }
    // Holds the pen on the control past the long press, then lets the posted
    // message run (the release goes to whatever is on top by then).
    DestinationTest& Hold(const std::string& name) {
        ui.Then([name](UiHarness& h) {
            UiElement* e = FindNamed(h.TopDialog(), name);
            ASSERT_NE(e, nullptr) << name;
            const UiPoint p = e->GetAbsolutePos();
            h.Down(p.x + e->Width() / 2, p.y + e->Height() / 2);
        });
        ui.Then([this](UiHarness&) { clock.Advance(2100); });
        return *this;
    }
    // The same on row `row` of the top dialog's list.
    DestinationTest& HoldRow(int row, const std::string& listName = "List") {
        ui.Then([row, listName](UiHarness& h) {
            auto* list = dynamic_cast<ListBox*>(FindNamed(h.TopDialog(), listName));
            ASSERT_NE(list, nullptr);
            ASSERT_LT(size_t(row), list->Rows().size());
            const ListRow* r = list->Rows()[size_t(row)];
            const UiPoint p = r->GetAbsolutePos();
            h.Down(p.x + r->Width() / 2, p.y + r->Height() / 2);
        });
        ui.Then([this](UiHarness&) { clock.Advance(2100); });
        return *this;
    }
    DestinationTest& Answer(int button) {
        ui.Then([this, button](UiHarness& h) {
            auto* box = dynamic_cast<MessageDlg*>(h.TopDialog());
            ASSERT_NE(box, nullptr) << "no message box for answer " << button;
            boxes.push_back(box->TextLabel()->Text());
            TapOn(h, button == 1 ? box->Button1() : box->Button2());
        });
        return *this;
    }
    // Closes the top dialog with Back unless it already closed; answers the
    // dialog's end code.
    int RunToEnd(Dialog& dialog) {
        ui.Wait(2).Then([&dialog](UiHarness&) {
            if (dialog.IsRunning()) dialog.OnWindowClose();
        });
        const int code = ui.Run(dialog);
        while (ui.PendingSteps() > 0) ui.Idle();
        return code;
    }
    bool Enabled(Dialog& d, const std::string& name) {
        UiElement* e = FindNamed(&d, name);
        return e != nullptr && e->IsVisible() && e->IsEnabled();
    }
    // Runs the dialog and checks, at 320x240 and at 640x480 over the kit's
    // layouts, that each named button is shown with its whole text on one
    // line: no text wider than its button.
    void ExpectWholeButtonTexts(Dialog& dialog, const std::vector<std::string>& names) {
        ui.Then([&](UiHarness&) {
            for (const auto& [width, height] : {std::pair{320, 240}, std::pair{640, 480}}) {
                SCOPED_TRACE(width);
                kit.Skin().SetScreenSize(width, height);
                LoadLayouts(&kit.Skin(), width, height, true);
                dialog.SetSize(width, height);
                dialog.BindLayout();
                for (const std::string& name : names) {
                    SCOPED_TRACE(name);
                    const auto* button = dynamic_cast<LabelButton*>(FindNamed(&dialog, name));
                    ASSERT_NE(button, nullptr);
                    ASSERT_TRUE(button->IsVisible());
                    const Label* text = button->TextLabel();
                    ASSERT_FALSE(text->Text().empty());
                    // The text's own width, not the one cut to the button.
                    Label probe(text->Text(), "");
                    probe.SetFont(text->GetFont());
                    EXPECT_LE(probe.GetSize().width, button->Width())
                        << '"' << text->Text() << "\" in a button " << button->Width() << " wide";
                }
            }
        });
        ui.RunThenClose(dialog);
    }

    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{320, 240};
    SettingsStore settings{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
    RecordingRoute route;
    LocationHistory history;
    std::unique_ptr<FavouritesList> favourites;
    DestinationServices services;
    int historySaves = 0;
    std::deque<std::pair<int, std::string>> typed;
    std::vector<std::string> entered;
    std::vector<std::string> boxes;
};
