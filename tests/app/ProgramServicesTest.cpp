/*
 * Runs the program's real services against a temporary device root and judges them by what they
 * leave behind: files, registry values, sink audio, an exit code. Services are created and deleted
 * one by one, and the settings store is the one others hang on: the map manager, voice guide and
 * road look-ahead are not created without it and disappear when it is deleted. The map data keys
 * are also read through it while it exists. In each test the device root is declared before the
 * services, so it outlives them and still takes what they write while being destroyed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/ApplicationServices.h"
#include "app/ProgramServices.h"
#include "app/PromoGpsLink.h"
#include "base/DeviceProfileManager.h"
#include "base/RegKey.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "gps/GpsLogger.h"
#include "graphics/FontEngine.h"
#include "mapdata/DataKeyProvider.h"
#include "mapscreen/LaneListener.h"
#include "navigation/RoadLookAhead.h"
#include "navigation/VoiceGuide.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "support/FontFiles.h"
#include "support/ScopedEnv.h"
#include "support/TempDeviceRoot.h"
#include "tools/CompleteMapSet.h"
#include "tools/PromoPackWriter.h"
#include "tools/WavWriter.h"

namespace {

// Covers the store's life through the by-name calls: reading before it exists gives an empty
// string, an unknown key is dropped silently, and the file is looked at only after the deletion
// that saves it.
TEST(ProgramServices, SettingsByNameOverTheStoreAndSavedWhenDeleted) {
    TempDeviceRoot root;
    root.MakeDir("\\SDMMC\\Trovika");
    ProgramServices s;
    EXPECT_EQ(s.GetSetting("MapDisplayMode"), "");  // no store yet
    s.CreateSettingsStore("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
    ASSERT_NE(s.GetSettingsStore(), nullptr);
    s.SetSetting("MapDisplayMode", "2");
    // Setting an unknown name is no error, but nothing is kept: reading it back below gives an
    // empty string.
    s.SetSetting("NoSuchKey", "1");
    EXPECT_EQ(s.GetSetting("MapDisplayMode"), "2");
    EXPECT_EQ(s.GetSetting("NoSuchKey"), "");
    s.Delete(Service::SettingsStore);
    EXPECT_EQ(s.GetSettingsStore(), nullptr);
    EXPECT_FALSE(s.Exists(Service::SettingsStore));
    EXPECT_NE(root.ReadFile("\\SDMMC\\Trovika\\trovika.opt").find("MapDisplayMode=2\r\n"),
              std::string::npos);
}

// Whether a write happened is seen by removing the registry's file before each call and looking
// whether it came back. The restarts at both ends keep registry values held in memory from passing
// between this test and its neighbours.
TEST(ProgramServices, TheProgramPathIsWrittenToTheRegistryOnlyWhenItChanged) {
    TempDeviceRoot root;
    platform::RestartRegistry();
    ProgramServices s;
    const std::string path = "\\SDMMC\\Trovika\\trovika4";
    struct Step {
        std::string path;
        bool written;  // the store file comes back after being removed
    };
    // The first path is new and is written. The same path again leaves the file missing, yet the
    // call succeeds. The path with "x" added differs, so the file returns.
    for (const Step& step : {Step{path, true}, Step{path, false}, Step{path + "x", true}}) {
        std::filesystem::remove(root.HostPath("\\registry.ini"));
        EXPECT_TRUE(s.WriteProgramPath(step.path)) << step.path;
        EXPECT_EQ(root.Exists("\\registry.ini"), step.written) << step.path;
        std::string stored;
        // In the second step the file is gone and the value is still found, so the answer comes
        // from the registry in memory and not from the file.
        EXPECT_TRUE(RegKey("LMachine\\Software\\Velmor\\Trovika").QueryString("Application", stored));
        EXPECT_EQ(stored, step.path);
    }
    platform::RestartRegistry();
}

TEST(ProgramServices, TheMapDataSecretsComeFromTheSettingsWhileTheStoreExists) {
    TempDeviceRoot root;
    // Only default.opt is written, so the password read below comes from the defaults, with no
    // trovika.opt present.
    root.WriteFile("\\SDMMC\\Trovika\\default.opt", "[Map]\r\nMapReaderPassword=another-pass\r\n");
    const std::string builtIn = BuiltInDataKeys().MapReaderPassword();
    {
        ProgramServices s;
        s.CreateSettingsStore("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
        EXPECT_EQ(GetDataKeyProvider().MapReaderPassword(), "another-pass");
        // A key the settings do not mention falls back to the built-in one, independently of the
        // password that was replaced.
        EXPECT_EQ(GetDataKeyProvider().TextFileKey(), BuiltInDataKeys().TextFileKey());
        s.Delete(Service::SettingsStore);
        EXPECT_EQ(GetDataKeyProvider().MapReaderPassword(), builtIn);
        // The store is created again so that it is still alive when the block ends. That tests the
        // second way it can go, with the destruction of the services, after the explicit deletion
        // above.
        s.CreateSettingsStore("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
    }
    // Nothing is left pointing at the deleted services.
    EXPECT_EQ(GetDataKeyProvider().MapReaderPassword(), builtIn);
}

// The card holding both the program and the selected map set goes away: the
// real services save the settings and the process ends with code 1. Forked
// rather than started afresh, so that the child works in this test's device
// root; nothing runs a thread before the fork.
TEST(ProgramServicesDeathTest, LosingTheProgramsCardSavesTheSettingsAndExitsWith1) {
    GTEST_FLAG_SET(death_test_style, "fast");
    TempDeviceRoot root;
    root.SetProgramPath();
    CompleteMapSetOptions demo;
    demo.folder = "\\SDMMC\\Trovika\\Demo";
    ASSERT_TRUE(WriteCompleteMapSet(demo));
    // The block runs in the child process, so its application and settings never exist in this
    // one. Codes 3 and 4 mark a map set that was not selected and a storage change that did not
    // end the process; either one fails the expected exit code.
    EXPECT_EXIT(
        {
            Application::Create(nullptr, 0, "");
            Application* app = Application::Current();
            AppServices& s = app->Services();
            s.CreateSettingsStore("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
            s.CreateMapManager();
            if (!s.SelectMapSetByName("Demo") || s.MapSetFolder() != "\\SDMMC\\Trovika\\Demo") {
                std::_Exit(3);
            }
            s.SetSetting("MapDisplayMode", "2");
            app->OnStorageChange(true);
            std::_Exit(4);  // not reached: the process ends above
        },
        ::testing::ExitedWithCode(kExitProgramStorageLost), "");
    // The child changed the setting in its own memory only, so finding it in the file from here
    // proves that it was saved before the exit.
    EXPECT_NE(root.ReadFile("\\SDMMC\\Trovika\\trovika.opt").find("MapDisplayMode=2\r\n"),
              std::string::npos);
}

TEST(ProgramServices, TheMapManagerGoesWithTheSettingsStoreItObserves) {
    TempDeviceRoot root;
    root.MakeDir("\\SDMMC\\Trovika");
    ProgramServices s;
    // Without a store this call creates nothing and reports nothing, so callers have to check
    // Exists afterwards.
    s.CreateMapManager();  // needs the store
    EXPECT_FALSE(s.Exists(Service::MapManager));
    s.CreateSettingsStore("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
    s.CreateMapManager();
    ASSERT_TRUE(s.Exists(Service::MapManager));
    s.Delete(Service::SettingsStore);
    EXPECT_EQ(s.GetMapManager(), nullptr);
    EXPECT_FALSE(s.Exists(Service::MapManager));
    // Asking about an opened map set stays valid after the manager is gone and answers false.
    EXPECT_FALSE(s.HasOpenedMapSet());
}

TEST(ProgramServices, FontFolderCheckWantsAnUprightFaceTheEngineCanRead) {
    TempDeviceRoot root;
    root.MakeDir("\\fonts\\empty");
    root.MakeDir("\\fonts\\folder\\dir.ttf");
    root.WriteFile("\\fonts\\other\\readme.txt", "x");
    // The name fits but the content is a single byte, so a check of the file name alone would
    // wrongly accept this folder.
    root.WriteFile("\\fonts\\fake\\VERA.TTF", "x");
    // A real, readable font, but bold only: it must be refused because no upright regular face
    // stands beside it.
    LinkHostFile(root, "\\fonts\\bold\\VeraBd.ttf", VeraFile("VeraBd.ttf"));
    // The extension in capitals makes sure that the search for fonts ignores case.
    LinkHostFile(root, "\\fonts\\upper\\VERA.TTF", VeraFile("Vera.ttf"));
    ProgramServices s;
    EXPECT_FALSE(s.Exists(Service::FontEngine));
    EXPECT_FALSE(s.ScanFonts("\\fonts\\empty\\"));
    // The scan itself created the engine, although it found no font. A false result therefore does
    // not mean that the engine is absent.
    EXPECT_TRUE(s.Exists(Service::FontEngine));
    EXPECT_FALSE(s.ScanFonts("\\fonts\\folder\\"));  // a folder named *.ttf is no font
    EXPECT_FALSE(s.ScanFonts("\\fonts\\other\\"));
    EXPECT_FALSE(s.ScanFonts("\\fonts\\missing\\"));
    EXPECT_FALSE(s.ScanFonts("\\fonts\\fake\\"));
    EXPECT_FALSE(s.ScanFonts("\\fonts\\bold\\"));
    EXPECT_TRUE(s.ScanFonts("\\fonts\\upper\\"));
    s.SetFontPixelSizeMode(true);
    FontEngine& engine = FontEngine::Instance();
    engine.SelectFont(engine.GetFont("Bitstream Vera Sans", 12, 12, false));
    int32_t width = 0, ascent = 0;
    // Measuring is enough to put glyphs into the cache, which gives ClearGlyphCache something to
    // remove below.
    engine.MeasureText("M", width, ascent);
    EXPECT_GT(engine.CachedGlyphCount(0), 0);
    s.ClearGlyphCache();
    EXPECT_EQ(engine.CachedGlyphCount(0), 0);
    s.Delete(Service::FontEngine);
    EXPECT_FALSE(s.Exists(Service::FontEngine));
}

TEST(ProgramServices, DisplayAndDeviceProfilesAreTheRealOnes) {
    TempDeviceRoot root;
    ProgramServices s;
    // The width can be asked for at any time; 0 stands for no display control.
    EXPECT_EQ(s.ScreenWidth(), 0);  // before the display control exists
    s.CreateDisplayControl();
    s.CreateDeviceProfiles();
    ASSERT_NE(s.GetDisplayControl(), nullptr);
    ASSERT_NE(s.GetDeviceProfiles(), nullptr);
    EXPECT_NE(s.GetDeviceProfiles()->GetCurrent(), nullptr);  // generic when nothing matched
    // Only a lower bound is checked, as the test does not fix the screen's size.
    EXPECT_GE(s.ScreenWidth(), 1);
    EXPECT_EQ(s.ColorDepth(), 32);
    s.Delete(Service::DisplayControl);
    s.Delete(Service::DeviceProfiles);
    EXPECT_EQ(s.GetDisplayControl(), nullptr);
}

// The logger markers drive the real GPS logger: what it receives while
// recording lands in a log of the day in the folder it was given.
TEST(ProgramServices, GpsLoggerRecordsIntoTheLogsFolder) {
    // The fixed clock decides the log's name, so it is installed before the logger is created.
    platform::ManualClock clock(1000, 1366020000000);  // 2013-04-15
    platform::ScopedClock scoped(clock);
    TempDeviceRoot root;
    root.MakeDir("\\SDMMC\\Trovika");
    ProgramServices s;
    s.CreateGpsLogger("\\SDMMC\\Trovika\\LOGS");
    ASSERT_TRUE(s.Exists(Service::GpsLogger));
    s.ConfigureGpsLogger(3, 1);
    s.StartGpsLog("");
    ASSERT_TRUE(s.GetGpsLogger()->IsRecording());
    // The latitude is in degrees and minutes: 5224.0000 is 52 degrees and 24 minutes, and 24 / 60
    // = 0.4, which gives the 52.4 looked for in the export.
    s.GetGpsLogger()->OnSentence("$GPRMC,101500,A,5224.0000,N,01654.0000,E,20.0,45,150413,,*00");
    s.StopGpsLog();
    EXPECT_TRUE(root.Exists("\\SDMMC\\Trovika\\LOGS\\20130415_0001.glog"));
    // The export takes the log's base name, for the file and the track.
    const std::string gpx = root.ReadFile("\\SDMMC\\Trovika\\LOGS\\20130415_0001.gpx");
    EXPECT_NE(gpx.find("<name>20130415_0001</name>"), std::string::npos) << gpx;
    EXPECT_NE(gpx.find("creator=\"Trovika " + ApplicationServices::GetVersionText() + "\""),
              std::string::npos);
    // Only the leading digits are compared, so the number of decimals the export writes does not
    // matter.
    EXPECT_NE(gpx.find("<trkpt lat=\"52.4"), std::string::npos) << gpx;
    s.Delete(Service::GpsLogger);
    EXPECT_FALSE(s.Exists(Service::GpsLogger));
    EXPECT_EQ(s.GetGpsLogger(), nullptr);
}

// The promotion reads "spc.pak" of the program folder unless the setting
// Spc switches it off, and goes before the receiver it listens to.
TEST(ProgramServices, ThePromotionReadsTheProgramFoldersPackUnlessSwitchedOff) {
    TempDeviceRoot root;
    root.SetProgramPath();
    root.MakeDir("\\SDMMC\\Trovika");
    ASSERT_EQ(BuildPromoPack({{11, 0, 4000, "promo"}}, {}).Save("\\SDMMC\\Trovika\\spc.pak"), 0);
    ProgramServices s;
    s.CreateSettingsStore("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
    // Each pass sets the value first and then creates the promotion afresh. With NOSPLASH,
    // *setting is not 0, so the promotion must be disabled and hold 0 entries; otherwise it holds
    // the pack's one entry.
    for (const char* setting : {"", "NOSPLASH"}) {
        SCOPED_TRACE(setting);
        s.GetSettingsStore()->SetString(SettingSection::Automate, SettingKey::Spc, setting);
        s.CreatePromoSplash();
        ASSERT_NE(s.GetPromoSplash(), nullptr);
        EXPECT_TRUE(s.Exists(Service::PromoSplash));
        EXPECT_EQ(s.GetPromoSplash()->Promo().IsDisabled(), *setting != 0);
        EXPECT_EQ(s.GetPromoSplash()->Promo().Entries().size(), *setting != 0 ? 0u : 1u);
        s.Delete(Service::PromoSplash);
        EXPECT_EQ(s.GetPromoSplash(), nullptr);
    }
}

// The sound goes to a sink whose played bytes can be read back, so the welcome is compared with
// the samples written here.
TEST(ProgramServices, TheVoiceGuideFindsTheVoiceAndSpeaksTheWelcome) {
    ScopedEnv audio("TROVIKA_AUDIO", "sink");
    TempDeviceRoot root;
    const std::vector<uint8_t> samples(300, 200);
    root.WriteFile("\\SDMMC\\Trovika\\komunikaty\\en_GB\\woman\\welcome.wav",
                   MakeWav(WavSpec(), samples));
    ProgramServices s;
    s.CreateVoiceGuide();
    EXPECT_FALSE(s.Exists(Service::VoiceGuide)) << "no guide without settings";
    s.CreateSettingsStore("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
    s.CreateDeviceProfiles();
    s.CreateVoiceGuide();
    ASSERT_TRUE(s.Exists(Service::VoiceGuide));
    EXPECT_EQ(s.FindVoices("en_GB"), 1);
    // A voice is chosen by its folder's name. Only "woman" exists under en_GB, so "man" is
    // refused.
    EXPECT_TRUE(s.SelectVoice("woman"));
    EXPECT_FALSE(s.SelectVoice("man"));
    const platform::SinkRecordKept kept;
    // Throws away whatever the sink had recorded before, so that the bytes collected below belong
    // to this prompt.
    platform::TakeSinkPlayedBytes();
    s.PlayEventPrompt(5);
    std::vector<uint8_t> played;
    // The prompt is played in the background, so the bytes are polled for every 5 ms. The 10
    // seconds are real time and only limit a failing run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (played.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        played = platform::TakeSinkPlayedBytes();
    }
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(std::vector<uint8_t>(played.begin(), played.begin() + 300), samples);
    s.Delete(Service::SettingsStore);
    EXPECT_FALSE(s.Exists(Service::VoiceGuide)) << "the guide goes with the settings it reads";
}

}  // namespace

namespace {

// Keeps the lane modes it is told, in order, and ignores the lanes themselves.
struct LaneModes : LaneListener {
    void OnLanes(const std::vector<uint16_t>&, int) override {}
    void OnLaneMode(int mode) override { modes.push_back(mode); }
    std::vector<int> modes;
};

}  // namespace

TEST(ProgramServices, TheRoadLookAheadObservesTheSettingsAndGoesWithThem) {
    TempDeviceRoot root;
    root.MakeDir("\\SDMMC\\Trovika");
    ProgramServices s;
    s.CreateRoadLookAhead();  // needs the store
    EXPECT_EQ(s.GetRoadLookAhead(), nullptr);
    s.CreateSettingsStore("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
    s.CreateRoadLookAhead();
    ASSERT_NE(s.GetRoadLookAhead(), nullptr);
    EXPECT_TRUE(s.Exists(Service::RoadLookAhead));
    LaneModes display;
    // The look-ahead is given the address of display, which is destroyed before s. It is already
    // gone by then, as deleting the store below takes it along.
    s.GetRoadLookAhead()->AddLaneListener(&display);
    SettingsStore& settings = *s.GetSettingsStore();
    settings.SetInt(SettingSection::Navigation, SettingKey::ShowLaneAssistant, 7);
    // Observers are told per section. The single 7 expected next shows that setting and notifying
    // together report the mode once, and that adding the listener reported none.
    settings.NotifySectionChanged(SettingSection::Navigation);
    EXPECT_EQ(display.modes, std::vector<int>{7});
    s.Delete(Service::SettingsStore);
    EXPECT_EQ(s.GetRoadLookAhead(), nullptr);
    EXPECT_FALSE(s.Exists(Service::RoadLookAhead));
}
