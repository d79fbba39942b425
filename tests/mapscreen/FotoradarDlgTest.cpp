// The speed-camera dialog over the kit skin at 320x240 in the headless
// window with a fake camera store: where each side button puts the camera,
// the type and speed choices, the question for a hidden type, the show
// type, and a store that refuses the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsObserver.h"
#include "base/SettingsStore.h"
#include "mapscreen/FotoradarDlg.h"
#include "mapscreen/SpeedCameraStore.h"
#include "platform/clock.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LayoutLoader.h"
#include "ui/MessageDlg.h"

namespace {

// Drives the speed-camera dialog by scripted taps and checks what reaches a fake store and the
// settings. Each test queues its steps first; they run only once the dialog is started, so the
// checks on results come after that call. The fake store keeps accepted cameras as whole
// millionths of a degree, which allows exact comparison, and a settings observer records changes
// in order. The store, settings and change record are shared by all cases of one test, so the
// loops reset what they compare before each case.
struct StoredCamera {
    int32_t x;  // millionths of a degree
    int32_t y;
    int32_t subcategory;
    int32_t speed;
    bool operator==(const StoredCamera&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, so it must
// stay in the same namespace as StoredCamera.
void PrintTo(const StoredCamera& c, std::ostream* os) {
    *os << "(" << c.x << ", " << c.y << ", type " << c.subcategory << ", " << c.speed << " km/h)";
}

// A refused camera leaves no trace in stored, so an empty list can mean either a refusal or no
// attempt at all.
class FakeCameraStore : public SpeedCameraStore {
public:
    std::vector<SpeedCameraType> CameraTypes() const override { return types; }
    bool AddSpeedCamera(double longitude, double latitude, int32_t subcategoryId,
                        int32_t speedKmh) override {
        if (refuse) return false;
        // Rounding matters here: a product such as 43.7384 x 1e6 may land just below the whole
        // number, and a plain cast would then be one unit off.
        stored.push_back({int32_t(std::lround(longitude * 1e6)),
                          int32_t(std::lround(latitude * 1e6)), subcategoryId, speedKmh});
        return true;
    }
    bool IsHiddenOnMap(int32_t id) const override { return hidden.count(id) != 0; }
    // After this call IsHiddenOnMap() answers false for the id. The shown list also keeps repeated
    // calls, so a type shown twice would appear twice.
    void ShowOnMap(int32_t id) override {
        hidden.erase(id);
        shown.push_back(id);
    }

    std::vector<SpeedCameraType> types{
        {2301, "Fixed camera"}, {2302, "Red-light camera"}, {2305, "Section control"}};
    bool refuse = false;
    std::set<int32_t> hidden;
    std::vector<StoredCamera> stored;
    std::vector<int32_t> shown;
};

// Writes both kinds of notification into one list, for example "section 5" and "key 7/177", so
// that a test can also check their order.
struct ChangeLog : SettingsObserver {
    void OnSectionChanged(SettingsStore&, int32_t section) override {
        changes.push_back("section " + std::to_string(section));
    }
    void OnKeyChanged(SettingsStore&, int32_t section, int32_t key) override {
        changes.push_back("key " + std::to_string(section) + "/" + std::to_string(key));
    }
    std::vector<std::string> changes;
};

class FotoradarDlgTest : public ::testing::Test {
protected:
    FotoradarDlgTest() {
        LoadLayouts(&kit.Skin(), 320, 240, true);
        settings.AddObserver(&log);
    }
    // The observer has to go here: log is declared after settings and is destroyed before it,
    // which would leave settings with a pointer to a dead observer.
    ~FotoradarDlgTest() override {
        settings.RemoveObserver(&log);
        FreeLayouts();
    }

    // Looks directly in the frame first, then in its tool bar. The result is null when neither has
    // the name, so callers check it.
    static UiElement* Control(FotoradarDlg& d, const std::string& name) {
        UiElement* e = UiHarness::Find(&d, "Frame/" + name);
        if (!e) e = UiHarness::Find(&d, "Frame/ToolBar/" + name);
        return e;
    }
    // Presses and releases at the centre of the control. A failed ASSERT leaves only this
    // function, so the calling step carries on.
    static void TapOn(UiHarness& h, const UiElement* e) {
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(e->IsVisible());
        const UiPoint p = e->GetAbsolutePos();
        h.Down(p.x + e->Width() / 2, p.y + e->Height() / 2);
        h.Up(p.x + e->Width() / 2, p.y + e->Height() / 2);
    }
    // Only queues the taps. The control is looked up when each step runs, and the step keeps just
    // the name pointer and a reference to the dialog, so both must live until Run() returns;
    // string literals do.
    void Tap(FotoradarDlg& d, const char* name, int times = 1) {
        for (int i = 0; i < times; ++i) {
            ui.Then([&d, name](UiHarness& h) { TapOn(h, Control(d, name)); });
        }
    }
    // Runs the dialog; 4 when the script ran out with it still open.
    int Run(FotoradarDlg& d) {
        return ui.RunThenClose(d);
    }

    // Declared before scoped, which is built from it, and so also destroyed after it.
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{320, 240};
    SettingsStore settings{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
    ChangeLog log;
    FakeCameraStore store;
};

// The offsets are in millionths of a degree: 100 to the right, 100 to the left or 400 to the far
// left of the course. Heading east, right is south, so dy is -100 and dx is 0; a course of 450 is
// 360 + 90 and gives the same result.
TEST_F(FotoradarDlgTest, EachSideButtonStoresTheCameraBesideTheRoad) {
    constexpr int32_t x = 7424600;
    constexpr int32_t y = 43738400;
    const struct {
        const char* name;
        int32_t course;  // clockwise from north
        const char* button;
        int32_t dx;
        int32_t dy;
    } cases[] = {
        {"north, right", 0, "FotoRight", 100, 0},
        {"north, left", 0, "FotoLeft", -100, 0},
        {"north, far left", 0, "FotoSmartLeft", -400, 0},
        {"east, right", 90, "FotoRight", 0, -100},
        {"east, far left", 90, "FotoSmartLeft", 0, 400},
        {"south, right", 180, "FotoRight", -100, 0},
        // Driving south-west the right is north-west: 100 x cos 135 degrees
        // is -70.7, truncated towards 0.
        {"south-west, right", 225, "FotoRight", -70, 70},
        {"west, left", 270, "FotoLeft", 0, -100},
        {"course past a full turn", 450, "FotoRight", 0, -100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store outlives the case, so without this the second case would compare against two
        // cameras.
        store.stored.clear();
        FotoradarDlg d(&settings, &store);
        d.SetPosition(x, y, c.course);
        Tap(d, c.button);
        EXPECT_EQ(Run(d), Dialog::kEndOk);
        // Type 2301 and 50 km/h are what a fresh dialog stores when neither choice has been
        // touched.
        EXPECT_EQ(store.stored, (std::vector<StoredCamera>{{x + c.dx, y + c.dy, 2301, 50}}));
    }
}

TEST_F(FotoradarDlgTest, TypeAndSpeedChoicesReachTheStoredCamera) {
    FotoradarDlg d(&settings, &store);
    d.SetPosition(0, 0, 0);
    std::vector<std::string> names;
    std::vector<std::string> speeds;
    auto note = [&](const char* what) {
        // The step runs after note() has returned, so what is captured by value; the lists and the
        // dialog can be captured by reference because they live until Run().
        ui.Then([&, what](UiHarness&) {
            if (std::string(what) == "type") {
                names.push_back(Control(d, "SpeedCameraType")->Text());
            } else {
                speeds.push_back(Control(d, "Speed")->Text());
            }
        });
    };
    note("type");
    // With three types the third tap wraps round to the first, so four names are read and the last
    // equals the first.
    for (int i = 0; i < 3; ++i) {
        Tap(d, "FotoCategory");
        note("type");
    }
    note("speed");
    Tap(d, "SpeedLess", 3);  // 50 -> 30, then no lower
    note("speed");
    Tap(d, "SpeedMore", 11);  // 30 -> 130, then no higher
    note("speed");
    // One step down from 130 gives the 120 expected below, which shows that the extra tap at the
    // upper limit was not saved up.
    Tap(d, "SpeedLess");
    Tap(d, "FotoCategory");  // the second type
    Tap(d, "FotoLeft");
    EXPECT_EQ(Run(d), Dialog::kEndOk);
    EXPECT_EQ(names, (std::vector<std::string>{"Fixed camera", "Red-light camera",
                                               "Section control", "Fixed camera"}));
    EXPECT_EQ(speeds, (std::vector<std::string>{"50", "30", "130"}));
    EXPECT_EQ(store.stored, (std::vector<StoredCamera>{{-100, 0, 2302, 120}}));
}

TEST_F(FotoradarDlgTest, WithoutCameraTypesOrPositionNothingIsStored) {
    const struct {
        const char* name;
        bool types;
        bool position;
    } cases[] = {{"no camera type", false, true}, {"no position", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A store of its own, so that clearing the types does not touch the one in the fixture.
        FakeCameraStore local;
        if (!c.types) local.types.clear();
        FotoradarDlg d(&settings, &local);
        if (c.position) d.SetPosition(1000, 2000, 0);
        ui.Then([&](UiHarness& h) {
            EXPECT_EQ(Control(d, "SpeedCameraType")->Text(), c.types ? "Fixed camera" : "");
            EXPECT_EQ(d.TypeIndex(), c.types ? 0 : -1);
            // Without a position the four buttons are hidden and none is tapped. With a position
            // but no types they are visible, and tapping all of them must neither store a camera
            // nor close the dialog.
            for (const char* name : {"FotoRight", "FotoLeft", "FotoSmartLeft", "FotoCategory"}) {
                SCOPED_TRACE(name);
                UiElement* e = Control(d, name);
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(e->IsVisible(), c.position);
                if (e->IsVisible()) TapOn(h, e);
            }
            // Read again after the taps: with no types, the tap on FotoCategory must leave the
            // label empty.
            EXPECT_EQ(Control(d, "SpeedCameraType")->Text(), c.types ? "Fixed camera" : "");
        });
        EXPECT_EQ(Run(d), Dialog::kEndWindowClosed) << "still open when the script ran out";
        EXPECT_TRUE(local.stored.empty());
    }
}

// A hidden type brings up a question, and answer 0 taps its first button, 1 its second. Apart from
// that, a show type of 1 is set to 0, while 0 and 2 stay. In the last case both happen, and the
// expected order is the section change first, then the key.
TEST_F(FotoradarDlgTest, AStoredCameraOffersToShowItsHiddenTypeAndLeavesTheShowTypeAtZero) {
    const struct {
        const char* name;
        bool hidden;
        int answer;  // -1: no question expected
        int showTypeBefore;
        std::vector<int32_t> shown;
        std::vector<std::string> changes;
        int showTypeAfter;
    } cases[] = {
        {"hidden, shown", true, 0, 0, {2301}, {"section 5"}, 0},
        {"hidden, left hidden", true, 1, 0, {}, {}, 0},
        {"visible", false, -1, 0, {}, {}, 0},
        {"show type 1 becomes 0", false, -1, 1, {}, {"key 7/177"}, 0},
        {"show type 2 stays", false, -1, 2, {}, {}, 2},
        {"hidden, shown, show type 1", true, 0, 1, {2301}, {"section 5", "key 7/177"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.hidden.clear();
        store.shown.clear();
        if (c.hidden) store.hidden.insert(2301);
        settings.SetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType, c.showTypeBefore);
        // Cleared after the SetInt() above, which may itself notify the observer; the list must
        // hold only what the dialog causes.
        log.changes.clear();
        FotoradarDlg d(&settings, &store);
        d.SetPosition(0, 0, 0);
        std::string question;
        Tap(d, "FotoRight");
        if (c.answer >= 0) {
            // Queued after the tap that stores the camera, when the question is expected to lie on
            // top of the camera dialog.
            ui.Then([&](UiHarness& h) {
                // The cast gives null if another dialog is on top, so a missing question fails
                // here instead of tapping the wrong window.
                auto* box = dynamic_cast<MessageDlg*>(h.TopDialog());
                ASSERT_NE(box, nullptr);
                question = box->TextLabel()->Text();
                TapOn(h, c.answer == 0 ? box->Button1() : box->Button2());
            });
        }
        EXPECT_EQ(Run(d), Dialog::kEndOk);
        if (c.answer >= 0) {
            EXPECT_EQ(question, "This category is hidden on the map. Show it?");
        }
        EXPECT_EQ(store.shown, c.shown);
        EXPECT_EQ(log.changes, c.changes);
        // Checked apart from the change list, since an unchanged value leaves no entry there.
        EXPECT_EQ(settings.GetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType),
                  c.showTypeAfter);
    }
}

TEST_F(FotoradarDlgTest, ARefusedCameraIsReportedAndEndsWithBack) {
    store.refuse = true;
    // A hidden type and a show type of 1 are set up so that the steps after a successful store
    // would have something to do; otherwise the last checks would pass without proving anything.
    store.hidden.insert(2301);
    settings.SetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType, 1);
    FotoradarDlg d(&settings, &store);
    d.SetPosition(0, 0, 0);
    std::string message;
    // Starts as true so that the check fails if the step that reads the box never gets that far.
    bool hasSecondButton = true;
    Tap(d, "FotoLeft");
    ui.Then([&](UiHarness& h) {
        auto* box = dynamic_cast<MessageDlg*>(h.TopDialog());
        ASSERT_NE(box, nullptr);
        message = box->TextLabel()->Text();
        hasSecondButton = box->Button2() != nullptr;
        // Closes the message; the camera dialog below must then end by itself with kEndBack, since
        // no further tap is queued.
        TapOn(h, box->Button1());
    });
    EXPECT_EQ(Run(d), Dialog::kEndBack);
    EXPECT_EQ(message, "The speed camera could not be stored.");
    EXPECT_FALSE(hasSecondButton);
    // Nothing of a stored camera follows: no question, no show-type change.
    EXPECT_TRUE(store.shown.empty());
    EXPECT_EQ(settings.GetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType), 1);
}

// The position is set so that the buttons for storing are available, and the empty store is due to
// leaving by BackBack.
TEST_F(FotoradarDlgTest, BackBackEndsWithBackAndStoresNothing) {
    FotoradarDlg d(&settings, &store);
    d.SetPosition(0, 0, 0);
    Tap(d, "BackBack");
    EXPECT_EQ(Run(d), Dialog::kEndBack);
    EXPECT_TRUE(store.stored.empty());
}

}  // namespace
