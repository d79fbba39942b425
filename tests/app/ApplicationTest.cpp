#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "RecordingServices.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "base/LowMemoryRegistry.h"
#include "base/TimerQueue.h"
#include "platform/clock.h"

namespace {

using Log = std::vector<std::string>;

class ApplicationTest : public ::testing::Test {
protected:
    platform::ManualClock clock{5000};
    platform::ScopedClock scoped{clock};
    Log log;
    RecordingServices* s = nullptr;

    void TearDown() override {
        if (Application::Current()) Application::Shutdown();
    }

    // Creates the application over recording services.
    Application* Make(const char* commandLine = "",
                      const std::function<void(RecordingServices&)>& setup = nullptr) {
        auto services = std::make_unique<RecordingServices>(log);
        s = services.get();
        if (setup) setup(*s);
        Application::Create(nullptr, 0, commandLine, std::move(services));
        return Application::Current();
    }

    // The log without the main loop's tick queries.
    Log Steps() const {
        Log out;
        for (const auto& l : log) {
            if (l != "TakeDayNightChanged") out.push_back(l);
        }
        return out;
    }

    static Log From(const Log& l, const std::string& first) {
        auto it = std::find(l.begin(), l.end(), first);
        return Log(it, l.end());
    }
};

TEST_F(ApplicationTest, StartsEveryServiceInOrderAndShutsDownInOrder) {
    Application* app = Make("", [](RecordingServices& r) {
        r.settings = {{"POIOnlineAccess", "1"},
                      {"POITimestamp", "77"},
                      {"GpsUsed", "1"},
                      {"OnStartMsg", "1"}};
    });
    bool updaterTimerRan = false;
    s->a.mainView = [&] {
        updaterTimerRan = app->timers->IsActive(s->DataUpdaterTimer());
        return 3;
    };
    EXPECT_EQ(app->Run(), 3);
    EXPECT_TRUE(updaterTimerRan);
    EXPECT_EQ(app->mainDialogRunning, 0);
    const Log startup = {
        "TuneMemoryDivision",
        "WriteProgramPath \\SDMMC\\Trovika\\trovika4",
        "ComputeMemoryProfile",
        "Create DisplayControl",
        "Create SkinManager",
        "Create FontCache",
        "Create FontEngine",
        "ScanFonts \\SDMMC\\Trovika\\",
        "LoadLayouts 640x480 forced",  // the new window's size
        "LoadSkinPacks 640x480",
        "CreateSplash",
        "PlaySplashAnimation",
        "Create SettingsStore \\SDMMC\\Trovika\\trovika.opt over \\SDMMC\\Trovika\\default.opt",
        "InitKeyBindings",
        "CheckSkinResources",
        "SelectSkin ",
        "Set UISkin=Day",
        "SetLanguage ",
        "SetLanguage en_GB",
        "Set RotateButtonsVisible=1",
        "Set ZoomButtonsVisible=1",
        "Set ZoomToolActive=1",
        "Create DeviceProfiles",
        "Create VoiceGuide",
        "FindVoices en_GB",
        "SelectVoice ",
        "PlayEventPrompt 5",
        "LoadLayouts 640x480",
        "SetFontResolution 96x96",
        "SetFontPixelSizeMode 1",
        "SetSplashText 172",
        "Create GpsReceiver",
        "FindGpsPort",
        "InitDisplay",
        "Create MapManager",
        "Create PoiWarner",
        "Create UserPoiManager",
        "AddSettingsObserver PoiWarner",
        "SetSplashText 1035",
        "Create TripComputer",
        "Create PromoSplash",
        "Create RemoteServer",
        "SelectMapSetByName eu",
        "DataUpdaterInit 77",
        "DataUpdaterStartCheck",
        "PrepareAddinsDir",
        "SetLargeScreen 1",
        "LoadMapSet",
        "Create GpsLogger \\SDCard\\Trovika\\LOGS",
        "ConfigureGpsLogger 1,6",
        "SetNmeaLogger 1",
        "OpenUserPoiDatabase",
        "ApplyPoiShowType",
        "Set MapLastUsed=eu",
        "Create StorageVolumes \\SDCard\\Trovika\\eu",
        "Create LocationHistory",
        "LoadLocationHistory",
        "Create NavigationController",
        "AddNavigatorListener GpsReceiver",
        "AddNavigatorListener PoiWarner",
        "FindVoices en_GB",
        "SelectVoice ",
        "Create PoiCategories \\SDMMC\\Trovika\\poi_VIZ.txt \\SDMMC\\Trovika\\poi "
        "\\SDMMC\\Trovika\\textures \\SDMMC\\Trovika\\rn",
        "PathExists \\SDMMC\\Trovika\\poi_VIZ.def",
        "LoadCsvLayers",
        "SetSplashText 1035",
        "RebuildPoiProviders",
        "Create RoadLookAhead",
        "AddPositionListener RoadLookAhead",
        "AddNavigatorListener RoadLookAhead",
        "AddSettingsObserver RoadLookAhead",
        "Create TrafficInfoManager",
        "AddSettingsObserver TrafficInfoManager",
        "RefreshTraffic",
        "SetTrafficInfo",
        "AttachTrafficToWarner",
        "BroadcastPoiVisibility",
        "Create Favourites",
        "OpenGps",
        "ShowMessage 1 24 -1 17 13",
        "StartRemoteServer",
        "RunMainView",
        "PlayEventPrompt 6",
        "SetSplashText 1146",
    };
    EXPECT_EQ(Steps(), startup);

    log.clear();
    Application::Shutdown();
    EXPECT_EQ(Application::Current(), nullptr);
    EXPECT_EQ(MainWindow::Main(), nullptr);
    const Log shutdown = {
        "DataUpdaterShutdown",
        "Splash deleted",
        "FreeLayouts",
        "SetGpsNotifyEnabled 0",
        "SavePlacePools",
        "SaveLocationHistory",
        "Delete TripComputer",
        "Delete RemoteServer",
        "Delete PromoSplash",
        "Delete PoiCategories",
        "Delete NavigationController",
        "Delete DisplayControl",
        "StopGpsLog",
        "SetNmeaLogger 0",
        "Delete GpsLogger",
        "Delete GpsReceiver",
        "Delete SkinManager",
        "Delete StorageVolumes",
        "Delete FontEngine",
        "Delete FontCache",
        "Delete MapManager",
        "Delete VoiceGuide",
        "Delete PoiWarner",
        "Delete UserPoiManager",
        "Delete RoadLookAhead",
        "Delete TrafficInfoManager",
        "Delete SettingsStore",
        "Delete LocationHistory",
        "Delete Favourites",
        "Delete DeviceProfiles",
        "ShutdownLogging",
    };
    EXPECT_EQ(log, shutdown);
}

TEST_F(ApplicationTest, EachStartupErrorEndsTheRunAndShutdownDeletesOnlyWhatWasMade) {
    struct Case {
        const char* name;
        std::function<void(RecordingServices&)> setup;
        std::string report;  // the last thing the run did
    };
    const std::string error = "ShowStartupError Trovika startup error: ";
    const Case cases[] = {
        {"narrow", [](auto& r) { r.a.width = 199; }, error + "Invalid device width or height"},
        {"low", [](auto& r) { r.a.height = 120; }, error + "Invalid device width or height"},
        {"fonts", [](auto& r) { r.a.fonts = false; },
         error + "Missing font application components."},
        {"skin files", [](auto& r) { r.a.skinResources = false; },
         error + "Missing core application components."},
        {"skin", [](auto& r) { r.a.skin = false; }, error + "No UI skin dll present."},
        {"no map set", [](auto& r) { r.a.mapSets.clear(); }, "ShowMessage 2 24 -1 3 24 icon"},
        {"chooser cancelled",
         [](auto& r) {
             r.a.mapSets = {"eu", "pl"};
             r.a.chooserCode = 1;
         },
         "RunMapChooser"},
        {"old maps", [](auto& r) { r.a.mapVersion = 2; }, "ShowMessage 1595 -1 1596 -1 13"},
        {"new maps", [](auto& r) { r.a.mapVersion = 4; }, "ShowMessage 1595 -1 1596 -1 13"},
        {"unreadable maps", [](auto& r) { r.a.loadMapSet = false; },
         "ShowMessage 389 24 -1 390 13 icon"},
        {"no categories", [](auto& r) { r.a.categories = 0; },
         "ShowMessage 1311 24 -1 1312 13 icon"},
        {"no poi_VIZ.def", [](auto& r) { r.a.pathExists = false; },
         "ShowMessage 1311 24 -1 1312 13 icon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Application* app = Make("", c.setup);
        EXPECT_EQ(app->Run(), -1);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(Steps().back(), c.report);
        EXPECT_EQ(std::count(log.begin(), log.end(), "RunMainView"), 0);
        Application::Shutdown();
        std::multiset<std::string> made, deleted;
        for (const auto& l : log) {
            if (l.rfind("Create ", 0) == 0) made.insert(l.substr(7, l.find(' ', 7) - 7));
            if (l.rfind("Delete ", 0) == 0) deleted.insert(l.substr(7));
        }
        EXPECT_EQ(made, deleted);
        // The settings file is still saved when the store was made.
        const bool hasStore = made.count("SettingsStore") != 0;
        EXPECT_EQ(std::count(log.begin(), log.end(), "Delete SettingsStore"), hasStore ? 1 : 0);
    }
}

TEST_F(ApplicationTest, SilentModeIsACaseSensitiveSubstring) {
    struct Case {
        const char* line;
        bool silent;
    };
    const Case cases[] = {{"silentmode", true},
                          {"-x nosilentmodes", true},
                          {"SILENTMODE", false},
                          {"silent mode", false},
                          {"", false}};
    for (const Case& c : cases) {
        Application* app = Make(c.line);
        EXPECT_EQ(app->IsSilent(), c.silent) << c.line;
        Application::Shutdown();
    }
}

TEST_F(ApplicationTest, SilentModeHidesTheWindowAndAsksNothing) {
    Application* app = Make("x silentmode", [](RecordingServices& r) {
        r.a.mapSets = {"pl", "eu"};
        r.settings = {{"OnStartMsg", "1"}};
    });
    bool visible = true, doubleBuffered = true;
    s->a.mainView = [&] {
        visible = app->mainWindow->PlatformWindow()->Visible();
        doubleBuffered = app->mainWindow->IsDoubleBuffered();
        return 0;
    };
    EXPECT_EQ(app->Run(), 0);
    EXPECT_FALSE(visible);
    EXPECT_FALSE(doubleBuffered);
    const Log steps = Steps();
    auto has = [&](const std::string& l) { return std::count(steps.begin(), steps.end(), l) != 0; };
    EXPECT_FALSE(has("PlaySplashAnimation"));
    EXPECT_FALSE(has("RunMapChooser"));
    EXPECT_TRUE(has("SelectMapSetByName pl"));
    EXPECT_FALSE(has("ShowMessage 1 24 -1 17 13"));
    EXPECT_EQ(app->ShowMessage(5, 24, -1, 6, 13, true), -1);
    Application::Shutdown();

    // Message dialogs answer -1 without appearing; start-up errors still show.
    log.clear();
    app = Make("silentmode", [](RecordingServices& r) { r.a.mapSets.clear(); });
    EXPECT_EQ(app->Run(), -1);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind("ShowMessage", 0) == 0; }),
              0);
    Application::Shutdown();
    log.clear();
    app = Make("silentmode", [](RecordingServices& r) { r.a.fonts = false; });
    EXPECT_EQ(app->Run(), -1);
    EXPECT_EQ(log.back(),
              "ShowStartupError Trovika startup error: Missing font application components.");
}

TEST_F(ApplicationTest, SeveralMapSetsAskTheUserAndTheChoiceIsKept) {
    Application* app = Make("", [](RecordingServices& r) { r.a.mapSets = {"eu", "pl"}; });
    EXPECT_EQ(app->Run(), 0);
    const Log steps = Steps();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "RunMapChooser"), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "SelectMapSetByName eu"), 0);
}

TEST_F(ApplicationTest, SecondInstanceCreatesAndDeletesOnlyItsApplication) {
    Application* app = Make();
    ASSERT_NE(app->timers, nullptr);
    Application::Shutdown();
    EXPECT_EQ(log, (Log{"FreeLayouts", "SavePlacePools", "ShutdownLogging"}));
}

TEST_F(ApplicationTest, TickSwitchesSkinsOnlyInAutomaticMode) {
    struct Case {
        const char* mode;
        int newState;
        Log expected;
    };
    const Case cases[] = {
        {"0", 1, {"TakeDayNightChanged"}},
        {"1", 1, {"TakeDayNightChanged"}},
        {"2",
         1,
         {"TakeDayNightChanged", "SetDayNightMode 2", "SelectSkin Night", "ClearGlyphCache",
          "LoadLayouts 640x480 forced", "LoadSkinPacks 640x480", "NotifySectionChanged 5"}},
        // Same state and skin: nothing to lay out or announce.
        {"2", 0, {"TakeDayNightChanged", "SetDayNightMode 2", "SelectSkin Day"}},
    };
    Application* app = Make("", [](RecordingServices& r) {
        r.settings = {{"UISkin", "Day"}, {"UISkinNight", "Night"}};
    });
    Log seen[4];
    s->a.mainView = [&] {
        for (int i = 0; i < 4; ++i) {
            s->settings["MapDisplayMode"] = cases[i].mode;
            s->a.dayNight = 0;
            s->nextDayNight = cases[i].newState;
            s->skinName = "Day";
            s->a.dayNightChanged = true;
            log.clear();
            app->Tick();
            seen[i] = log;
        }
        return 0;
    };
    ASSERT_EQ(app->Run(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(seen[i], cases[i].expected) << "case " << i;
}

TEST_F(ApplicationTest, TickWaitsForTheEndOfStartup) {
    Application* app = Make();
    s->a.dayNightChanged = true;
    app->Tick();
    EXPECT_TRUE(log.empty());
}

TEST_F(ApplicationTest, StorageCardOfTheMapsLeavingAndComingBack) {
    Application* app = Make("", [](RecordingServices& r) { r.a.navigationState = 7; });
    Log seen;
    s->a.mainView = [&] {
        log.clear();
        // A repeated removal while the wait dialog is open, then the card is back.
        app->mainWindow->PostMsg(kMsgStorageChange, 0, 1);
        app->mainWindow->PostMsg(kMsgStorageChange, 0, 0);
        app->OnStorageChange(true);
        seen = Steps();
        // An insertion with nothing suspended (any change in the card's root
        // folder reports one) leaves the services as they are.
        log.clear();
        app->OnStorageChange(false);
        seen.push_back("--");
        for (auto& l : Steps()) seen.push_back(l);
        return 0;
    };
    ASSERT_EQ(app->Run(), 0);
    const Log suspend = {"MarkGraphDirty", "SuspendUserPois", "SuspendMaps", "SuspendRoadLookAhead",
                         "SuspendTraffic"};
    const Log resume = {"ResumeMaps", "ResumeUserPois", "ReloadGraph", "ResumeRoadLookAhead",
                        "RefreshTraffic"};
    Log expected = suspend;
    expected.push_back("CreateStorageWaitDialog");
    expected.insert(expected.end(), suspend.begin(), suspend.end());  // no second dialog
    expected.insert(expected.end(), resume.begin(), resume.end());
    expected.push_back("StorageWaitDialog deleted");
    expected.push_back("--");
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(app->storageWaitDialog, nullptr);
}

TEST_F(ApplicationTest, LosingTheProgramsOwnCardSavesSettingsAndFails) {
    Application* app = Make("", [](RecordingServices& r) {
        r.a.mapSetFolder = "\\SDMMC\\Maps\\eu";  // same card as the program
    });
    s->a.mainView = [&] {
        log.clear();
        app->OnStorageChange(true);
        return 0;
    };
    ASSERT_EQ(app->Run(), 0);
    EXPECT_EQ(From(Steps(), "SaveSettings"), (Log{"SaveSettings", "TerminateProcess 1",
                                                  "PlayEventPrompt 6", "SetSplashText 1146"}));
    EXPECT_NE(kExitProgramStorageLost, 0);
}

TEST_F(ApplicationTest, NmeaLoggingStartsALogAtOnce) {
    Application* app = Make("", [](RecordingServices& r) { r.settings = {{"LogNmea", "1"}}; });
    ASSERT_EQ(app->Run(), 0);
    Log from = From(log, "Create GpsLogger \\SDCard\\Trovika\\LOGS");
    ASSERT_GE(from.size(), 4u);
    from.resize(4);
    EXPECT_EQ(from, (Log{"Create GpsLogger \\SDCard\\Trovika\\LOGS", "ConfigureGpsLogger 2,1",
                         "SetNmeaLogger 1", "StartGpsLog ''"}));
}

TEST_F(ApplicationTest, LowMemoryClientsRegisteredThroughTheApplicationAreAsked) {
    struct Client : LowMemoryClient {
        std::size_t asked = 0;
        std::size_t Release(std::size_t wanted) override {
            asked += wanted;
            return wanted;
        }
    } client;
    Application* app = Make();
    LowMemoryRegistry& registry = LowMemoryRegistry::Instance();
    const std::size_t before = registry.ClientCount();
    app->RegisterLowMemoryClient(&client);
    EXPECT_EQ(registry.ClientCount(), before + 1);
    EXPECT_TRUE(registry.Release(300, nullptr));
    EXPECT_EQ(client.asked, 300u);
    app->UnregisterLowMemoryClient(&client);
    EXPECT_EQ(registry.ClientCount(), before);
    registry.Release(300, nullptr);
    EXPECT_EQ(client.asked, 300u);
}

TEST(StorageRoot, IsThePathUpToTheSecondBackslash) {
    EXPECT_EQ(StorageRootOf("\\SDMMC\\Trovika\\eu"), "\\SDMMC");
    EXPECT_EQ(StorageRootOf("\\SDMMC"), "\\SDMMC");
    EXPECT_EQ(StorageRootOf(""), "");
}

}  // namespace
