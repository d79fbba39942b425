// The options menu as the program's own start-up sets it up on the demo
// device (the kit skin, the Monaco map set compiled from the extract when it
// is there, else the synthetic one): from the map screen a script opens the
// menu, taps every page button and notes which page came up, then works
// the map page and checks that the map screen follows it. The frames are
// kept in the build folder (build/app-shots) for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/ProgramServices.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "base/TimerQueue.h"
#include "dialogs/AVPrefDlg.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/DevicePrefsDlg.h"
#include "dialogs/GPSSatInfoDlg.h"
#include "dialogs/ImagePickerDlg.h"
#include "dialogs/MainOptionsDlg.h"
#include "dialogs/MapPrefDlg.h"
#include "dialogs/NaviPrefDlg.h"
#include "dialogs/OptAutomationDlg.h"
#include "dialogs/POIViewDlg.h"
#include "dialogs/PoiPrefsDlg.h"
#include "dialogs/RegionalOptionsDlg.h"
#include "dialogs/SavedTraceDlg.h"
#include "dialogs/TrafficInfoDlg.h"
#include "dialogs/VehicleChooseDlg.h"
#include "gps/GpsReceiver.h"
#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "mapdata/MapManager.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/MapView.h"
#include "mapscreen/StartUpDlg.h"
#include "mapscreen/SubDialogFactory.h"
#include "tests/app/DemoDeviceRun.h"
#include "tests/app/DialogLooks.h"
#include "tools/ImageFixtureWriters.h"
#include "ui/Button.h"
#include "ui/ImageButton.h"
#include "ui/LabelButton.h"
#include "ui/ListBox.h"
#include "ui/MessageDlg.h"
#include "ui/PagedDlg.h"
#include "ui/Panel.h"
#include "ui/SkinManager.h"
#include "ui/ThumbnailGrid.h"

namespace {

using Step = std::function<void(Dialog& top)>;

// Runs one step per tick on the dialog on top, once it takes input. Each
// step gets a fresh timer, so that a step which opens a page modally leaves
// the next steps running inside the page's loop (a timer does not fire
// again while its own call runs).
class OptionsScript {
public:
    explicit OptionsScript(std::deque<Step> steps) : steps_(std::move(steps)) {}
    ~OptionsScript() {
        for (auto& t : tickers_) Application::Current()->timers->Stop(t.get());
    }
    void Start() { Next(); }
    bool Done() const { return steps_.empty(); }

private:
    class Ticker : public TimerClient {
    public:
        explicit Ticker(OptionsScript& s) : script_(s) {}
        void OnTimer() override { script_.Tick(this); }

    private:
        OptionsScript& script_;
    };
    void Next() {
        tickers_.push_back(std::make_unique<Ticker>(*this));
        Application::Current()->timers->Start(tickers_.back().get(), 20);
    }
    void Tick(Ticker* ticker) {
        if (ticker != tickers_.back().get() || steps_.empty()) return;
        Dialog* top = MainWindow::Main()->TopDialog();
        if (top == nullptr || !top->IsEnabled() || top->SwapAnimationKind() != 0) return;
        Application::Current()->timers->Stop(ticker);
        Step step = std::move(steps_.front());
        steps_.pop_front();
        Next();
        step(*top);
    }

    std::deque<Step> steps_;
    std::vector<std::unique_ptr<Ticker>> tickers_;
};

UiElement* Named(UiElement* root, const std::string& name) {
    if (root == nullptr) return nullptr;
    if (root->Name() == name) return root;
    for (UiElement* child : root->Children()) {
        if (UiElement* found = Named(child, name)) return found;
    }
    return nullptr;
}

// A tap in the middle of the named control, on its page first; the release
// may open a page, whose loop then runs the next steps.
void TapNamed(Dialog& top, const std::string& name) {
    if (auto* paged = dynamic_cast<PagedDlg*>(&top)) {
        for (int p = 0; p < paged->PageCount(); ++p) {
            if (Named(paged->Page(p), name)) paged->SelectPage(p);
        }
        DemoDeviceRun::Pump(1);
    }
    UiElement* e = Named(&top, name);
    ASSERT_NE(e, nullptr) << name;
    const UiPoint at = e->GetAbsolutePos();
    const int x = at.x + e->Width() / 2, y = at.y + e->Height() / 2;
    top.DispatchPointerDown(1, x, y);
    top.DispatchPointerUp(1, x, y);
}

// The first button of a message box on top, else Back.
void AnswerOrBack(Dialog& top) {
    if (auto* box = dynamic_cast<MessageDlg*>(&top)) {
        UiElement* yes = box->Button1();
        const UiPoint at = yes->GetAbsolutePos();
        top.DispatchPointerDown(1, at.x + yes->Width() / 2, at.y + yes->Height() / 2);
        top.DispatchPointerUp(1, at.x + yes->Width() / 2, at.y + yes->Height() / 2);
    } else {
        top.OnBack();
    }
}

// Runs the options menu of the program modally over the script's steps;
// whether every step ran.
bool RunOptions(ProgramServices& program, std::deque<Step> steps) {
    std::unique_ptr<Dialog> menu = program.GetSubDialogs()->Make(SubDialog::MainOptions);
    if (!menu) return false;
    OptionsScript script(std::move(steps));
    script.Start();
    menu->DoModal();
    return script.Done();
}

// A picture's pixels, frame by frame; none for no picture.
std::vector<uint32_t> PixelsOf(const Bitmap* b) {
    return b == nullptr
               ? std::vector<uint32_t>()
               : std::vector<uint32_t>(b->Pixels(),
                                       b->Pixels() + size_t(b->width) * size_t(b->FrameHeight()));
}

// The picture the skin lends a POI kind whose icon is missing.
std::vector<uint32_t> MissingKindPicture(ProgramServices& program) {
    BitmapHandle fallback;
    if (SkinManager* skin = program.GetSkinManager()) skin->GetImage(fallback, 341);
    return PixelsOf(fallback.Get());
}

// The steps that open the POI kinds page from the options menu and run
// onPage on it; the caller's steps go on from the page.
std::deque<Step> OpenPoiKinds(std::function<void(POIViewDlg&)> onPage) {
    std::deque<Step> steps;
    steps.push_back([](Dialog& menu) { TapNamed(menu, "PoiOpt"); });
    steps.push_back([](Dialog& page) { TapNamed(page, "CategoryVisibility"); });
    steps.push_back([onPage = std::move(onPage)](Dialog& top) {
        auto* page = dynamic_cast<POIViewDlg*>(&top);
        ASSERT_NE(page, nullptr) << typeid(top).name();
        onPage(*page);
    });
    return steps;
}

// The places in the kinds list of the rows shown whole in the list's box, as
// the page opens.
std::vector<size_t> WholeKindRows(POIViewDlg& page) {
    std::vector<size_t> whole;
    const UiPoint box = page.List()->GetAbsolutePos();
    const auto& list = page.List()->Rows();
    for (size_t i = 0; i < list.size(); ++i) {
        auto* row = dynamic_cast<PoiVisibilityRow*>(list[i]);
        if (row == nullptr || !row->IsVisible()) continue;
        const int32_t y = row->GetAbsolutePos().y;
        if (y < box.y || y + row->Height() > box.y + page.List()->Height()) continue;
        whole.push_back(i);
    }
    return whole;
}

class OptionsStartupTest : public DemoDeviceRun {
protected:
    // Runs the program over the user's settings given; its map screen runs
    // onMapScreen, then closes.
    void Run(std::function<void(ProgramServices&, MainViewDlg&)> onMapScreen,
             const std::string& userSettings = "") {
        if (!userSettings.empty()) root_->WriteFile(kOptions, userSettings);
        auto program = std::make_unique<ScriptedProgram>();
        ScriptedProgram* p = program.get();
        p->onMapScreen = [p, onMapScreen](MainViewDlg& main) { onMapScreen(*p, main); };
        Application::Create(nullptr, 0, "", std::move(program));
        Application::Current()->Run();
        EXPECT_TRUE(p->ranScript);
        Application::Shutdown();
    }
};

// Every page button opens its page, and the navigation page's vehicle
// button the chooser of the demo device's car models. Each page is left
// with Back, which keeps the menu open.
TEST_F(OptionsStartupTest, EveryPageButtonOpensItsPage) {
    const struct {
        const char* button;
        const std::type_info* page;
    } pages[] = {
        {"NaviPrefOpt", &typeid(NaviPrefDlg)},
        {"MapOpt", &typeid(MapPrefDlg)},
        {"ScreenOpt", &typeid(DevicePrefsDlg)},
        {"Info", &typeid(AboutDlg)},
        {"AutomationOpt", &typeid(OptAutomationDlg)},
        {"RegionalOpt", &typeid(RegionalOptionsDlg)},
        {"SavedTraceOpt", &typeid(SavedTraceDlg)},
        {"GPSOpt", &typeid(GPSSatInfoDlg)},
        {"VoiceOpt", &typeid(AVPrefDlg)},
        {"PoiOpt", &typeid(PoiPrefsDlg)},
        {"TrafficInfo", &typeid(TrafficInfoDlg)},
    };
    std::vector<std::string> opened;
    bool vehicles = false;
    bool ran = false;
    Run([&](ProgramServices& program, MainViewDlg&) {
        std::deque<Step> steps;
        for (const auto& p : pages) {
            steps.push_back([&p](Dialog& menu) { TapNamed(menu, p.button); });
            steps.push_back([&p, &opened](Dialog& page) {
                if (typeid(page) == *p.page) opened.push_back(p.button);
                DemoDeviceRun::KeepFrame(page, std::string("options-") + p.button);
                if (typeid(page) != typeid(NaviPrefDlg)) {
                    page.OnBack();
                    return;
                }
                // The button's own event, as its release sends it: a tap
                // while the page still slides in would miss it.
                UiElement* vehicle = Named(&page, "VehicleChoose");
                ASSERT_NE(vehicle, nullptr);
                EXPECT_TRUE(vehicle->IsEnabled());
                page.OnControlEvent(vehicle, 1);
            });
            if (*p.page != typeid(NaviPrefDlg)) continue;
            steps.push_back([&vehicles](Dialog& chooser) {
                vehicles = typeid(chooser) == typeid(VehicleChooseDlg);
                DemoDeviceRun::KeepFrame(chooser, "options-vehicle");
                chooser.OnBack();
            });
            steps.push_back([](Dialog& page) { page.OnBack(); });
        }
        steps.push_back([](Dialog& menu) { menu.OnBack(); });
        ran = RunOptions(program, std::move(steps));
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(vehicles) << "the vehicle button opens the car models' chooser";
    std::vector<std::string> expected;
    for (const auto& p : pages) expected.push_back(p.button);
    EXPECT_EQ(opened, expected);
}

// The about page of the demo device names the map set loaded by the name its
// information gives (not its folder), whose data it is, under which licence
// and when it was compiled.
TEST_F(OptionsStartupTest, TheAboutPageNamesTheLoadedMapAndWhoseDataItIs) {
    std::string versions;
    Run([&](ProgramServices& program, MainViewDlg&) {
        std::deque<Step> steps;
        steps.push_back([](Dialog& menu) { TapNamed(menu, "Info"); });
        steps.push_back([&](Dialog& page) {
            if (UiElement* main = Named(&page, "Main")) versions = main->Text();
            DemoDeviceRun::KeepFrame(page, "options-about");
            page.OnBack();
        });
        steps.push_back([](Dialog& menu) { menu.OnBack(); });
        RunOptions(program, std::move(steps));
    });
    EXPECT_NE(versions.find(", map Monaco\r\n"), std::string::npos) << versions;
    const std::regex notice(
        "\r\n\xC2\xA9 OpenStreetMap contributors, ODbL 1\\.0, compiled "
        "20[0-9]{2}-[0-9]{2}-[0-9]{2}$");
    EXPECT_TRUE(std::regex_search(versions, notice)) << versions;
}

// The map page over the compiled map set: the largest labels and the night
// style set for the day reach the map screen when the menu closes.
TEST_F(OptionsStartupTest, TheMapScreenFollowsTheMapPage) {
    int32_t labels = 0;
    std::string style, styleBefore;
    std::vector<std::string> states;
    Run([&](ProgramServices& program, MainViewDlg& main) {
        styleBefore = program.GetMapManager()->GetLoadedStyleSetPath();
        std::deque<Step> steps;
        steps.push_back([](Dialog& menu) { TapNamed(menu, "MapOpt"); });
        steps.push_back([&](Dialog& page) {
            auto* day = static_cast<LabelButton*>(Named(&page, "MapPrefDayGeo"));
            for (int i = 0; i < day->StateCount(); ++i) {
                day->SetState(i);
                states.push_back(day->GetStateText());
            }
            day->SetState(0);
            // From normal labels (the default) to the largest: two taps.
            TapNamed(page, "MapPrefTextSize");
        });
        steps.push_back([](Dialog& page) { TapNamed(page, "MapPrefTextSize"); });
        // The files are listed in name order: DAY, NIGHT.
        steps.push_back([](Dialog& page) { TapNamed(page, "MapPrefDayGeo"); });
        steps.push_back([&](Dialog& page) {
            DemoDeviceRun::KeepFrame(page, "options-map-night-style");
            page.OnBack();
        });
        steps.push_back([](Dialog& menu) { menu.OnBack(); });
        RunOptions(program, std::move(steps));
        DemoDeviceRun::Pump(3);
        auto* map = static_cast<MapView*>(main.FindChild("MapView"));
        labels = map->LabelSize();
        style = program.GetMapManager()->GetLoadedStyleSetPath();
        DemoDeviceRun::KeepFrame(main, "options-map-screen-after");
    });
    EXPECT_EQ(states, (std::vector<std::string>{"DAY", "NIGHT"}));
    EXPECT_EQ(labels, MapView::kMaxLabelSize);
    EXPECT_NE(style, styleBefore);
    EXPECT_EQ(style.substr(style.rfind('\\') + 1), "night.sty") << style;
}

// By night (the map's night colours chosen on its page) the screen page's
// dimming button says how bright the night screen is shown: each of the
// button's states, tapped through in turn, shows the window's white at the
// share of full brightness its words name.
TEST_F(OptionsStartupTest, TheDimmingButtonSaysHowBrightTheNightScreenIs) {
    std::vector<std::string> said, shown;
    Run([&](ProgramServices& program, MainViewDlg&) {
        std::deque<Step> steps;
        steps.push_back([](Dialog& menu) { TapNamed(menu, "ScreenOpt"); });
        for (int state = 0; state < 4; ++state) {
            steps.push_back([&](Dialog& page) {
                auto* dimming = static_cast<LabelButton*>(Named(&page, "Dimming"));
                said.push_back(dimming->GetStateText());
                const uint32_t white = ColourAsWindowShows(0xFFFFFFFFu) & 0xFF;
                shown.push_back("Night screen: " + std::to_string((white * 100 + 127) / 255) + "%");
                TapNamed(page, "Dimming");
            });
        }
        steps.push_back([&](Dialog& page) {
            DemoDeviceRun::KeepFrame(page, "options-screen-night");
            page.OnBack();
        });
        steps.push_back([](Dialog& menu) { menu.OnBack(); });
        EXPECT_TRUE(RunOptions(program, std::move(steps)));
    }, "[Map]\r\nMapDisplayMode=1\r\n");
    EXPECT_EQ(said, (std::vector<std::string>{"Night screen: 50%", "Night screen: 75%",
                                              "Night screen: 88%", "Night screen: 50%"}));
    EXPECT_EQ(said, shown);
}

// Restoring the defaults while the matcher walks (as after a pedestrian
// route): the defaults name the car, so the matcher keeps to one-way
// streets again, on the map set it matched on.
TEST_F(OptionsStartupTest, RestoringTheDefaultsGivesTheMatcherTheCar) {
    bool oneWay = false, ran = false;
    MapLayerSet* matched = nullptr;
    MapLayerSet* loaded = nullptr;
    Run([&](ProgramServices& program, MainViewDlg&) {
        GpsReceiver* gps = program.GetGpsReceiver();
        ASSERT_NE(gps, nullptr);
        loaded = program.GetMapManager()->GetMapLayerSet();
        gps->SetMatchingMap(loaded, 0, false);
        std::deque<Step> steps;
        steps.push_back([](Dialog& menu) { TapNamed(menu, "RestoreOpt"); });
        // Yes to the question, OK to the note that no receiver was found,
        // then Back: the menu closes.
        for (int i = 0; i < 3; ++i) steps.push_back(AnswerOrBack);
        RunOptions(program, std::move(steps));
        ran = true;
        gps->GetMatchingMap(matched, oneWay);
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(oneWay) << "the matcher still walks";
    EXPECT_EQ(matched, loaded);
}

// The screen page's picture button opens the picker over the program's
// "pics" folder: a photo much larger than a cell is decoded, step by step on
// the picker's timer, into a thumbnail that fits its cell and keeps the
// photo's colours (its left half red, its right half blue).
TEST_F(OptionsStartupTest, TheBackgroundPickerShowsThePicsFolderAsScaledThumbnails) {
    constexpr int kW = 800, kH = 600;
    constexpr uint32_t kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u;  // 0xAABBGGRR
    std::vector<uint32_t> pixels(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) pixels[size_t(y) * kW + x] = x < kW / 2 ? kRed : kBlue;
    const std::vector<uint8_t> png = EncodeRgbaPng(pixels, kW, kH);
    const std::string photo = "\\SDMMC\\Trovika\\pics\\harbour.png";
    root_->WriteFile(photo, std::string(png.begin(), png.end()));
    bool found = false, decoded = false;
    UiSize cell{}, thumbnail{};
    uint32_t left = 0, right = 0;
    bool ran = false;
    Run([&](ProgramServices& program, MainViewDlg&) {
        std::deque<Step> steps;
        steps.push_back([](Dialog& menu) { TapNamed(menu, "ScreenOpt"); });
        steps.push_back([](Dialog& page) { TapNamed(page, "BGchoose"); });
        // The picture's cell in the picker on top, or null.
        const auto photoCell = [](Dialog& top) -> ThumbnailCell* {
            auto* picker = dynamic_cast<ImagePickerDlg*>(&top);
            if (picker == nullptr) return nullptr;
            for (ThumbnailCell* c : picker->Pictures()->Cells()) {
                const std::string& path = c->GetPath();
                if (path.size() >= 11 && path.substr(path.size() - 11) == "harbour.png") return c;
            }
            return nullptr;
        };
        // Ticks of the picker's loop, in which its timer decodes: up to
        // 4 s, the later ones idle once the thumbnail is there.
        for (int tick = 0; tick < 200; ++tick) steps.push_back([](Dialog&) {});
        steps.push_back([&](Dialog& top) {
            ThumbnailCell* c = photoCell(top);
            found = c != nullptr;
            if (c != nullptr) {
                decoded = c->HasThumbnail();
                cell = {c->Width(), c->Height()};
                if (const Bitmap* b = c->Thumbnail().Get()) {
                    thumbnail = {b->width, b->FrameHeight()};
                    const size_t row = size_t(b->FrameHeight() / 2) * size_t(b->width);
                    left = b->Pixels()[row + size_t(b->width / 4)];
                    right = b->Pixels()[row + size_t(b->width * 3 / 4)];
                }
            }
            DemoDeviceRun::KeepFrame(top, "options-background-picker");
            top.OnBack();
        });
        steps.push_back([](Dialog& page) { page.OnBack(); });
        steps.push_back([](Dialog& menu) { menu.OnBack(); });
        ran = RunOptions(program, std::move(steps));
    });
    std::filesystem::remove(root_->HostPath(photo));
    EXPECT_TRUE(ran);
    ASSERT_TRUE(found) << "no cell for the photo";
    ASSERT_TRUE(decoded);
    EXPECT_GT(thumbnail.width, 0);
    EXPECT_LE(thumbnail.width, cell.width);
    EXPECT_LE(thumbnail.height, cell.height);
    // The photo's aspect ratio, 4:3, within a pixel or two.
    EXPECT_NEAR(thumbnail.width * 3, thumbnail.height * 4, 8);
    EXPECT_EQ(left | 0xFF000000u, kRed);
    EXPECT_EQ(right | 0xFF000000u, kBlue);
}

// The track page's buttons that cannot act yet (no log chosen) look
// disabled: the frame of Export and Delete, left of their text, is not the
// colour of the enabled Import beside them.
TEST_F(OptionsStartupTest, TheTrackPagesUnusableButtonsLookDisabled) {
    struct Look {
        bool enabled = true;
        uint32_t frame = 0;
    };
    std::map<std::string, Look> looks;
    bool ran = false;
    Run([&](ProgramServices& program, MainViewDlg&) {
        std::deque<Step> steps;
        steps.push_back([](Dialog& menu) { TapNamed(menu, "SavedTraceOpt"); });
        steps.push_back([&](Dialog& page) {
            Bitmap frame(page.Width(), page.Height());
            page.PaintTo(frame, {0, 0, page.Width(), page.Height()});
            for (const char* name : {"ExportTrace", "Delete", "ImportTrace"}) {
                const UiElement* e = Named(&page, name);
                if (e == nullptr) continue;
                const UiPoint at = e->GetAbsolutePos();
                const size_t pixel =
                    size_t(at.y + e->Height() / 2) * size_t(frame.width) + size_t(at.x + 6);
                looks[name] = {e->IsEnabled(), frame.Pixels()[pixel] & 0xFFFFFFu};
            }
            DemoDeviceRun::KeepFrame(page, "options-tracks");
            page.OnBack();
        });
        steps.push_back([](Dialog& menu) { menu.OnBack(); });
        ran = RunOptions(program, std::move(steps));
    });
    EXPECT_TRUE(ran);
    ASSERT_EQ(looks.size(), 3u);
    EXPECT_TRUE(looks["ImportTrace"].enabled);
    for (const char* name : {"ExportTrace", "Delete"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(looks[name].enabled);
        EXPECT_NE(looks[name].frame, looks["ImportTrace"].frame) << std::hex << looks[name].frame;
    }
}

// The POI kinds page: each row shows its kind's own picture beside its name
// (not the picture of a missing icon), its state's picture at its right edge
// (hidden, shown, shown and warned), a tap on a row shows the next state's
// picture, and leaving the page writes the new state to the user's copy
// of the kinds.
TEST_F(OptionsStartupTest, ThePoiKindsPageShowsEachRowsStateAndATapChangesIt) {
    const char* const file = "\\SDMMC\\Trovika\\poi_VIZ.txt";
    const bool hadFile = std::filesystem::exists(root_->HostPath(file));
    const std::string kept = hadFile ? root_->ReadFile(file) : "";
    // How many of the state picture's opaque pixels the painted page shows
    // where the row's marker lies, in hundredths.
    const auto shown = [](Dialog& page, const PoiVisibilityRow& row, int32_t state) {
        BitmapHandle picture;
        Button::SkinImage(picture, PoiVisibilityRow::kFirstMarkerImage + state);
        const Bitmap* b = picture.Get();
        if (b == nullptr) return 0;
        Bitmap frame(page.Width(), page.Height());
        page.PaintTo(frame, {0, 0, page.Width(), page.Height()});
        const UiPoint at = row.Marker()->GetAbsolutePos();
        int opaque = 0, same = 0;
        for (int32_t y = 0; y < b->FrameHeight(); ++y) {
            for (int32_t x = 0; x < b->width; ++x) {
                const uint32_t p = b->Pixels()[size_t(y) * size_t(b->width) + size_t(x)];
                if ((p >> 24) != 0xFF) continue;
                ++opaque;
                const int32_t fx = at.x + x, fy = at.y + y;
                if (fx < 0 || fy < 0 || fx >= frame.width || fy >= frame.height) continue;
                const uint32_t f = frame.Pixels()[size_t(fy) * size_t(frame.width) + size_t(fx)];
                same += (f & 0xFFFFFFu) == (p & 0xFFFFFFu);
            }
        }
        return opaque == 0 ? 0 : same * 100 / opaque;
    };
    struct Row {
        int32_t state = -1;
        int picture = 0;    // of its state, in hundredths
        int rightGap = -1;  // between the marker and the row's shown right edge
        int width = 0;
        std::vector<uint32_t> icon;  // the kind's picture beside its name
    };
    std::vector<uint32_t> missing;
    std::vector<Row> rows;
    int32_t before = -1, after = -1;
    int beforeShown = 0, afterShown = 0;
    std::vector<std::string> looks;
    bool ran = false;
    Run([&](ProgramServices& program, MainViewDlg&) {
        missing = MissingKindPicture(program);
        ASSERT_FALSE(missing.empty());
        std::deque<Step> steps = OpenPoiKinds([&](POIViewDlg& page) {
            const auto& list = page.List()->Rows();
            ASSERT_FALSE(list.empty());
            const UiPoint box = page.List()->GetAbsolutePos();
            for (size_t i : WholeKindRows(page)) {
                if (i >= page.States().size()) continue;
                auto* row = static_cast<PoiVisibilityRow*>(list[i]);
                Row seen;
                seen.state = page.States()[i];
                seen.width = row->Width();
                // Left of the list's scroll bar, which the row runs under.
                const int32_t shownRight =
                    box.x + page.List()->Width() - page.List()->ScrollBarWidth();
                if (row->Marker()->IsVisible() && row->Marker()->Width() > 0)
                    seen.rightGap =
                        shownRight - (row->Marker()->GetAbsolutePos().x + row->Marker()->Width());
                seen.picture = shown(page, *row, seen.state);
                seen.icon = PixelsOf(row->Icon()->GetImage().Get());
                rows.push_back(seen);
            }
            auto* first = static_cast<PoiVisibilityRow*>(list.front());
            before = page.States().front();
            beforeShown = shown(page, *first, (before + 1) % 3);
            DemoDeviceRun::KeepFrame(page, "options-poi-kinds");
            // The buttons beside the list read whole, the long one on two lines.
            dialog_looks::LookOver(page, "POI kinds", looks);
            const UiPoint at = first->GetAbsolutePos();
            page.DispatchPointerDown(1, at.x + first->Width() / 3, at.y + first->Height() / 2);
            page.DispatchPointerUp(1, at.x + first->Width() / 3, at.y + first->Height() / 2);
        });
        steps.push_back([&](Dialog& top) {
            auto* page = dynamic_cast<POIViewDlg*>(&top);
            ASSERT_NE(page, nullptr) << typeid(top).name();
            auto* first = static_cast<PoiVisibilityRow*>(page->List()->Rows().front());
            after = page->States().front();
            afterShown = shown(*page, *first, after);
            DemoDeviceRun::KeepFrame(*page, "options-poi-kinds-tapped");
            ran = true;
            page->OnBack();
        });
        // The question whether to keep the warned kinds, when one warns, is
        // answered yes; then back through the POI page and the menu.
        for (int i = 0; i < 4; ++i) steps.push_back(AnswerOrBack);
        RunOptions(program, std::move(steps));
    });
    const std::string written = root_->ReadFile(file);
    if (hadFile) {
        root_->WriteFile(file, kept);
    } else {
        std::filesystem::remove(root_->HostPath(file));
    }
    EXPECT_TRUE(ran);
    EXPECT_TRUE(looks.empty()) << ::testing::PrintToString(looks);
    ASSERT_GT(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(rows[i].state, 0);
        EXPECT_GE(rows[i].picture, 90) << "the state's picture is not on the row";
        EXPECT_GE(rows[i].rightGap, 0) << "the picture runs under the scroll bar";
        EXPECT_LE(rows[i].rightGap, rows[i].width / 8) << "the picture is not at the right edge";
        EXPECT_FALSE(rows[i].icon.empty()) << "the kind has no picture";
        EXPECT_TRUE(rows[i].icon != missing) << "the kind shows the missing picture";
    }
    // Each kind its own picture, the catch-all kind of a category included.
    std::set<std::vector<uint32_t>> icons;
    for (const Row& row : rows) icons.insert(row.icon);
    EXPECT_EQ(icons.size(), rows.size());
    EXPECT_EQ(after, (before + 1) % 3);
    EXPECT_LT(beforeShown, 90) << "the next state's picture was there before the tap";
    EXPECT_GE(afterShown, 90) << "the tap did not change the picture";
    // The first kind's line in the user's copy holds the new state (the
    // eighth field), whichever answer the question of warned kinds got.
    const std::string line = written.substr(0, written.find('\n'));
    std::vector<std::string> fields;
    for (size_t at = 0; at <= line.size();) {
        const size_t tab = std::min(line.find('\t', at), line.size());
        fields.push_back(line.substr(at, tab - at));
        at = tab + 1;
    }
    ASSERT_GE(fields.size(), 8u) << written.substr(0, 200);
    EXPECT_EQ(fields[7], std::to_string(after));
}

// A device whose user copy of the POI kinds was saved by an older kit, which
// numbered each kind's icon by its subcategory (numbers that name no picture
// in this kit): the kinds page still shows each kind's own picture, and the
// user's choice of which kinds show stays.
TEST_F(OptionsStartupTest, AnOlderKitsCopyOfThePoiKindsKeepsTheChoicesAndShowsTheKitsPictures) {
    const char* const file = "\\SDMMC\\Trovika\\poi_VIZ.txt";
    const bool hadFile = std::filesystem::exists(root_->HostPath(file));
    const std::string kept = hadFile ? root_->ReadFile(file) : "";
    // The shipped lines as the older kit saved them: the icon number was the
    // subcategory, and the user had hidden the first kind.
    std::string older;
    const std::string shipped = root_->ReadFile("\\SDMMC\\Trovika\\poi_VIZ.def");
    for (size_t at = 0; at < shipped.size();) {
        const size_t end = std::min(shipped.find('\n', at), shipped.size());
        std::vector<std::string> fields;
        const std::string line = shipped.substr(at, end - at);
        for (size_t f = 0; f <= line.size();) {
            const size_t tab = std::min(line.find('\t', f), line.size());
            fields.push_back(line.substr(f, tab - f));
            f = tab + 1;
        }
        at = end + 1;
        if (fields.size() < 8) continue;
        fields[2] = fields[1];
        if (older.empty()) fields[7] = "0";
        for (size_t i = 0; i < fields.size(); ++i) older += (i ? "\t" : "") + fields[i];
        older += "\n";
    }
    ASSERT_FALSE(older.empty());
    root_->WriteFile(file, older);
    std::vector<uint32_t> missing;
    std::vector<std::vector<uint32_t>> icons;
    int32_t firstState = -1;
    Run([&](ProgramServices& program, MainViewDlg&) {
        missing = MissingKindPicture(program);
        std::deque<Step> steps = OpenPoiKinds([&](POIViewDlg& page) {
            ASSERT_FALSE(page.States().empty());
            firstState = page.States().front();
            for (size_t i : WholeKindRows(page)) {
                auto* row = static_cast<PoiVisibilityRow*>(page.List()->Rows()[i]);
                icons.push_back(PixelsOf(row->Icon()->GetImage().Get()));
            }
            page.OnBack();
        });
        // Any question answered yes, then back through the POI page and the
        // menu.
        for (int i = 0; i < 4; ++i) steps.push_back(AnswerOrBack);
        RunOptions(program, std::move(steps));
    });
    if (hadFile) {
        root_->WriteFile(file, kept);
    } else {
        std::filesystem::remove(root_->HostPath(file));
    }
    ASSERT_FALSE(missing.empty());
    EXPECT_EQ(firstState, 0) << "the user's hidden kind shows again";
    ASSERT_GT(icons.size(), 3u);
    for (size_t i = 0; i < icons.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(icons[i].empty()) << "the kind has no picture";
        EXPECT_TRUE(icons[i] != missing) << "the kind shows the missing picture";
    }
}

}  // namespace
