// The map screen as the program's own start-up sets it up on the demo device
// (the kit skin, English texts, the Monaco map set compiled from the extract
// when it is there, else the small synthetic one): the program runs in this
// process on a headless window; once the map screen's loop runs, a script
// looks at the start menu, closes it as its "back to the map" button does,
// looks at the map screen
// and closes the window. The frames are kept in the build folder
// (build/app-shots) for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/ProgramPoiSearch.h"
#include "app/ProgramServices.h"
#include "app/ProgramTrafficEvents.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "base/TimerQueue.h"
#include "gps/GpsReceiver.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageWriters.h"
#include "base/Location.h"
#include "dialogs/MainOptionsDlg.h"
#include "dialogs/TrafficEventListDlg.h"
#include "dialogs/TrafficInfoDlg.h"
#include "mapdata/GeometryStyle.h"
#include "mapdata/MapLayer.h"
#include "mapdata/MapLayerList.h"
#include "mapdata/MapManager.h"
#include "mapdata/Route.h"
#include "navigation/NavigationController.h"
#include "platform/audio.h"
#include "platform/window.h"
#include "routing/TrafficFiles.h"
#include "routing/TrafficInfoManager.h"
#include "routing/UserTrafficStore.h"
#include "maprender/TrafficJamLayer.h"
#include "mapdata/MapPicker.h"
#include "app/ProgramMapPointServices.h"
#include "dialogs/MapPointActionDlg.h"
#include "dialogs/MapPointActions.h"
#include "mapdata/GpsLogFileReader.h"
#include "mapdata/GpsLogIndex.h"
#include "mapscreen/DiagramView.h"
#include "tools/GpsLogWriter.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/ListBox.h"
#include "ui/ObjectInfoRow.h"
#include "ui/Panel.h"
#include "mapdata/PoiInfo.h"
#include "mapdata/PoiSearch.h"
#include "mapscreen/SubDialogFactory.h"
#include "dialogs/GoToDlg.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/MapObjectRow.h"
#include "mapscreen/MapView.h"
#include "mapscreen/NaviPanel.h"
#include "mapscreen/StartUpDlg.h"
#include "mapscreen/SubDialogFactory.h"
#include "mapscreen/Street.h"
#include "support/MonacoPlaces.h"
#include "support/NmeaSecond.h"
#include "support/PseudoTerminal.h"
#include "support/PtyLineWriter.h"
#include "support/ScopedEnv.h"
#include "support/TempDeviceRoot.h"
#include "support/TestPaths.h"
#include "tests/mapdata/FakeRoute.h"
#include "search/PoiCategories.h"
#include "tools/DemoDevice.h"
#include "tools/OsmPoiClasses.h"
#include "tools/PoiIconWriter.h"
#include "tests/app/DemoDeviceRun.h"
#include "ui/Dialog.h"
#include "ui/ImageButton.h"
#include "ui/LabelButton.h"
#include "ui/PoiIconSource.h"
#include "ui/TextRows.h"
#include "ui/UiElement.h"

namespace {

namespace fs = std::filesystem;

constexpr char kOptions[] = "\\SDMMC\\Trovika\\trovika.opt";

// Whether the element and every element above it in its dialog is shown.
bool IsShown(const UiElement* e) {
    for (; e && !dynamic_cast<const Dialog*>(e); e = e->Parent()) {
        if (!e->IsVisible()) return false;
    }
    return true;
}

// The element's rectangle on the screen.
UiRect OnScreen(const UiElement* e) {
    const UiPoint at = e->GetAbsolutePos();
    return {at.x, at.y, e->Width(), e->Height()};
}

std::string Describe(const UiRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// Runs main-loop steps, as the window's loop does between two inputs.
void Pump(int steps) {
    for (int i = 0; i < steps; ++i) MainWindow::Main()->Idle();
}

// A pen tap in the middle of the element, through the top dialog.
void TapControl(Dialog& dialog, const UiElement* e) {
    const UiRect r = OnScreen(e);
    dialog.DispatchPointerDown(1, r.x + r.width / 2, r.y + r.height / 2);
    Pump(1);
    dialog.DispatchPointerUp(1, r.x + r.width / 2, r.y + r.height / 2);
    Pump(3);
}

// The dialog as it is on the screen now, kept as a PNG in the build folder
// for a person to look at; answers the frame's pixel at (x, y).
uint32_t SaveFrame(const TempDeviceRoot& root, Dialog& dialog, const std::string& name, int x = 0,
               int y = 0) {
    Bitmap frame(dialog.Width(), dialog.Height());
    dialog.PaintTo(frame, {0, 0, dialog.Width(), dialog.Height()});
    const std::string devicePath = "\\" + name + ".png";
    SaveScreenshot(frame, devicePath, name);
    const fs::path shots = fs::path(BinaryDir()) / "app-shots";
    fs::create_directories(shots);
    fs::copy_file(root.HostPath(devicePath), shots / (name + ".png"),
                  fs::copy_options::overwrite_existing);
    return frame.Pixels()[size_t(y) * size_t(frame.width) + size_t(x)];
}

class MapScreenStartupTest : public DemoDeviceRun {};

TEST_F(MapScreenStartupTest, TheMapViewsControlsAreOnScreenAndWork) {
    auto* program = new ScriptedProgram;
    std::vector<std::string> failures;
    int32_t before = 0, afterIn = 0, afterOut = 0, rotation = -1;
    program->onMapScreen = [&](MainViewDlg& main) {
        Pump(5);
        UiElement* map = main.FindChild("MapView");
        ASSERT_NE(map, nullptr);
        const UiRect screen{0, 0, main.Width(), main.Height()};
        for (const char* name :
             {"ZoomIn", "ZoomOut", "SlopeUp", "SlopeDown", "North", "RotLeft", "RotRight", "Scale"}) {
            UiElement* e = map->FindChild(name);
            if (!e) {
                failures.push_back(std::string(name) + " missing");
                continue;
            }
            const UiRect r = OnScreen(e);
            const bool inside = r.width > 0 && r.height > 0 && r.x >= 0 && r.y >= 0 &&
                                r.x + r.width <= screen.width && r.y + r.height <= screen.height;
            if (!IsShown(e) || !inside) {
                failures.push_back(std::string(name) + " at " + Describe(r) +
                                   (IsShown(e) ? "" : " hidden"));
            }
        }
        // The zoom buttons at the right edge, the compass at the top right,
        // the scale at the foot.
        const UiRect zoomIn = OnScreen(map->FindChild("ZoomIn"));
        const UiRect north = OnScreen(map->FindChild("North"));
        const UiRect scale = OnScreen(map->FindChild("Scale"));
        EXPECT_GT(zoomIn.x, screen.width * 3 / 4) << Describe(zoomIn);
        EXPECT_GT(north.x, screen.width * 3 / 4) << Describe(north);
        EXPECT_LT(north.y, screen.height / 4) << Describe(north);
        EXPECT_GT(scale.y, screen.height * 3 / 4) << Describe(scale);
        EXPECT_FALSE(static_cast<UiElement*>(map->FindChild("Scale"))->Text().empty());
        // The rotation buttons lie clear of the toolbar at the left.
        const UiRect toolbar = OnScreen(main.FindChild("MapToolBar"));
        for (const char* name : {"RotLeft", "RotRight"}) {
            const UiRect r = OnScreen(map->FindChild(name));
            EXPECT_GE(r.x, toolbar.x + toolbar.width) << name << " " << Describe(r);
        }
        // The compass shows a needle, red to the north only, not a
        // placeholder disc.
        if (auto* compass = dynamic_cast<ImageButton*>(map->FindChild("North"))) {
            const Bitmap* needle = compass->GetIcon().Get();
            ASSERT_NE(needle, nullptr);
            int north = 0, south = 0;
            for (int32_t y = 0; y < needle->height; ++y) {
                for (int32_t x = 0; x < needle->width; ++x) {
                    const uint32_t p = needle->Pixels()[size_t(y) * size_t(needle->width) + x];
                    const bool red = (p & 0xFF) > 0xA0 && (p >> 8 & 0xFF) < 0x80;
                    (y < needle->height / 2 ? north : south) += red;
                }
            }
            EXPECT_GT(north, 10);
            EXPECT_EQ(south, 0);
        } else {
            ADD_FAILURE() << "North is no image button";
        }
        SaveFrame(*root_, main, "map-screen-browse");

        auto* view = static_cast<MapView*>(map);
        before = view->GetScale();
        TapControl(main, map->FindChild("ZoomIn"));
        afterIn = view->GetScale();
        TapControl(main, map->FindChild("ZoomOut"));
        TapControl(main, map->FindChild("ZoomOut"));
        afterOut = view->GetScale();
        TapControl(main, map->FindChild("RotRight"));
        rotation = view->GetRotation();
    };
    Run(program);
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    EXPECT_LT(afterIn, before);
    EXPECT_GT(afterOut, afterIn);
    EXPECT_NE(rotation, 0);
}

// "Back to the map" finds the map screen on top: it stays open, and the
// program goes on until the window is closed.
TEST_F(MapScreenStartupTest, BackToTheMapKeepsTheMapScreenOpen) {
    auto* program = new ScriptedProgram;
    bool stillOnTop = false;
    bool soundHeld = true;
    program->onMapScreen = [&](MainViewDlg& main) {
        main.OnBackBack();
        Pump(3);
        stillOnTop = MainWindow::Main()->TopDialog() == &main && main.IsRunning();
        soundHeld = platform::SoundOpeningHeld();
    };
    Run(program);
    EXPECT_TRUE(stillOnTop);
    // The sound device, held while the program started, may open once the
    // first screen is up.
    EXPECT_FALSE(soundHeld);
}

// The program's own settings reach the toolkit: the start menu shows the
// skin's screen background (dark blue where no control lies), and DlgSwap
// tells whether dialogs animate.
void CheckStartMenu(const TempDeviceRoot& root, ScriptedProgram& program, const std::string& name,
                    bool& animations, uint32_t& background) {
    program.onStartMenu = [&root, &animations, &background, name](StartUpDlg& menu) {
        animations = Dialog::SwapAnimationsEnabled();
        // The menu takes the skin's background when it paints, which without
        // animations may come after this call.
        background = SaveFrame(root, menu, name, 2, 120) & 0xFFFFFFu;
        EXPECT_FALSE(menu.BackgroundImage().IsEmpty());
    };
}

TEST_F(MapScreenStartupTest, TheStartMenuShowsTheKitsBackgroundAndAnimates) {
    auto* program = new ScriptedProgram;
    bool animations = false;
    uint32_t background = 0;
    CheckStartMenu(*root_, *program, "start-menu", animations, background);
    Run(program);
    EXPECT_TRUE(animations);
    // The kit's colour 305070 (red 30, green 50, blue 70; pixels keep red in
    // the low byte).
    EXPECT_EQ(background, 0x705030u) << std::hex << background;
}

TEST_F(MapScreenStartupTest, DlgSwapZeroStopsTheAnimations) {
    auto* program = new ScriptedProgram;
    bool animations = true;
    uint32_t background = 0;
    CheckStartMenu(*root_, *program, "start-menu-still", animations, background);
    Run(program, "[SoundVideo]\r\nDlgSwap=0\r\n");
    EXPECT_FALSE(animations);
    EXPECT_EQ(background, 0x705030u) << std::hex << background;
}

// The map screen's street control draws road-number shields with the open
// map set's styles.
TEST_F(MapScreenStartupTest, TheStreetControlHasTheMapSetsRoadNumberStyles) {
    auto* program = new ScriptedProgram;
    const PartStyleTable* styles = nullptr;
    const PartStyleTable* mapSets = nullptr;
    program->onMapScreen = [&](MainViewDlg& main) {
        if (auto* street = dynamic_cast<Street*>(main.FindChild("Street"))) {
            styles = street->StyleTable();
        }
        mapSets = &program->GetMapManager()->GetPanelStyles();
    };
    Run(program);
    ASSERT_NE(mapSets, nullptr);
    EXPECT_EQ(styles, mapSets);
}

// The navigation panel shows the arrival clock only with a fix: it asks the
// program's receiver for it (which has none here: no port is open).
TEST_F(MapScreenStartupTest, TheNavigationPanelAsksTheReceiverForTheFix) {
    auto* program = new ScriptedProgram;
    const GpsFixStateSource* fix = nullptr;
    int32_t panelState = -1, receiverState = -2;
    program->onMapScreen = [&](MainViewDlg& main) {
        if (auto* panel = dynamic_cast<NaviPanel*>(main.FindChild("NaviPanel"))) {
            fix = panel->FixSource();
        }
        if (fix) panelState = fix->FixState();
        if (const GpsReceiver* gps = program->GetGpsReceiver()) receiverState = gps->FixState();
    };
    Run(program, "[Gps]\r\nGpsUsed=1\r\n");
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(panelState, receiverState);
}

// The same panel with a real fix: a receiver on "COM2:" sending a fixed
// position in Monaco every second. With the user's time setting 0 the panel
// of the guidance layout shows the arrival clock of the navigation texts,
// not the time left; that layout draws the followed vehicle in the lower
// third of the map.
TEST_F(MapScreenStartupTest, WithAFixTheNavigationPanelShowsTheArrivalClock) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    ScopedEnv com2("TROVIKA_COM2", pty.SlavePath().c_str());
    int second = 10 * 3600;
    PtyLineWriter writer(pty, [&](int) {
        return NmeaSecond(second++, ",4344.300,N,00725.476,E,1,08,0.9,40.0,M,47.0,M,,",
                          ",A,4344.300,N,00725.476,E,020.0,090.0,141226,,");
    });
    struct Texts : NaviInfoTexts {
        NaviPanelTexts PanelTexts() const override {
            NaviPanelTexts t;
            t.destinationDistance = "1.2";
            t.destinationDistanceUnit = "km";
            t.destinationTime = "03:10";
            t.destinationTimeUnit = "min";
            t.destinationArrival = "10:34";
            return t;
        }
    } texts;
    auto* program = new ScriptedProgram;
    int32_t fixState = -1;
    float anchorShift = 0.0f;
    std::string value, unit;
    program->onMapScreen = [&](MainViewDlg& main) {
        GpsReceiver* gps = program->GetGpsReceiver();
        ASSERT_NE(gps, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (gps->FixState() != 1 && std::chrono::steady_clock::now() < deadline) {
            Application::Current()->timers->Dispatch();
            Pump(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        fixState = gps->FixState();
        main.SwitchLayout(1);
        // The guidance layout anchors the followed vehicle a third from the
        // bottom of its map: a sixth of the map's height below the middle.
        anchorShift = main.GetMapView()->CentreAnchorShift();
        auto* panel = dynamic_cast<NaviPanel*>(main.FindChild("NaviPanel"));
        ASSERT_NE(panel, nullptr);
        panel->Update(texts, 20);
        Pump(2);
        value = panel->FindChild("Time_Val")->Text();
        unit = panel->FindChild("Time_Unit")->Text();
        SaveFrame(*root_, main, "map-screen-arrival-clock");
    };
    Run(program,
        "[Gps]\r\nGpsPort=COM2:\r\nGpsPortSpeed=4800\r\nGpsUsed=1\r\n\r\n"
        "[Navigation]\r\nShowArivalTime=0\r\n");
    EXPECT_EQ(fixState, 1);
    EXPECT_EQ(value, "10:34");
    EXPECT_EQ(unit, "");
    EXPECT_NEAR(anchorShift, 1.0f / 6, 0.01f);
}

// Watches the program's window for a dialog of type T on top that is
// ready: `check` runs once on it, then it ends with Back. The check may open
// a dialog over it (another watcher answers that one).
template <typename T>
class CloseWhenOnTop : public WhenOnTop<T> {
public:
    CloseWhenOnTop(std::function<bool(T&)> ready, std::function<void(T&)> check)
        : WhenOnTop<T>(std::move(ready), [check = std::move(check)](T& top) {
              check(top);
              top.SetEndCode(Dialog::kEndBack);
              top.Close();
          }) {}
};

// With a route across Monaco on the compiled map and an accident the user
// entered on one of its roads, the manoeuvre page's traffic list finds that
// event, with its kind and distance along the route.
TEST_F(MapScreenStartupTest, TheTrafficListShowsTheEventOnTheRoute) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    auto* program = new ScriptedProgram;
    std::vector<ListEntry> rows;
    bool searched = false;
    program->onMapScreen = [&](MainViewDlg&) {
        NavigationController* navigation = program->GetNavigation();
        TrafficInfoManager* traffic = program->GetTraffic();
        ASSERT_NE(navigation, nullptr);
        ASSERT_NE(traffic, nullptr);
        // From the Casino square to the harbour's western quay.
        ASSERT_EQ(navigation->SetStart(MapPointAt(kCasinoSquare)), 1);
        ASSERT_EQ(navigation->SetDestination(MapPointAt(kHarbourQuay)), 1);
        ASSERT_EQ(navigation->CalculateRoute(false), 1);
        // Up to a minute: a turn of the loop takes no time of its own.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (navigation->Calculating() && std::chrono::steady_clock::now() < until) Pump(1);
        Route* route = navigation->GetRoute();
        ASSERT_NE(route, nullptr);
        const RouteLeg* leg = route->PartAt(0)->LegAt(0);
        ASSERT_GT(leg->GetSegmentCount(), 4);
        const RouteSegment* road = leg->GetSegment(3);

        UserEventFields accident;
        accident.idLo = 77;
        accident.x = (road->GetFirstX() + road->GetSecondX()) / 2;
        accident.y = (road->GetFirstY() + road->GetSecondY()) / 2;
        accident.roadId = uint32_t(road->GetEdgeId());
        const DateTime now = DateTime::Now();
        accident.start = {now.year - 1, 1, 1, 0};
        accident.end = {now.year + 1, 12, 31, 24};
        accident.type = 9;        // the accident category
        accident.category = 152;  // its symbol
        accident.description = 11467;
        ASSERT_TRUE(traffic->AddUserEvent(accident));

        std::unique_ptr<Dialog> made = program->GetSubDialogs()->Make(SubDialog::TrafficEventList);
        auto* list = dynamic_cast<TrafficEventListDlg*>(made.get());
        ASSERT_NE(list, nullptr);
        CloseWhenOnTop<TrafficEventListDlg> watcher(
            [](TrafficEventListDlg& d) { return !d.Searching(); },
            [&](TrafficEventListDlg& d) {
                searched = true;
                rows = d.List()->Entries();
                EXPECT_TRUE(d.List()->IsEnabled());
                EXPECT_FALSE(d.DeleteButton()->IsEnabled());
                SaveFrame(*root_, d, "traffic-event-list");
                if (d.List()->Rows().empty()) return;
                TapControl(d, d.List()->Rows()[0]);
                EXPECT_TRUE(d.DeleteButton()->IsEnabled()) << "a row is selected";
            });
        list->DoModal();

        // The map-point actions' editor opens on the event as the picker
        // describes it: a user's accident, its kind and type editable.
        const TrafficObjectId id = TrafficObjectId::User(UserTrafficStore::kFirstSlot);
        const int64_t key = int64_t(id.lo) | int64_t(uint64_t(id.hi) << 32);
        MapInfoRecord record{kInfoTraffic, key, {}, 0};
        std::unique_ptr<MapObject> object(traffic->Layer()->CreateObject(key));
        ASSERT_NE(object, nullptr);
        for (int32_t a = 1; a <= 33; ++a)
            record.texts.push_back(std::to_string(object->GetIntAttribute(a)));
        std::unique_ptr<TrafficEventDlg> editor = MakeTrafficEventEditor(*program, record);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->TypeEditable());
        EXPECT_EQ(editor->Category(), 1);
        EXPECT_EQ(editor->Subtype(), 0);
        EXPECT_EQ(editor->End().year, now.year + 1);
    };
    Run(program);
    ASSERT_TRUE(searched);
    ASSERT_EQ(rows.size(), 1u) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows[0][0], "Accident");
    EXPECT_NE(rows[0][1].find(" m"), std::string::npos) << rows[0][1];
    EXPECT_EQ(rows[0][2], "9999152");
}

// A drive along the harbour recorded as a GPS log, shown on the map as the
// settings name it: a held point on the log lists its nearest log point;
// its speed diagram and summary read the whole log, and "hide the log"
// takes it off the map.
TEST_F(MapScreenStartupTest, AGpsLogPointOnTheMapOpensTheLogsDiagramsSummaryAndLogOff) {
    // 60 records a second apart from 8:05:09, eastwards along the quay.
    constexpr char kLog[] = "\\SDMMC\\Trovika\\Logs\\harbour.glog";
    std::vector<GpsLogRecord> records;
    for (int i = 0; i < 60; ++i) {
        GpsLogRecord r;
        r.x = 7421000 + 80 * i;
        r.y = 43734500 + 25 * i;
        r.speed = uint16_t(i < 30 ? i : 59 - i);
        r.altitude = int16_t(i - 5);
        r.year = 2026;
        r.month = 12;
        r.day = 14;
        r.hours = 8;
        r.minutes = uint8_t(5 + (9 + i) / 60);
        r.seconds = uint8_t((9 + i) % 60);
        records.push_back(r);
    }
    const std::vector<uint8_t> bytes = BuildGpsLog(records);
    root_->WriteFile(kLog, std::string(bytes.begin(), bytes.end()));
    {
        // The recorder indexes a log when it closes it.
        GpsLogFileReader log;
        ASSERT_TRUE(log.Open(kLog));
        GpsLogIndex index(log);
        ASSERT_EQ(index.Build(), 1);
    }

    auto* program = new ScriptedProgram;
    std::vector<ListEntry> details;
    // Per row: the icon's width, the text's height and the room below it.
    struct RowShape {
        int32_t icon, text, below;
    };
    std::vector<RowShape> detailRows;
    std::vector<int32_t> infoIconWidths;
    int32_t samples = -1;
    std::string summary, title, logPath = "unread";
    bool trackShown = false, trackAfter = true, closedByLogOff = false;
    int code = -1;
    program->onMapScreen = [&](MainViewDlg&) {
        SettingsStore* settings = program->GetSettingsStore();
        trackShown = program->GetMapManager()->GetTrackLayer() != nullptr;
        ProgramMapPointServices services(*program);
        CloseWhenOnTop<MapPointActionDlg> watcher(
            // Filled, and done with its opening slide.
            [](MapPointActionDlg& d) {
                return d.SwapAnimationKind() == 0 && d.InfoList() && !d.InfoList()->Rows().empty();
            },
            [&](MapPointActionDlg& d) {
                const auto& shown = d.Records();
                auto point = std::find_if(shown.begin(), shown.end(), [](const MapInfoRecord& r) {
                    return r.category == kInfoGpsLog;
                });
                ASSERT_NE(point, shown.end()) << "no log point listed";
                SaveFrame(*root_, d, "mappoint-info-list");
                for (ListRow* row : d.InfoList()->Rows()) {
                    auto* r = dynamic_cast<MapObjectRow*>(row);
                    ASSERT_NE(r, nullptr);
                    infoIconWidths.push_back(r->Holder()->Width());
                }
                // The row may lie below the list's first page.
                d.InfoList()->SelectRow(int(point - shown.begin()));
                d.OnControlEvent(d.InfoList(), ListBox::kTap);
                Pump(1);
                details = d.DetailList()->Entries();
                for (ListRow* row : d.DetailList()->Rows()) {
                    auto* r = dynamic_cast<ObjectInfoRow*>(row);
                    ASSERT_NE(r, nullptr);
                    detailRows.push_back({r->Holder()->IsVisible() ? r->Holder()->Width() : 0,
                                          r->Text()->Height(),
                                          r->Height() - r->Text()->Y() - r->Text()->Height()});
                }
                SaveFrame(*root_, d, "mappoint-log-point");
                UiElement* frame = d.FindChild("Frame");
                ASSERT_NE(frame, nullptr);
                TapControl(d, frame->FindChild("HistVel"));
                samples = d.VelocityDiagram()->ValueCount();
                SaveFrame(*root_, d, "mappoint-speed-diagram");
                TapControl(d, frame->FindChild("BackBack"));
                TapControl(d, frame->FindChild("LogInfo"));
                summary = d.LogSummaryLabel()->Text();
                title = d.LogTitleLabel()->Text();
                SaveFrame(*root_, d, "mappoint-log-summary");
                TapControl(d, frame->FindChild("BackBack"));
                TapControl(d, frame->FindChild("LogOff"));
                closedByLogOff = !d.IsRunning();
            });
        // The tap lands on record 30.
        code = RunMapPointActions(services, *settings, RectD{7.41, 43.725, 7.44, 43.745}, 7.4234,
                                  43.73526);
        EXPECT_TRUE(watcher.done);
        logPath = settings->GetString(SettingSection::GPSLogger, SettingKey::LogPath);
        Pump(3);
        trackAfter = program->GetMapManager()->GetTrackLayer() != nullptr;
    };
    Run(program, std::string("[GPSLogger]\r\nLogPath=") + kLog + "\r\n");
    EXPECT_TRUE(trackShown);
    ASSERT_EQ(details.size(), 6u) << ::testing::PrintToString(details);
    EXPECT_EQ(details[0], (ListEntry{"X: E 7.423400°\r\nY: N 43.735250°", "61"}));
    EXPECT_EQ(details[2], (ListEntry{"08:05:39", "63"}));
    // The rows are laid out with their entries: every info row has its icon,
    // the log point's coordinates have theirs and both their lines (twice
    // the date's one line, inside the row).
    for (int32_t width : infoIconWidths) EXPECT_GT(width, 0);
    ASSERT_EQ(detailRows.size(), 6u);
    EXPECT_GT(detailRows[0].icon, 0);
    EXPECT_GE(detailRows[0].text * 10, detailRows[1].text * 18)
        << detailRows[0].text << " against " << detailRows[1].text;
    EXPECT_GE(detailRows[0].below, 0);
    EXPECT_EQ(samples, 60);
    // Each line carries its caption from the program's own texts.
    EXPECT_EQ(summary.rfind("Start: 2026.12.14 8:5:9\r\n", 0), 0u) << summary;
    EXPECT_NE(summary.find("\r\nPoints: 60\r\n"), std::string::npos) << summary;
    EXPECT_EQ(title, "harbour.glog");
    EXPECT_TRUE(closedByLogOff);
    EXPECT_EQ(code, Dialog::kEndBack);
    EXPECT_EQ(logPath, "");
    EXPECT_FALSE(trackAfter) << "the map still shows the log";
}

// The add menu's traffic event over the compiled Monaco map: the road at a
// point beside the Casino gives its routing link and the point on its line;
// the event the editor stores there is listed at that point afterwards.
TEST_F(MapScreenStartupTest, ATrafficEventAddedOnTheRoadAtAPointIsListedThere) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    auto* program = new ScriptedProgram;
    MapPointServices::PickedRoad road;
    bool onRoad = false, edited = false;
    int32_t tapX = 0, tapY = 0;
    std::vector<MapInfoRecord> before, after;
    program->onMapScreen = [&](MainViewDlg&) {
        ProgramMapPointServices services(*program);
        const double x = 7.4277, y = 43.7395;
        tapX = int32_t(x * 100000 + 0.5);
        tapY = int32_t(y * 100000 + 0.5);
        onRoad = services.RoadAt(x, y, road);
        if (!onRoad) return;
        const RectD view{x - 0.005, y - 0.005, x + 0.005, y + 0.005};
        const double px = road.x / 100000.0, py = road.y / 100000.0;
        before = services.PickAt(view, px, py);
        CloseWhenOnTop<TrafficEventDlg> watcher([](TrafficEventDlg&) { return true; },
                                                [](TrafficEventDlg& d) { d.OnOk(); });
        services.AddTrafficEvent(road);
        edited = watcher.done;
        after = services.PickAt(view, px, py);
    };
    Run(program);
    ASSERT_TRUE(onRoad) << "no road beside the Casino";
    EXPECT_NE(road.linkId, 0u);
    EXPECT_EQ(road.idHi & 0x3C0u, 0u);
    // The point on the road's line, within the 50 units the roads are
    // looked for in.
    EXPECT_LE(std::abs(road.x - tapX), 50);
    EXPECT_LE(std::abs(road.y - tapY), 50);
    EXPECT_TRUE(edited);
    auto events = [](const std::vector<MapInfoRecord>& records) {
        return std::count_if(records.begin(), records.end(),
                             [](const MapInfoRecord& r) { return r.category == kInfoTraffic; });
    };
    EXPECT_EQ(events(after), events(before) + 1);
}

// The options menu's traffic page over the compiled Monaco map: that map's
// graph id has no online traffic, so no download is offered, and a tap on
// a switch says so and changes nothing.
TEST_F(MapScreenStartupTest, TheOptionsMenuOpensTheTrafficSettings) {
    auto* program = new ScriptedProgram;
    bool shown = false;
    int32_t jamsBefore = -1;
    int32_t jamsAfter = -2;
    program->onMapScreen = [&](MainViewDlg&) {
        SettingsStore* settings = program->GetSettingsStore();
        ASSERT_NE(settings, nullptr);
        jamsBefore = settings->GetInt(SettingSection::Map, SettingKey::MapTrafficInfo);
        std::unique_ptr<Dialog> menu = program->GetSubDialogs()->Make(SubDialog::MainOptions);
        ASSERT_NE(menu, nullptr);
        CloseWhenOnTop<TrafficInfoDlg> page(
            [](TrafficInfoDlg&) { return true; },
            [&](TrafficInfoDlg& d) {
                shown = true;
                EXPECT_FALSE(d.OnlineAvailable());
                EXPECT_FALSE(d.DownloadButton()->IsEnabled());
                EXPECT_EQ(d.DownloadButton()->Text(), "Download");
                SaveFrame(*root_, d, "traffic-settings");
            });
        CloseWhenOnTop<MainOptionsDlg> options([](MainOptionsDlg&) { return true; },
                                               [](MainOptionsDlg& m) {
                                                   UiElement* traffic = nullptr;
                                                   for (int i = 0; i < m.PageCount(); ++i) {
                                                       m.SelectPage(i);
                                                       traffic = m.Page(i)->FindChild("TrafficInfo");
                                                       if (traffic) break;
                                                   }
                                                   ASSERT_NE(traffic, nullptr);
                                                   EXPECT_TRUE(traffic->IsEnabled());
                                                   TapControl(m, traffic);
                                               });
        menu->DoModal();
        EXPECT_TRUE(options.done);
        jamsAfter = settings->GetInt(SettingSection::Map, SettingKey::MapTrafficInfo);
    };
    Run(program);
    EXPECT_TRUE(shown);
    EXPECT_EQ(jamsAfter, jamsBefore);
}

// The toolbar's toggles and the log button show a text in each of their
// states: none goes blank when it is switched.
TEST_F(MapScreenStartupTest, TheTogglesNameBothTheirStates) {
    auto* program = new ScriptedProgram;
    std::map<std::string, std::vector<std::string>> texts;
    program->onMapScreen = [&](MainViewDlg& main) {
        for (const char* name : {"Expand", "Snd", "View", "TraceInit"}) {
            UiElement* found = main.FindChild(name);
            if (!found) found = main.FindChild("MapToolBar")->FindChild(name);
            auto* button = dynamic_cast<LabelButton*>(found);
            if (!button) continue;
            const int32_t state = button->CurrentState();
            for (int32_t i = 0; i < button->StateCount(); ++i) {
                button->SetState(i);
                texts[name].push_back(button->GetStateText());
            }
            button->SetState(state);
        }
    };
    Run(program);
    for (const char* name : {"Expand", "Snd", "View", "TraceInit"}) {
        const std::vector<std::string>& shown = texts[name];
        ASSERT_EQ(shown.size(), 2u) << name;
        EXPECT_FALSE(shown[0].empty()) << name;
        EXPECT_FALSE(shown[1].empty()) << name;
        EXPECT_NE(shown[0], shown[1]) << name;
    }
}

// By night the route is drawn light, to read on the dark roads; switched to
// day the map takes the day's blue again.
TEST_F(MapScreenStartupTest, TheRouteIsLightByNightAndBlueByDay) {
    auto* program = new ScriptedProgram;
    int32_t night = -1, day = -1;
    program->onMapScreen = [&](MainViewDlg& main) {
        auto* view = static_cast<MapView*>(main.FindChild("MapView"));
        ASSERT_NE(view, nullptr);
        fake_route::TestRoute route;
        view->ShowRoute(&route, {});
        const auto colour = [view] {
            const GeometryStyle* style = view->Layers().Get("route")->GetStyle(1);
            return style != nullptr ? style->line.colour : -1;
        };
        night = colour();
        program->SetDayNightMode(0);
        view->RefreshDayNight();
        day = colour();
        view->HideRoute();
    };
    Run(program, "[Map]\r\nMapDisplayMode=1\r\n");
    const auto light = [](int32_t c) { return (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF); };
    EXPECT_EQ(day, 0xFF0000) << std::hex << day;
    EXPECT_GT(light(night), light(day) + 200) << std::hex << night;
}

}  // namespace

// The program registers its POI catalogue as the icon source of the list
// rows: a recent POI shows the picture of the program folder's "poi"
// folder, an icon without a file the skin's default POI picture, and the
// favourite and address badges theirs. Once the program has ended no row
// reaches the catalogue.
TEST_F(MapScreenStartupTest, ListRowsShowTheCataloguesPoiIcons) {
    auto* program = new ScriptedProgram;
    const int32_t poiIcon = PoiIconNumber(OsmPoiClasses().front().subcategory);
    std::vector<std::string> seen;
    program->onMapScreen = [&](MainViewDlg&) {
        ASSERT_NE(program->GetPoiCategories(), nullptr);
        EXPECT_EQ(PoiIconSource::Current(), program->GetPoiCategories());
        const struct {
            const char* kind;
            int32_t icon;
        } rows[] = {{"4", poiIcon}, {"4", 999001}, {"3", 0}, {"1", 0}};
        for (const auto& r : rows) {
            RecentPlaceRow row("", 1, false);
            row.SetData({"Place", "E 7.42 N 43.73", r.kind, "7420000", "43730000",
                         std::to_string(r.icon)});
            const BitmapHandle& icon = row.Icon()->GetImage();
            seen.push_back(std::string(r.kind) + ":" +
                           (icon.IsEmpty()                    ? "none"
                            : icon.Key().id == PoiCategories::kDefaultIconImage ? "default"
                                                                                : "picture"));
        }
    };
    Run(program);
    // The demo device ships pictures for every POI kind it compiles and for
    // the favourite (192) and address (195) badges.
    EXPECT_EQ(seen, (std::vector<std::string>{"4:picture", "4:default", "3:picture", "1:picture"}));
    EXPECT_EQ(PoiIconSource::Current(), nullptr);
}

// The go-to menu the program makes offers the POI search, and what the
// program hands the search finds the compiled map's POIs around the
// Casino, each with a picture of the program's POI icons.
TEST_F(MapScreenStartupTest, TheGoToMenuSearchesTheMapsPoisWithTheirIcons) {
    auto* program = new ScriptedProgram;
    bool offered = false;
    int found = 0, pictured = 0;
    program->onMapScreen = [&](MainViewDlg&) {
        std::unique_ptr<Dialog> menu = program->GetSubDialogs()->Make(SubDialog::GoTo);
        auto* goTo = dynamic_cast<GoToDlg*>(menu.get());
        ASSERT_NE(goTo, nullptr);
        offered = goTo->OffersPoiSearch();
        ProgramPoiRoute route(*program);
        const PoiDialogServices poi = MakePoiDialogServices(*program, goTo->Services(), route);
        ASSERT_NE(poi.mapLayers, nullptr);
        ASSERT_NE(poi.categories, nullptr);
        // The list's Edit opens the user-POI editor; a POI that is not (or
        // no longer) stored opens nothing.
        ASSERT_TRUE(bool(poi.editUserPoi));
        EXPECT_EQ(poi.editUserPoi(987654321), Dialog::kEndBack);
        PoiSearch search(poi.labels, poi.mapLayers, poi.userPoiLayer);
        for (int i = 0; i < poi.categories->GetCategoryCount(); ++i) {
            const int n = search.SearchNear(7.4275, 43.7394, poi.categories->GetCategoryAt(i)->id,
                                            0, "", 25);
            if (n <= 0) continue;
            found += n;
            for (const auto& result : search.Results()) {
                BitmapHandle icon;
                GetPoiIconOrBrandless(icon, result->brand);
                if (!icon.IsEmpty() && icon.Key().id != PoiCategories::kDefaultIconImage)
                    ++pictured;
            }
        }
    };
    Run(program);
    EXPECT_TRUE(offered);
    EXPECT_GT(found, 0);
    EXPECT_EQ(pictured, found) << "every POI kind the compiler writes has its picture";
}

// The map screen paints a frame only when something on it changes: each
// change a person makes or the program makes for them must reach the
// window by itself, with no other event after it. On the map screen,
// standing still with nothing left to paint, a case changes one thing, and
// the loop then runs with no input until the window shows the change.
namespace {

// Pixels of the map's box that two frames show otherwise.
int PixelsChanged(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int stride,
                  const UiRect& box) {
    int n = 0;
    for (int y = box.y; y < box.y + box.height; ++y) {
        for (int x = box.x; x < box.x + box.width; ++x) {
            const size_t i = (size_t(y) * size_t(stride) + size_t(x)) * 4;
            if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++n;
        }
    }
    return n;
}

struct MapChange {
    const char* name;
    const char* what;
    // In thousandths of the map's box: how much of it must show otherwise.
    int permille;
    std::function<void(ScriptedProgram&, MainViewDlg&)> make;
};

void NotifyMapSection(ScriptedProgram& program) {
    program.GetSettingsStore()->NotifySectionChanged(SettingSection::Map);
}

const MapChange kMapChanges[] = {
    // The switch at sunset: the night style, then the map's settings told.
    {"NightAtSunset", "the night style at sunset", 300,
     [](ScriptedProgram& program, MainViewDlg&) {
         program.SetDayNightMode(1);
         NotifyMapSection(program);
     }},
    // The map page's day style chosen as the night one, as its page stores it.
    {"DayStyleChosen", "the day style chosen on the map page", 300,
     [](ScriptedProgram& program, MainViewDlg&) {
         program.GetSettingsStore()->SetString(SettingSection::Map, SettingKey::MapDayGeoset,
                                               "night.sty");
         program.GetMapManager()->ReloadStyleSet();
         NotifyMapSection(program);
     }},
    {"Perspective", "the perspective view from the map page", 100,
     [](ScriptedProgram& program, MainViewDlg&) {
         program.GetSettingsStore()->SetInt(SettingSection::Map, SettingKey::MapView3D, 1);
         NotifyMapSection(program);
     }},
    // A tap on the zoom button draws the quick picture of a gesture while
    // the pen is down, and the whole one once the view has stood still.
    {"ZoomButton", "the zoom button", 100,
     [](ScriptedProgram&, MainViewDlg& main) {
         TapControl(main, main.GetMapView()->FindChild("ZoomIn"));
     }},
    // Held, the button zooms on step by step with quick pictures; the
    // whole one follows once it is let go.
    {"ZoomButtonHeld", "the zoom button held", 100,
     [](ScriptedProgram&, MainViewDlg& main) {
         MapView* view = main.GetMapView();
         const UiRect r = OnScreen(view->FindChild("ZoomIn"));
         const int x = r.x + r.width / 2, y = r.y + r.height / 2;
         const int32_t scale = view->GetScale();
         main.DispatchPointerDown(1, x, y);
         PumpProgramUntil([&] { return view->GetScale() != scale; }, 10);
         main.DispatchPointerUp(1, x, y);
     }},
    {"ZoomKey", "the zoom key", 100,
     [](ScriptedProgram&, MainViewDlg&) {
         MainWindow::Main()->PlatformWindow()->InjectKey(platform::kZoomInKey);
     }},
};

class MapRepaintTest : public DemoDeviceRun, public ::testing::WithParamInterface<MapChange> {};

TEST_P(MapRepaintTest, TheChangeShowsWithNoOtherEvent) {
    const MapChange& change = GetParam();
    auto* program = new ScriptedProgram;
    int changed = -1, stale = -1, box = 0;
    program->onMapScreen = [&](MainViewDlg& main) {
        platform::Window* screen = MainWindow::Main()->PlatformWindow();
        MapView* view = main.GetMapView();
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(view, nullptr);
        const auto settled = [&] { return MapSettled(*screen, *view); };
        ASSERT_TRUE(PumpProgramUntil(settled, 60));
        const std::vector<uint8_t> before = screen->Frame();
        const UiPoint at = view->GetAbsolutePos();
        const UiRect area{at.x, at.y, view->Width(), view->Height()};
        box = area.width * area.height;
        change.make(*program, main);
        const int wanted = std::max(1, box * change.permille / 1000);
        PumpProgramUntil(
            [&] {
                changed = PixelsChanged(before, screen->Frame(), screen->Width(), area);
                return changed >= wanted && settled();
            },
            10);
        // Nothing of the change waits for a later paint: painting the
        // window again shows the same.
        const std::vector<uint8_t> shown = screen->Frame();
        KeepFrame(main, std::string("repaint-") + change.name);
        MainWindow::Main()->RedrawNow();
        stale = PixelsChanged(shown, screen->Frame(), screen->Width(), area);
    };
    Run(program);
    EXPECT_GE(changed, std::max(1, box * change.permille / 1000))
        << change.what << ": " << changed << " of " << box << " pixels changed";
    EXPECT_EQ(stale, 0) << change.what << ": " << stale << " of " << box
                        << " pixels show otherwise when the window is painted again";
}

INSTANTIATE_TEST_SUITE_P(Changes, MapRepaintTest, ::testing::ValuesIn(kMapChanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
