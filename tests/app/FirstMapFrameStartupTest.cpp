// What the program holds once its own start-up has put the map screen up at
// 640 x 480: the splash under it keeps no picture, nor does the map screen
// keep the skin's background under its map, nor the map its depth memory
// while the start message stands over the splash or a frame is drawn under
// the start menu, no swap animation keeps
// its screen-sized picture, the frames are written into the window's own
// image of the screen, and screen-sized pixel buffers hold their own
// size in memory rather than a whole large page each; a start after the
// first writes nothing to the registry's store on its way to the map, the
// font files scanned for their names are not mapped into memory, and the
// flat map holds no 3D rasteriser nor the vertex records of one until the
// perspective view draws, nor room for hits of kinds of objects it never met.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DemoDeviceRun.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/ProgramServices.h"
#include "graphics/FontEngine.h"
#include "graphics/VertexCache.h"
#include "mapdata/MapManager.h"
#include "mapdata/PoiInfo.h"
#include "mapdata/PoiSearch.h"
#include "mapdata/PriorityObjectCollector.h"
#include "maprender/MapRenderer.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/MapView.h"
#include "mapscreen/StartUpDlg.h"
#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "support/ScopedEnv.h"
#include "ui/SplashDlg.h"

namespace {

// The "AnonHugePages" figure (KiB) of the mapping holding `address`, from
// /proc/self/smaps; -1 when no mapping holds it.
long LargePageKiBAt(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx ", &from, &to) == 2 &&
            line.find(':') > line.find(' ')) {
            inside = at >= from && at < to;
            continue;
        }
        long kib = 0;
        if (inside && std::sscanf(line.c_str(), "AnonHugePages: %ld kB", &kib) == 1) return kib;
    }
    return -1;
}

// How many of this process's open files are named `name`.
int OpenFilesNamed(const std::string& name) {
    int count = 0;
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        const std::filesystem::path target = std::filesystem::read_symlink(fd.path(), unreadable);
        if (!unreadable && target.filename() == name) ++count;
    }
    return count;
}

class FirstMapFrameStartupTest : public DemoDeviceRun {};

// The map set's POI indexes are opened by the first POI search, not on the
// way to the map: the map shows with none of them open, and a search for
// public services (the casinos' kind) around the Casino square then finds
// them as before.
TEST_F(FirstMapFrameStartupTest, ThePoiIndexesOpenAtTheFirstSearchNotBeforeTheMap) {
    auto* program = new ScriptedProgram;
    int openAtMap = -1, openAfter = -1, found = -1;
    std::vector<std::string> names;
    program->onMapScreen = [&](MainViewDlg&) {
        openAtMap = OpenFilesNamed("i.idf");
        auto& services = static_cast<ProgramServices&>(Application::Current()->Services());
        ASSERT_NE(services.GetMapManager(), nullptr);
        MapManager& maps = *services.GetMapManager();
        PoiSearch search(maps.GetLabelDatabase(), maps.GetMapLayerSet(), nullptr);
        found = search.SearchNear(7.4275, 43.7394, 9, 0, "Casino", 10);
        for (const auto& poi : search.Results()) poi->GetShortName(names.emplace_back());
        openAfter = OpenFilesNamed("i.idf");
    };
    Run(program);
    EXPECT_EQ(openAtMap, 0);
    EXPECT_GE(found, 1);
    EXPECT_GE(openAfter, 1);
    EXPECT_NE(std::find(names.begin(), names.end(), "Casino de Monte Carlo"), names.end())
        << ::testing::PrintToString(names);
}

TEST_F(FirstMapFrameStartupTest, TheMapScreenKeepsNoSplashOrAnimationPictureNorLargePages) {
    ScopedEnv screen{"TROVIKA_SCREEN", "640x480"};
    auto* program = new ScriptedProgram;
    bool looked = false, lookedUnder = false;
    program->onStartMenu = [&](StartUpDlg& menu) {
        // The map under the menu, painted for its opening animation, keeps
        // the depth memory that paint took back only for the frame on top
        // that follows; a frame drawn under the menu again lets it go.
        auto* main = dynamic_cast<MainViewDlg*>(menu.Opener());
        ASSERT_NE(main, nullptr);
        ASSERT_NE(main->GetMapView(), nullptr);
        EXPECT_TRUE(main->GetMapView()->HoldsDepthMemory());
        Bitmap under(main->Width(), main->Height());
        main->PaintTo(under, {0, 0, main->Width(), main->Height()});
        EXPECT_FALSE(main->GetMapView()->HoldsDepthMemory());
        lookedUnder = true;
    };
    program->onMapScreen = [&](MainViewDlg& main) {
        // The start menu's close animation ends as the loop would end it.
        main.RunSwapAnimation();
        MainWindow* window = MainWindow::Main();
        auto* splash = dynamic_cast<SplashDlg*>(window->BottomDialog());
        ASSERT_NE(splash, nullptr);
        EXPECT_FALSE(splash->HoldsPicture());
        EXPECT_FALSE(window->HoldsAnimationBuffer());
        // The map covers the screen: the skin's background under it would
        // never show, and is not kept, not even by a whole new frame.
        window->RedrawNow();
        EXPECT_TRUE(main.BackgroundImage().IsEmpty());
        ASSERT_NE(window->BackBuffer(), nullptr);
        EXPECT_EQ(window->BackBuffer()->width, 640);
        EXPECT_EQ(LargePageKiBAt(window->BackBuffer()->Pixels()), 0);
        // The frames go into the window's own image of the screen: no
        // screen-sized copy of them is kept beside it.
        EXPECT_FALSE(window->HoldsDeviceBuffer());
        EXPECT_EQ(window->DeviceBuffer(), window->PlatformWindow()->Image());
        // Of the device's font files, the scan only read the names: the
        // files mapped are those of the faces the screens drew with.
        const FontEngine& fonts = FontEngine::Instance();
        EXPECT_GE(fonts.FamilyNames().size(), 2u);
        EXPECT_GE(fonts.FacesOpened(), 1);
        EXPECT_EQ(fonts.FontFilesMapped(), fonts.FacesOpened());
        looked = true;
    };
    Run(program);
    EXPECT_TRUE(lookedUnder);
    EXPECT_TRUE(looked);
}

// The system clock, showing each sleep of the thread that made it (the main
// loop's) to OnMainLoopSleep first.
class WatchesMainLoopSleeps : public platform::Clock {
public:
    uint32_t TickMs() override { return platform::SystemClock().TickMs(); }
    int64_t UtcMs() override { return platform::SystemClock().UtcMs(); }
    void Sleep(uint32_t ms) override {
        if (std::this_thread::get_id() == mainThread_) OnMainLoopSleep(ms);
        platform::SystemClock().Sleep(ms);
    }

protected:
    virtual void OnMainLoopSleep(uint32_t ms) = 0;

private:
    std::thread::id mainThread_ = std::this_thread::get_id();
};

// Counts what the main loop sleeps while the dialog on top is the start menu
// and already closed: time the map waits behind it.
class SleepsBehindAClosedMenu : public WatchesMainLoopSleeps {
public:
    uint32_t slept = 0;

protected:
    void OnMainLoopSleep(uint32_t ms) override {
        auto* menu = dynamic_cast<StartUpDlg*>(MainWindow::Main()->TopDialog());
        if (menu != nullptr && !menu->IsRunning()) slept += ms;
    }
};

TEST_F(FirstMapFrameStartupTest, TheMapFollowsTheClosedStartMenuWithoutASleep) {
    SleepsBehindAClosedMenu clock;
    platform::SetClock(&clock);
    auto* program = new ScriptedProgram;
    bool closed = false;
    program->onMapScreen = [&](MainViewDlg&) { closed = true; };
    Run(program);
    platform::SetClock(nullptr);
    EXPECT_TRUE(closed);
    EXPECT_EQ(clock.slept, 0u);
}

// Notes the frames the window presented while the start menu on top played
// its opening animation: the count when the loop first slept in it, the
// count when it last did, and how long it played.
class FramesOfTheMenuOpening : public WatchesMainLoopSleeps {
public:
    int passes = 0;
    uint64_t firstFrames = 0, lastFrames = 0;
    uint32_t firstTick = 0, lastTick = 0;

protected:
    void OnMainLoopSleep(uint32_t) override {
        auto* menu = dynamic_cast<StartUpDlg*>(MainWindow::Main()->TopDialog());
        if (menu == nullptr || menu->SwapAnimationKind() == 0) return;
        const uint64_t frames = MainWindow::Main()->PlatformWindow()->FramesPresented();
        const uint32_t now = TickMs();
        if (passes++ == 0) {
            firstFrames = frames;
            firstTick = now;
        }
        lastFrames = frames;
        lastTick = now;
    }
};

TEST_F(FirstMapFrameStartupTest, TheStartMenuOpensInAtMostAPictureADisplayFrame) {
    FramesOfTheMenuOpening clock;
    platform::SetClock(&clock);
    auto* program = new ScriptedProgram;
    bool opened = false;
    program->onStartMenu = [&](StartUpDlg&) { opened = true; };
    Run(program);
    platform::SetClock(nullptr);
    ASSERT_TRUE(opened);
    ASSERT_GE(clock.passes, 3) << "the menu opened without its animation";
    // Headless the display counts as 60 frames a second: one step of the
    // animation a frame, each presenting its composed picture once.
    // Stepping every 2 ms and presenting each step twice, the 300 ms opening
    // sent some 300 whole-screen pictures to the screen.
    const uint64_t frameTimes = (clock.lastTick - clock.firstTick) / 16 + 2;
    EXPECT_LE(clock.lastFrames - clock.firstFrames, frameTimes)
        << clock.passes << " passes in " << clock.lastTick - clock.firstTick << " ms";
}

// Looks at the screen while the start menu grows over the map: what the
// screen showed as the opening began, the map, and what it shows at each
// pass of the main loop meanwhile.
class WatchesTheMenuOpening : public WatchesMainLoopSleeps {
public:
    int passes = 0;
    bool heldAnimationBuffer = false;
    bool newPictureElsewhere = false;
    // Where a pass showed other pixels in the top left corner, which the
    // menu, grown from the middle, covers only as it ends.
    int cornerChanged = -1;
    std::vector<uint8_t> atStart;
    // The screen part way through, for a person to look at.
    std::vector<uint8_t> partWay;

protected:
    void OnMainLoopSleep(uint32_t) override {
        MainWindow* window = MainWindow::Main();
        auto* menu = dynamic_cast<StartUpDlg*>(window->TopDialog());
        if (menu == nullptr || menu->SwapAnimationKind() != 6) return;
        heldAnimationBuffer = heldAnimationBuffer || window->HoldsAnimationBuffer();
        const std::vector<uint8_t> frame = window->PlatformWindow()->Frame();
        if (passes++ == 0) {
            atStart = frame;
            return;
        }
        newPictureElsewhere = newPictureElsewhere || !window->NewPictureInBackBuffer();
        if (passes == 5) partWay = frame;
        if (cornerChanged >= 0) return;
        // Rows 0 to 19, columns 0 to 19: about 1/24 of the screen's width.
        for (int y = 0; y < 20 && cornerChanged < 0; ++y) {
            const size_t row = size_t(y) * size_t(window->Width()) * 4;
            if (!std::equal(frame.begin() + row, frame.begin() + row + 80, atStart.begin() + row))
                cornerChanged = passes - 1;
        }
    }
};

// The start menu grows out of the middle of the map: until it has grown
// over the whole screen the map still shows around it as it did before,
// though only the menu's picture is kept for the opening beside the screen.
TEST_F(FirstMapFrameStartupTest, TheStartMenuGrowsOverTheMapWhichShowsAroundIt) {
    ScopedEnv screen{"TROVIKA_SCREEN", "640x480"};
    WatchesTheMenuOpening clock;
    platform::SetClock(&clock);
    auto* program = new ScriptedProgram;
    std::vector<uint8_t> menuAtRest;
    program->onStartMenu = [&](StartUpDlg&) {
        menuAtRest = MainWindow::Main()->PlatformWindow()->Frame();
    };
    Run(program);
    platform::SetClock(nullptr);
    ASSERT_GE(clock.passes, 3) << "the menu opened without its animation";
    ASSERT_FALSE(menuAtRest.empty());
    ASSERT_EQ(menuAtRest.size(), clock.atStart.size());
    // The menu's corner is not the map's: the map, at the start, is what
    // would show there.
    EXPECT_FALSE(std::equal(menuAtRest.begin(), menuAtRest.begin() + 80, clock.atStart.begin()));
    // The map's corner showed at every pass but the last few, when the menu
    // is nearly whole.
    EXPECT_TRUE(clock.cornerChanged < 0 || clock.cornerChanged >= clock.passes - 3)
        << "the corner changed at pass " << clock.cornerChanged << " of " << clock.passes;
    // Meanwhile no screen-sized animation picture beside the back buffer.
    EXPECT_FALSE(clock.heldAnimationBuffer);
    EXPECT_FALSE(clock.newPictureElsewhere);
    if (clock.partWay.size() == 640u * 480u * 4u) {
        Bitmap shot(640, 480);
        ASSERT_NE(shot.Pixels(), nullptr);
        for (size_t i = 0; i < 640u * 480u; ++i) {
            const uint8_t* p = &clock.partWay[i * 4];  // blue first on the screen
            shot.Pixels()[i] = uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16 |
                               0xFF000000u;
        }
        KeepPicture(shot, "start-menu-opening");
    }
}

// The program's services, counting the pictures the window sends while the
// map screen is made behind the splash (into the test's own count: the
// services go with the application).
class CountsFramesWhileTheMapScreenIsMade : public ScriptedProgram {
public:
    explicit CountsFramesWhileTheMapScreenIsMade(uint64_t& frames) : frames_(frames) {}
    void PrepareMainView() override {
        const bool first = MainView() == nullptr;
        const uint64_t before = MainWindow::Main()->PlatformWindow()->FramesPresented();
        ProgramServices::PrepareMainView();
        if (first && MainView() != nullptr) {
            frames_ = MainWindow::Main()->PlatformWindow()->FramesPresented() - before;
        }
    }

private:
    uint64_t& frames_;
};

// Nothing of the map screen shows until the start menu over it: setting up
// its controls must not compose the splash and send it to the screen again,
// unchanged (it did once for the follower's first placing of the map).
TEST_F(FirstMapFrameStartupTest, TheMapScreenMadeBehindTheSplashSendsNoPicture) {
    ScopedEnv screen{"TROVIKA_SCREEN", "640x480"};
    uint64_t framesWhileMade = ~uint64_t{0};
    auto* program = new CountsFramesWhileTheMapScreenIsMade(framesWhileMade);
    bool shown = false;
    program->onMapScreen = [&](MainViewDlg& main) {
        // The map screen shows once it is up, as before.
        EXPECT_TRUE(main.RedrawEnabled());
        shown = true;
    };
    Run(program);
    EXPECT_TRUE(shown);
    EXPECT_EQ(framesWhileMade, 0u);
}

// The program's services, looking at the map screen when the start message
// is asked for: the splash has played to its end then, as the program's own
// box waits for it.
class LooksAtTheStartMessage : public ScriptedProgram {
public:
    int ShowMessage(int text, int button1, int button2, int caption, int option,
                    bool icon) override {
        if (text == kStartMessage) {
            FinishSplash();
            if (onStartMessage) onStartMessage();
        }
        return ScriptedProgram::ShowMessage(text, button1, button2, caption, option, icon);
    }
    static constexpr int kStartMessage = 1;
    std::function<void()> onStartMessage;
};

TEST_F(FirstMapFrameStartupTest, TheMapIsDrawnWhileTheSplashPlaysAndShowsAfterTheMenuUndrawnAgain) {
    ScopedEnv screen{"TROVIKA_SCREEN", "640x480"};
    auto* program = new LooksAtTheStartMessage;
    MapView* map = nullptr;
    program->onStartMessage = [&] {
        // The splash is still what shows, its animation over.
        auto* splash = dynamic_cast<SplashDlg*>(MainWindow::Main()->TopDialog());
        ASSERT_NE(splash, nullptr);
        EXPECT_FALSE(splash->IsPlayingAlong());
        EXPECT_FALSE(splash->IsAnimating());
        // Behind it the map screen is made and its picture drawn whole.
        ASSERT_NE(program->MainView(), nullptr);
        map = program->MainView()->GetMapView();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->Renderer().FreshDraws(), 1);
        EXPECT_FALSE(map->Renderer().IsDirty());
        EXPECT_FALSE(map->IsRepaintPending());
        // It keeps no depth memory while the message stands over the
        // splash: the paint that shows the picture takes one back.
        EXPECT_FALSE(map->HoldsDepthMemory());
    };
    program->onStartMenu = [&](StartUpDlg& menu) {
        // The menu opened over that picture.
        auto* main = dynamic_cast<MainViewDlg*>(menu.Opener());
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main, program->MainView());
        ASSERT_EQ(main->GetMapView(), map);
        EXPECT_EQ(map->Renderer().FreshDraws(), 1);
        // Painted under the menu with a depth buffer taken back once, not
        // drawn again, and keeping it for the first frame on top.
        EXPECT_EQ(map->DepthAcquisitions(), 1);
        EXPECT_TRUE(map->HoldsDepthMemory());
    };
    bool looked = false;
    program->onMapScreen = [&](MainViewDlg& main) {
        // The menu's close animation and the first frame of the map screen
        // show the same picture: nothing on the way (the screen bound to its
        // layout again, the tilt, the size) asked for it to be drawn again.
        main.RunSwapAnimation();
        MainWindow::Main()->RedrawNow();
        ASSERT_EQ(main.GetMapView(), map);
        EXPECT_EQ(map->Renderer().FreshDraws(), 1);
        // Nor was a depth buffer brought in again on the way.
        EXPECT_EQ(map->DepthAcquisitions(), 1);
        EXPECT_TRUE(map->HoldsDepthMemory());
        KeepFrame(main, "map-drawn-during-the-splash");
        looked = true;
    };
    Run(program);
    EXPECT_NE(map, nullptr);
    EXPECT_TRUE(looked);
}

TEST_F(FirstMapFrameStartupTest, TheFlatMapHoldsNoThreeDRasterizerUntilThePerspectiveViewDraws) {
    ScopedEnv screen{"TROVIKA_SCREEN", "640x480"};
    auto* program = new ScriptedProgram;
    bool looked = false;
    program->onMapScreen = [&](MainViewDlg& main) {
        main.RunSwapAnimation();
        MainWindow* window = MainWindow::Main();
        MapView* view = main.GetMapView();
        ASSERT_NE(view, nullptr);
        window->RedrawNow();
        ASSERT_FALSE(view->Is3D());
        EXPECT_FALSE(view->Holds3DRasterizer());
        // The car's rasteriser keeps the shared vertex cache; its records
        // take memory only as far as models have been drawn.
        if (const VertexCache* cache = VertexCache::Shared()) {
            EXPECT_LT(VmResidentBytes(cache->RecordStorage(), VertexCache::kRecordBytes),
                      VertexCache::kRecordBytes / 4);
        }
        // The frame's hits take room for the kinds of objects the map
        // met, not for every kind there is.
        const size_t everyKind = PriorityObjectCollector::kBuckets *
                                 PriorityObjectCollector::kReservedPerBucket * sizeof(ObjectHit);
        EXPECT_GT(view->Renderer().HitRoomBytes(), 0u);
        EXPECT_LT(view->Renderer().HitRoomBytes(), everyKind * 3 / 4);
        const Bitmap& shown = *window->BackBuffer();
        const std::vector<uint32_t> flat(shown.Pixels(), shown.Pixels() + 640 * 480);

        // The perspective view makes the rasteriser at its first frame and
        // draws with it: the sky over the horizon, the streets below.
        view->Set3D(true);
        window->RedrawNow();
        EXPECT_TRUE(view->Holds3DRasterizer());
        KeepFrame(main, "map-perspective-first-frame");
        const uint32_t* tilted = window->BackBuffer()->Pixels();
        int changedAtTop = 0, changedBelow = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (tilted[y * 640 + x] == flat[y * 640 + x]) continue;
                ++(y < 120 ? changedAtTop : changedBelow);
            }
        }
        EXPECT_GT(changedAtTop, 640 * 120 / 2);
        EXPECT_GT(changedBelow, 640 * 360 / 4);
        std::set<uint32_t> colours(tilted + 640 * 240, tilted + 640 * 480);
        EXPECT_GT(colours.size(), 20u);
        view->Set3D(false);
        looked = true;
    };
    Run(program);
    EXPECT_TRUE(looked);
}

TEST_F(FirstMapFrameStartupTest, AStartAfterTheFirstRewritesNoRegistryStoreOnItsWayToTheMap) {
    const std::filesystem::path store = root_->HostPath("\\registry.ini");
    std::filesystem::remove(store);
    platform::RestartRegistry();
    Run(new ScriptedProgram);
    ASSERT_TRUE(std::filesystem::exists(store));
    // As the next start of the program reads it.
    platform::RestartRegistry();
    const auto written = std::filesystem::last_write_time(store);
    auto* program = new ScriptedProgram;
    bool looked = false;
    program->onMapScreen = [&](MainViewDlg&) {
        EXPECT_EQ(std::filesystem::last_write_time(store), written);
        looked = true;
    };
    Run(program);
    EXPECT_TRUE(looked);
    platform::RestartRegistry();
}

}  // namespace
