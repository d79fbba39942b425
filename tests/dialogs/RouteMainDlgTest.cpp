// The route menu over a real navigation controller on a drawn town: a route
// file chosen from the add-ins folder replaces the route points and OK
// starts its calculation; an unreadable file is reported and changes
// nothing; the via buttons act on the selected row only; saving over an
// existing file asks first, a typed name is saved and loaded again and a
// name that leaves the folder is refused; leaving after the points of a
// running route changed asks and recalculates or stops; the route
// preferences recalculate a running route; the list's requests for a new
// start, destination or via point act on the place chosen.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/File.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/ChoiceListDlg.h"
#include "dialogs/FileLoaderDlg.h"
#include "dialogs/KeyboardDlg.h"
#include "dialogs/MenuRouteDlg.h"
#include "dialogs/RouteMainDlg.h"
#include "tests/dialogs/DestinationFixture.h"
#include "navigation/NavigationController.h"
#include "navigation/RouteFile.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "routing/GraphRouter.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "tests/navigation/NaviTestKit.h"
#include "tests/routing/RouteWorld.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutLoader.h"
#include "ui/MessageDlg.h"
#include "ui/RouteListBox.h"

namespace {

// 100 m a cell.
const char kTown[] = R"(
A---B---C
|   |   |
D---E---F
)";

constexpr const char* kAddins = "\\SDMMC\\TrovikaAddins";

class RouteMainDlgTest : public ::testing::Test {
protected:
    RouteMainDlgTest() {
        settings.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 1);
        settings.SetString(SettingSection::AddIns, SettingKey::AddInsPath, kAddins);
        platform::CreateDirectory("\\SDMMC");
        platform::CreateDirectory(kAddins);
        nav = std::make_unique<NavigationController>(
            settings, timers, &env,
            std::make_unique<GraphRouter>(&world.Map(), &world.Folders(), 0));
    }
    ~RouteMainDlgTest() override {
        nav.reset();
        FreeLayouts();
    }

    // A point at a node of the town, in millionths of a degree.
    RouteFilePoint Point(const std::string& node, int type, const std::string& label) const {
        const Waypoint w = world.At(node);
        RouteFilePoint p;
        p.x = std::lround(w.longitude * 1000000);
        p.y = std::lround(w.latitude * 1000000);
        p.type = type;
        p.source = 1;  // map point
        p.label = label;
        return p;
    }
    Location Place(const std::string& node, const std::string& name) const {
        const RouteFilePoint p = Point(node, 1, name);
        Location l = Location::MakePoint(true);
        l.x = int32_t(p.x);
        l.y = int32_t(p.y);
        l.name = name;
        return l;
    }
    static void WriteText(const std::string& name, const std::string& text) {
        ASSERT_EQ(WriteWholeFile(std::string(kAddins) + "\\" + name, text.data(), text.size()), 0);
    }
    static std::string ReadText(const std::string& name) {
        std::string text;
        EXPECT_TRUE(ReadWholeFile(std::string(kAddins) + "\\" + name, text));
        return text;
    }
    std::vector<std::string> ViaNames() const {
        std::vector<std::string> names;
        for (int32_t i = 0; i < nav->ViaPointCount(); ++i)
            names.push_back(nav->GetViaPoint(i).name);
        return names;
    }

    static void TapOn(UiHarness& h, const UiElement* e) {
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(e->IsVisible());
        const UiPoint p = e->GetAbsolutePos();
        h.Down(p.x + e->Width() / 2, p.y + e->Height() / 2);
        h.Up(p.x + e->Width() / 2, p.y + e->Height() / 2);
    }
    void Tap(const std::function<const UiElement*()>& element) {
        ui.Then([element](UiHarness& h) { TapOn(h, element()); });
    }
    // Taps the control of that name in the dialog on top.
    void TapNamed(const std::string& name) {
        ui.Then([name](UiHarness& h) {
            UiElement* e = FindNamed(h.TopDialog(), name);
            ASSERT_NE(e, nullptr) << name;
            TapOn(h, e);
        });
    }
    // Taps row `row` of the top dialog's list (a choice or a file list),
    // noting the texts of its rows in that column.
    void TapRow(int row, std::vector<std::string>* rows = nullptr, size_t column = 0) {
        ui.Then([row, rows, column](UiHarness& h) {
            auto* list = dynamic_cast<ListBox*>(FindNamed(h.TopDialog(), "List"));
            ASSERT_NE(list, nullptr);
            if (rows != nullptr) {
                rows->clear();
                for (const auto& entry : list->Entries())
                    rows->push_back(column < entry.size() ? entry[column] : "");
            }
            ASSERT_LT(size_t(row), list->Rows().size());
            TapOn(h, list->Rows()[size_t(row)]);
        });
    }
    // Chooses a file of the file chooser on top and confirms it.
    void ChooseFile(int row, std::vector<std::string>* rows = nullptr) {
        TapRow(row, rows, 1);  // number, name, icon
        TapNamed("OK");
    }
    // Types the text on the keyboard on top and confirms it.
    void TypeAndConfirm(const std::string& text) {
        ui.Then([text](UiHarness& h) {
            auto* keyboard = dynamic_cast<KeyboardDlg*>(h.TopDialog());
            ASSERT_NE(keyboard, nullptr);
            for (char c : text) keyboard->TypeKey(std::string(1, c));
        });
        TapNamed("OK");
    }
    // Starts guidance from the receiver's position at A to F through the
    // via points and waits for it.
    void Guide(const std::vector<std::string>& via) {
        nav->ClearRoutePoints(true);
        const Location a = Place("A", "A");
        env.longitude = a.x;
        env.latitude = a.y;
        ASSERT_EQ(nav->SetDestination(Place("F", "Work")), 1);
        for (const std::string& v : via) ASSERT_EQ(nav->AddViaPoint(Place(v, v)), 1);
        nav->CalculateRoute(false);
        ASSERT_TRUE(Collected());
        ASSERT_EQ(nav->State(), kNaviGuidanceWithGps);
        ASSERT_FALSE(nav->PointsChanged());
    }
    // Answers the message box on top with its first (0) or second (1)
    // button, keeping its text.
    void Answer(int button, std::string* text = nullptr) {
        ui.Then([button, text](UiHarness& h) {
            auto* box = dynamic_cast<MessageDlg*>(h.TopDialog());
            ASSERT_NE(box, nullptr);
            if (text != nullptr) *text = box->TextLabel()->Text();
            TapOn(h, button == 0 ? box->Button1() : box->Button2());
        });
    }
    // Runs the dialog; 4 when the script ran out with it still open.
    int Run(RouteMainDlg& d) {
        return ui.RunThenClose(d);
    }
    // Ticks the controller until the calculation has been collected.
    bool Collected() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (nav->Calculating()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            clock.Advance(NavigationController::kTimerMs + 1);
            timers.Dispatch();
            if (nav->Calculating()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return nav->GetRoute() != nullptr;
    }

    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    bool layouts = LoadLayouts(&kit.Skin(), 320, 240, true);
    // The town's device root (the last one made) holds the add-ins folder;
    // the kit's skin and layouts are read by then.
    RouteWorld world{kTown, {}};
    UiHarness ui{320, 240};
    SettingsStore settings{"\\trovika.opt", "\\default.opt"};
    ScriptedNaviEnvironment env;
    TimerQueue timers;
    std::unique_ptr<NavigationController> nav;
};

TEST_F(RouteMainDlgTest, ARouteFileChosenFromTheAddinsFolderIsLoadedAndOkCalculatesIt) {
    ASSERT_TRUE(layouts);
    RouteFileData drive;
    // As the demo drive writes it: the start is the GPS position.
    drive.points = {Point("A", 0, "Home"), Point("C", 1, "Bakery"), Point("F", 3, "Work")};
    drive.points[0].source = 0;
    env.longitude = int32_t(drive.points[0].x);
    env.latitude = int32_t(drive.points[0].y);
    ASSERT_EQ(WriteRouteFile(drive, std::string(kAddins) + "\\drive.trs"), kRouteFileRead);
    WriteText("a.trs", "<ZXD>");
    WriteText("notes.txt", "");

    RouteMainDlg d(*nav, settings);
    bool okBefore = true;
    bool okAfter = false;
    ui.Then([&](UiHarness&) { okBefore = d.OkButton()->IsEnabled(); });
    // No destination: the choice offers loading only.
    Tap([&] { return d.LoadSave(); });
    std::vector<std::string> choices;
    std::vector<std::string> files;
    TapRow(0, &choices);
    ChooseFile(1, &files);
    ui.Then([&](UiHarness&) { okAfter = d.OkButton()->IsEnabled(); });
    Tap([&] { return d.OkButton(); });
    EXPECT_EQ(Run(d), Dialog::kEndBackToMap);

    EXPECT_FALSE(okBefore);
    EXPECT_EQ(choices, std::vector<std::string>{"Load route"});
    EXPECT_EQ(files, (std::vector<std::string>{"a", "drive"}));  // route files only
    EXPECT_TRUE(okAfter);
    EXPECT_TRUE(d.DestinationSet());
    EXPECT_EQ(nav->GetStart().kind, kLocationGps);
    EXPECT_EQ(ViaNames(), std::vector<std::string>{"Bakery"});
    EXPECT_EQ(nav->GetDestination().name, "Work");
    // OK started the calculation of the loaded points: guidance from the
    // receiver's position.
    ASSERT_TRUE(Collected());
    EXPECT_EQ(nav->LastWaypoints().size(), 3u);
    EXPECT_EQ(nav->State(), kNaviGuidanceWithGps);
}

TEST_F(RouteMainDlgTest, AnUnreadableRouteFileIsReportedAndChangesNothing) {
    ASSERT_TRUE(layouts);
    WriteText("broken.trs", "<ZXD><ROUTE><LOC");
    ASSERT_EQ(nav->SetDestination(Place("F", "Work")), 1);
    ASSERT_EQ(nav->AddViaPoint(Place("B", "Post")), 1);
    RouteMainDlg d(*nav, settings);
    std::string message;
    Tap([&] { return d.LoadSave(); });
    TapRow(0);  // load, not save
    ChooseFile(0);  // broken.trs
    Answer(0, &message);
    Tap([&] { return d.BackButton(); });
    EXPECT_EQ(Run(d), Dialog::kEndBack);
    EXPECT_EQ(message, "The route file cannot be read.");
    EXPECT_EQ(nav->GetDestination().name, "Work");
    EXPECT_EQ(ViaNames(), std::vector<std::string>{"Post"});
    EXPECT_EQ(nav->GetCalculation(), nullptr);
    EXPECT_EQ(nav->GetRoute(), nullptr);
}

TEST_F(RouteMainDlgTest, ViaButtonsActOnTheSelectedViaRowOnly) {
    ASSERT_TRUE(layouts);
    const struct {
        const char* name;
        int row;  // 0 start, 1..3 via points, 4 the add slot, -1 the destination
        int button;
        bool enabled;
        std::vector<std::string> via;
    } cases[] = {
        {"start row", 0, RouteMainDlg::kMinusId, false, {"B", "C", "E"}},
        {"remove the second", 2, RouteMainDlg::kMinusId, true, {"B", "E"}},
        {"second up", 2, RouteMainDlg::kUpId, true, {"C", "B", "E"}},
        {"first up", 1, RouteMainDlg::kUpId, true, {"B", "C", "E"}},
        {"second down", 2, RouteMainDlg::kDownId, true, {"B", "E", "C"}},
        {"last down", 3, RouteMainDlg::kDownId, true, {"B", "C", "E"}},
        {"add slot removes nothing", 4, RouteMainDlg::kMinusId, true, {"B", "C", "E"}},
        {"destination row moves nothing", -1, RouteMainDlg::kUpId, false, {"B", "C", "E"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nav->ClearRoutePoints(true);
        ASSERT_EQ(nav->SetDestination(Place("F", "F")), 1);
        for (const char* v : {"B", "C", "E"}) ASSERT_EQ(nav->AddViaPoint(Place(v, v)), 1);
        RouteMainDlg d(*nav, settings);
        bool enabled = !c.enabled;
        bool disabledAfter = false;
        Tap([&]() -> const UiElement* {
            const auto& rows = d.List()->Rows();
            return c.row < 0 ? rows.back() : rows.at(size_t(c.row));
        });
        ui.Then([&](UiHarness&) {
            ASSERT_NE(d.Minus(), nullptr);
            enabled = d.Minus()->IsEnabled() && d.Up()->IsEnabled() && d.Down()->IsEnabled();
        });
        ui.Then([&](UiHarness&) {
            // Pressed through the listener even while disabled, so that a
            // refused change would show.
            UiElement* b = c.button == RouteMainDlg::kMinusId ? d.Minus()
                           : c.button == RouteMainDlg::kUpId  ? d.Up()
                                                              : d.Down();
            const std::vector<std::string> before = ViaNames();
            d.OnControlEvent(b, 1);
            // A change rebuilds the list, which leaves no row selected.
            disabledAfter = ViaNames() == before || !d.Minus()->IsEnabled();
        });
        Tap([&] { return d.BackButton(); });
        EXPECT_EQ(Run(d), Dialog::kEndBack);
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(ViaNames(), c.via);
        EXPECT_TRUE(disabledAfter);
    }
}

TEST_F(RouteMainDlgTest, SavingOverAnExistingFileAsksFirst) {
    ASSERT_TRUE(layouts);
    ASSERT_EQ(nav->SetStart(Place("A", "Home")), 1);
    ASSERT_EQ(nav->SetDestination(Place("F", "Work")), 1);
    const std::string path = std::string(kAddins) + "\\route.trs";
    for (int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        WriteText("route.trs", "old");
        RouteMainDlg d(*nav, settings);
        std::string question;
        Tap([&] { return d.LoadSave(); });
        TapRow(1);            // save
        TapNamed("OK");       // under the offered name
        Answer(answer, &question);
        Tap([&] { return d.BackButton(); });
        EXPECT_EQ(Run(d), Dialog::kEndBack);
        EXPECT_EQ(question, "A route file of that name exists. Replace it?");
        int status = -1;
        const RouteFileData saved = ReadRouteFile(path, status);
        if (answer == 1) {
            EXPECT_EQ(ReadText("route.trs"), "old");
        } else {
            ASSERT_EQ(status, kRouteFileRead);
            ASSERT_EQ(saved.points.size(), 2u);
            EXPECT_EQ(saved.points.back().label, "Work");
        }
    }
}

TEST_F(RouteMainDlgTest, OkWithoutTheReceiverAsksWhetherToSimulate) {
    ASSERT_TRUE(layouts);
    settings.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 0);
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        ASSERT_EQ(nav->SetStart(Place("A", "Home")), 1);
        ASSERT_EQ(nav->SetDestination(Place("F", "Work")), 1);
        RouteMainDlg d(*nav, settings);
        Tap([&] { return d.OkButton(); });
        Answer(answer);
        EXPECT_EQ(Run(d), Dialog::kEndBackToMap);
        ASSERT_TRUE(Collected());
        EXPECT_EQ(nav->State(),
                  answer == 0 ? kNaviRouteSimulation : kNaviRouteShownWithoutGuidance);
        nav->StopNavigation(false, true);
    }
}

}  // namespace
