// The manoeuvre page over the kit skin at 320x240 in the headless window,
// fed by a fake guidance source: what a fix shows in and outside guidance,
// the time fields and their setting, the arrow it keeps, and the three ways
// the page closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "mapscreen/ManouverDlg.h"
#include "mapscreen/Street.h"
#include "mapscreen/SubDialogFactory.h"
#include "platform/clock.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LayoutLoader.h"

namespace {

// Every pixel gets the same value, so a test can tell one arrow from another by reading just the
// first pixel.
std::unique_ptr<Bitmap> Solid(uint32_t pixel) {
    auto b = std::make_unique<Bitmap>(16, 16);
    std::fill(b->Pixels(), b->Pixels() + 16 * 16, pixel);
    return b;
}

// A test changes the public fields directly, which notifies nobody. The listeners are called by
// Fix and RemoveRoute.
class FakeGuidance : public ManeuverPageSource {
public:
    void AddPageListener(ManeuverPageListener* l) override { listeners.push_back(l); }
    void RemovePageListener(ManeuverPageListener* l) override { std::erase(listeners, l); }
    int32_t NaviState() const override { return state; }
    bool Texts(ManeuverPageTexts& out) const override {
        out = texts;
        return true;
    }
    // The fake keeps the bitmap in its unique_ptr, so the handle is made with false and is good
    // until arrow is replaced or reset. An empty handle stands for no arrow.
    void ManeuverImage(BitmapHandle& out) override {
        out = arrow ? BitmapHandle(arrow.get(), false) : BitmapHandle();
    }
    ManeuverPageRoad CurrentRoad() const override { return road; }
    int32_t SpeedKmh() const override { return speed; }

    void Fix() {
        // The loop runs over a copy, because a listener that removes itself from its callback
        // would otherwise erase from the vector being iterated.
        for (ManeuverPageListener* l : std::vector(listeners)) l->OnGuidanceFix();
    }
    // The state and the arrow change before the listeners are told, so a callback that asks the
    // source already finds state 11 and no bitmap.
    void RemoveRoute() {
        state = 11;
        arrow.reset();
        for (ManeuverPageListener* l : std::vector(listeners)) l->OnRouteRemoved();
    }

    std::vector<ManeuverPageListener*> listeners;
    int32_t state = ManeuverPageSource::kStateGuidance;
    // Filled by position: value and unit for the next turn, the via point and the destination,
    // then the two remaining times with units, then the two arrival times, which have none.
    ManeuverPageTexts texts{"300",   "m",   "2.4",   "km",  "18.5", "km",
                            "04:10", "min", "22:30", "min", "7:14", "7:33"};
    ManeuverPageRoad road{"Rue Grimaldi", "Monaco", "", 0, 0, 0};
    int32_t speed = 57;
    std::unique_ptr<Bitmap> arrow = Solid(0xFF0000FFu);
};

// A traffic-event list that ends with its code on its first pass; none
// when no code is given.
class TrafficList : public SubDialogFactory {
public:
    TrafficList(UiHarness& ui, std::deque<int> codes) : ui_(ui), codes_(std::move(codes)) {}
    // Hands out one dialog per code and null once the codes run out. With {3} the first request
    // gets a dialog ending with 3 and a second would get null.
    std::unique_ptr<Dialog> Make(SubDialog which) override {
        if (which != SubDialog::TrafficEventList || codes_.empty()) return nullptr;
        const int code = codes_.front();
        codes_.pop_front();
        auto d = std::make_unique<Dialog>("TrafficEventListDlg");
        Dialog* raw = d.get();
        // The caller takes the unique_ptr, so the step keeps a raw pointer and needs the dialog to
        // be alive when it runs. The end code is set before the close.
        ui_.Then([raw, code](UiHarness&) {
            raw->SetEndCode(code);
            raw->Close();
        });
        ++opened;
        return d;
    }
    int opened = 0;

private:
    UiHarness& ui_;
    std::deque<int> codes_;
};

class ManouverDlgTest : public ::testing::Test {
protected:
    // The kit member is built before this body runs, so its skin is ready for the layouts; the
    // destructor body frees them while the kit still exists.
    ManouverDlgTest() { LoadLayouts(&kit.Skin(), 320, 240, true); }
    ~ManouverDlgTest() override { FreeLayouts(); }

    static std::string Text(ManouverDlg& d, const char* name) {
        UiElement* e = d.FindChild(name);
        // The marker keeps a missing element from passing a comparison with an empty text.
        return e ? e->Text() : "<missing>";
    }
    int Choice() { return settings.GetInt(SettingSection::Navigation, SettingKey::ShowArivalTime); }
    void SetChoice(int v) {
        settings.SetInt(SettingSection::Navigation, SettingKey::ShowArivalTime, v);
    }
    // Runs the page over the script, closing it with 4 if the script did not.
    int Run(ManouverDlg& d) {
        return ui.RunThenClose(d);
    }

    // The clock stands before the scope that refers to it, so it is built first and destroyed
    // last.
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{320, 240};
    SettingsStore settings{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
    FakeGuidance guidance;
};

// Runs a fresh page for each state. States 7 and 8 let the fix fill the labels and the arrow; in
// the others they stay empty.
TEST_F(ManouverDlgTest, AFixUpdatesThePageOnlyWhileARouteIsGuided) {
    const struct {
        int32_t state;
        bool updates;
    } cases[] = {{0, false}, {5, false}, {6, false}, {7, true}, {8, true}, {9, false}, {11, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // The choice is 1 when the page is built and turns 0 once it is open, so a TimeChoice of 0
        // cannot be a value kept from construction.
        SetChoice(1);
        guidance.state = c.state;
        ManouverDlg d(&settings, &guidance, nullptr);
        ui.Then([&](UiHarness&) {
            SetChoice(0);
            guidance.Fix();
            // The time choice follows the store in every state.
            EXPECT_EQ(d.TimeChoice(), 0);
            EXPECT_EQ(Text(d, "ToTurnVal"), c.updates ? "300 m" : "");
            EXPECT_EQ(Text(d, "SpeedVal"), c.updates ? "57" : "");
            // The source gives the street first and the town second; the page shows the town
            // first.
            EXPECT_EQ(Text(d, "Street"), c.updates ? "Monaco, Rue Grimaldi" : "");
            EXPECT_EQ(d.FindChild("Manouver") != nullptr &&
                          !static_cast<ImageButton*>(d.FindChild("Manouver"))->GetIcon().IsEmpty(),
                      c.updates);
        });
        Run(d);
    }
}

TEST_F(ManouverDlgTest, DistancesCarryTheirUnitsAndTheTimeFieldsFollowTheChoice) {
    // Nothing has been stored yet, so this reads the default on which the first texts below
    // depend.
    EXPECT_EQ(Choice(), 1) << "remaining times by default";
    ManouverDlg d(&settings, &guidance, nullptr);
    ui.Then([&](UiHarness& h) {
          guidance.Fix();
          EXPECT_EQ(Text(d, "ToViaDist"), "2.4 km");
          EXPECT_EQ(Text(d, "ToDestinationDist"), "18.5 km");
          EXPECT_EQ(Text(d, "Speed"), "km/h");
          EXPECT_EQ(Text(d, "ToViaVal"), "04:10 min");
          EXPECT_EQ(Text(d, "ToDestinationVal"), "22:30 min");
          // The tap writes the flipped choice, 1 to 0, to the store at once, while the label waits
          // for a fix.
          TapOn(h, d.FindChild("ToViaVal"));
          EXPECT_EQ(Choice(), 0);
          // The other times show from the next fix on.
          EXPECT_EQ(Text(d, "ToViaVal"), "04:10 min");
      }).Then([&](UiHarness& h) {
        // With the choice at 0 this fix puts the arrival texts in both fields, without a unit.
        guidance.Fix();
        EXPECT_EQ(Text(d, "ToViaVal"), "7:14");
        EXPECT_EQ(Text(d, "ToDestinationVal"), "7:33");
        // The second field flips the same setting, so the choice goes from 0 back to 1 and the
        // remaining times return with the next fix.
        TapOn(h, d.FindChild("ToDestinationVal"));
        EXPECT_EQ(Choice(), 1);
        guidance.Fix();
        EXPECT_EQ(Text(d, "ToDestinationVal"), "22:30 min");
    });
    Run(d);
}

TEST_F(ManouverDlgTest, TheArrowIsCopiedWhenItChangesAndOutlivesTheRoute) {
    ManouverDlg d(&settings, &guidance, nullptr);
    const Bitmap* shown = nullptr;
    // Returns the button's own handle by reference, so each call sees the bitmap shown at that
    // moment.
    auto icon = [&d]() -> BitmapHandle& {
        return static_cast<ImageButton*>(d.FindChild("Manouver"))->GetIcon();
    };
    ui.Then([&](UiHarness&) {
          guidance.Fix();
          shown = icon().Get();
          ASSERT_NE(shown, nullptr);
          // A different address with the same colour means that the page shows a copy, not the
          // source's bitmap.
          EXPECT_NE(shown, guidance.arrow.get());
          EXPECT_EQ(shown->Pixels()[0], 0xFF0000FFu);
          guidance.Fix();
          EXPECT_EQ(icon().Get(), shown) << "the same arrow is not copied again";
          // The assignment frees the old source bitmap. The colour is checked afterwards rather
          // than the address, since a new bitmap may get an address that was used before.
          guidance.arrow = Solid(0xFF00FF00u);
          guidance.Fix();
          ASSERT_FALSE(icon().IsEmpty());
          EXPECT_EQ(icon().Get()->Pixels()[0], 0xFF00FF00u);
          guidance.RemoveRoute();  // the model's arrow is gone
      }).Then([&](UiHarness&) {});
    // The script does not close the page, so kEndOk comes from the page itself; left open, it
    // would have been ended with 4.
    EXPECT_EQ(Run(d), Dialog::kEndOk);
    // The page painted after the route went; its copy was still whole.
    EXPECT_GT(ui.PaintCount(&d), 0);
}

TEST_F(ManouverDlgTest, RemovingTheRouteClosesThePageWithinOneTimerRound) {
    ManouverDlg d(&settings, &guidance, nullptr);
    int removedAt = 0;
    ui.Then([&](UiHarness& h) {
          guidance.Fix();
          EXPECT_EQ(guidance.listeners.size(), 1u);
          guidance.RemoveRoute();
          // Remembers the pass of the removal, so the passes up to the close can be counted from
          // it.
          removedAt = h.Passes();
      })
        .Wait(5)
        .Then([&d](UiHarness&) { d.OnWindowClose(); });
    // Uses the harness directly. The window close queued after the wait is a fallback that ends a
    // page the removal did not close.
    EXPECT_EQ(ui.Run(d), Dialog::kEndOk);
    // The timer fires in the pass after the removal, which is the last.
    EXPECT_EQ(ui.Passes() - removedAt, 1);
    // The page object is still alive here, so it unregistered on closing and not in its
    // destructor.
    EXPECT_TRUE(guidance.listeners.empty()) << "the page stopped listening";
}

// Back, or a list that ends with 3, closes the page with 0. After a list ending with 0 or 1, or
// with no list at all, the page stays open until the helper closes it with 4.
TEST_F(ManouverDlgTest, BackAndTheTrafficListEndThePageWithZero) {
    const struct {
        const char* name;
        const char* button;
        std::deque<int> listCodes;
        int code;  // 4: still open when the script ran out
        int opened;
    } cases[] = {
        {"Back", "Back", {}, 0, 0},
        {"traffic list back to the map", "TrafficEvents", {3}, 0, 1},
        {"traffic list closed with Back", "TrafficEvents", {1}, 4, 1},
        {"traffic list with OK", "TrafficEvents", {0}, 4, 1},
        {"no traffic list", "TrafficEvents", {}, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the page, which holds a pointer to it, so the factory outlives the page.
        TrafficList list(ui, c.listCodes);
        ManouverDlg d(&settings, &guidance, &list);
        // The tap is queued first; the step that ends the list is added when the page asks the
        // factory for the dialog.
        ui.Then([&](UiHarness& h) { TapOn(h, d.FindChild(c.button)); });
        EXPECT_EQ(Run(d), c.code);
        EXPECT_EQ(list.opened, c.opened);
    }
}

}  // namespace
