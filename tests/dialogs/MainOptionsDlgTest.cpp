// The options menu over the kit skin: which buttons a menu with two pages
// enables, how a page's end code decides whether the menu stays, and
// restoring the defaults step by step through a recording restorer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsObserver.h"
#include "base/SettingsStore.h"
#include "dialogs/MainOptionsDlg.h"
#include "tests/dialogs/DestinationFixture.h"
#include "ui/SkinManager.h"
#include "ui/StdDialog.h"

namespace {

using Log = std::vector<std::string>;

// Logs each restore step and each announced section, in one sequence.
class RecordingRestorer : public DefaultsRestorer, public SettingsObserver {
public:
    // The result stands for whether a GPS port was found. With false the menu shows one more
    // message, yet the remaining restore steps still follow.
    bool ResetGps() override {
        log.push_back("gps");
        return portFound;
    }
    void ReloadPoiCategories() override { log.push_back("poi"); }
    void ApplyLanguage() override { log.push_back("language"); }
    void ApplyVoice() override { log.push_back("voice"); }
    void ReloadMaps() override { log.push_back("maps"); }
    void ApplySkin() override { log.push_back("skin"); }
    void ReopenGps() override { log.push_back("reopen"); }
    // Announcements go into the same log as the restore steps, so a test can check where between
    // two steps a section was announced.
    void OnSectionChanged(SettingsStore&, int32_t section) override {
        log.push_back("section " + std::to_string(section));
    }

    Log log;
    bool portFound = true;
};

class MainOptionsDlgTest : public DestinationTest {
protected:
    // Two page factories are registered, for the saved trace and the GPS, and both make the same
    // simple dialog. The other page buttons have no factory and must therefore be disabled, while
    // RestoreOpt works from the settings and the restorer.
    MainOptionsDlgTest() {
        settings.AddObserver(&restorer);
        options.settings = &settings;
        options.restorer = &restorer;
        options.pages[MainOptionsDlg::kSavedTraceId] = [] {
            return std::make_unique<StdDialog>("FileLoaderDlg");
        };
        options.pages[MainOptionsDlg::kGpsId] = [] {
            return std::make_unique<StdDialog>("FileLoaderDlg");
        };
    }
    // Ends the page on top with the code.
    void EndPage(int code) {
        Then([code](UiHarness& h) {
            Dialog* page = h.TopDialog();
            ASSERT_EQ(page->GetLayoutName(), "FileLoaderDlg");
            page->SetEndCode(code);
            page->Close();
        });
    }

    RecordingRestorer restorer;
    OptionsServices options;
};

}  // namespace

TEST_F(MainOptionsDlgTest, OnlyButtonsWithAPageOrTheSettingsAreEnabled) {
    MainOptionsDlg menu(options);
    Then([&](UiHarness&) {
        EXPECT_EQ(menu.PageCount(), 2);
        for (const char* name : {"SavedTraceOpt", "GPSOpt", "RestoreOpt"})
            EXPECT_TRUE(FindNamed(&menu, name)->IsEnabled()) << name;
        for (const char* name : {"VoiceOpt", "NaviPrefOpt", "MapOpt", "ScreenOpt", "Info",
                                 "AutomationOpt", "PoiOpt", "RegionalOpt", "TrafficInfo"})
            EXPECT_FALSE(FindNamed(&menu, name)->IsEnabled()) << name;
    });
    // A button that does nothing looks it: its frame is not the colour of
    // one that opens a page (a point inside the frame, left of the text).
    Then([&](UiHarness& h) {
        // Reads one pixel at half the button's height and 6 pixels in from its left edge. For a
        // button at 10, 40 with height 30 in a frame 320 wide, the index is 55 * 320 + 10 + 6 =
        // 17616. The mask drops the top byte, so only the colour is compared.
        auto framePixel = [&](const char* name) {
            const UiElement* button = FindNamed(&menu, name);
            const UiPoint p = button->GetAbsolutePos();
            const size_t at = size_t(p.y + button->Height() / 2) * h.Frame().width + p.x + 6;
            return h.Frame().Pixels()[at] & 0xFFFFFFu;
        };
        // Two enabled buttons must match first; otherwise a difference from the disabled one could
        // come from something other than its state.
        EXPECT_EQ(framePixel("SavedTraceOpt"), framePixel("GPSOpt"));
        EXPECT_NE(framePixel("SavedTraceOpt"), framePixel("VoiceOpt"));
    });
    RunToEnd(menu);
}

TEST_F(MainOptionsDlgTest, OnlyBackToTheMapOrAClosedWindowEndsTheMenu) {
    // Page codes against what becomes of the menu. Ending a page with OK hands its code to the
    // menu but leaves it open; back and 2 leave the menu's own code alone; back to the map and a
    // closed window end the menu with that same code.
    const struct {
        int page;
        bool menuEnds;
        int menuCode;
    } cases[] = {
        {Dialog::kEndOk, false, Dialog::kEndOk},
        {Dialog::kEndBack, false, 7},
        {2, false, 7},
        {Dialog::kEndBackToMap, true, Dialog::kEndBackToMap},
        {Dialog::kEndWindowClosed, true, Dialog::kEndWindowClosed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        MainOptionsDlg menu(options);
        // The value 7 is a marker put in before the page opens. Finding it later proves that the
        // page's code was not copied to the menu.
        Then([&](UiHarness&) { menu.SetEndCode(7); });
        Tap("SavedTraceOpt");
        EndPage(c.page);
        Then([&](UiHarness&) {
            EXPECT_EQ(menu.IsRunning(), !c.menuEnds);
            EXPECT_EQ(menu.EndCode(), c.menuCode);
        });
        const int code = RunToEnd(menu);
        // For a menu that stayed open, the result of the run comes from the script running out, so
        // it says nothing about the page and is not compared.
        if (c.menuEnds) {
            EXPECT_EQ(code, c.menuCode);
        }
    }
}

TEST_F(MainOptionsDlgTest, DecliningTheRestoreChangesNothing) {
    // Set to 1 because a restore would bring it to 0, which makes an unwanted reset visible.
    settings.SetInt(SettingSection::Map, SettingKey::MapView3D, 1);
    MainOptionsDlg menu(options);
    Tap("RestoreOpt");
    Answer(2);
    // Redrawing must be on again after the question was declined, or the menu would stay on screen
    // without updating.
    Then([&](UiHarness&) { EXPECT_TRUE(menu.RedrawEnabled()); });
    RunToEnd(menu);
    EXPECT_EQ(settings.GetInt(SettingSection::Map, SettingKey::MapView3D), 1);
    EXPECT_TRUE(restorer.log.empty());
    EXPECT_FALSE(kit.Root().Exists("\\SDMMC\\Trovika\\trovika.opt"));
    EXPECT_EQ(boxes, Log{SkinManager::Current()->GetText(MainOptionsDlg::kRestoreText)});
}

TEST_F(MainOptionsDlgTest, RestoreResetsTheSettingsReappliesThemAndSavesTheFile) {
    const struct {
        const char* name;
        bool portFound;
        Log messages;
    } cases[] = {
        {"port found", true, {}},
        {"no port found", false, {SkinManager::Current()->GetText(MainOptionsDlg::kNoGpsText)}},
    };
    const std::string map = "section " + std::to_string(SettingSection::Map);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.SetInt(SettingSection::Map, SettingKey::MapView3D, 1);
        // Saved, so that only a forced save writes the defaults.
        ASSERT_TRUE(settings.Save(false));
        // Cleared after the setting was changed and saved, so whatever that preparation announced
        // does not count as part of the restore.
        restorer.log.clear();
        restorer.portFound = c.portFound;
        boxes.clear();
        MainOptionsDlg menu(options);
        Tap("RestoreOpt");
        Answer(1);
        // Without a port there is a second box to confirm after the question; the script has to
        // answer it for the restore to finish.
        if (!c.portFound) Answer(1);
        RunToEnd(menu);
        // The order is part of the check, and it is the same with or without a port. The map
        // section is announced twice, once after the voice is applied and once more at the very
        // end, after the GPS was reopened.
        EXPECT_EQ(restorer.log, (Log{"gps", "poi", "language", "voice", map,
                                     "section " + std::to_string(SettingSection::Lang),
                                     "section " + std::to_string(SettingSection::Navigation),
                                     "maps", "skin", "reopen", map}));
        EXPECT_EQ(settings.GetInt(SettingSection::Map, SettingKey::MapView3D), 0);
        ASSERT_EQ(boxes.size(), 1 + c.messages.size());
        // The first box is the restore question itself, so the comparison starts at the second.
        EXPECT_EQ(Log(boxes.begin() + 1, boxes.end()), c.messages);
        // A separate store loads the saved file, so the check does not rest on the values still
        // held in memory.
        SettingsStore reread("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\none.opt");
        ASSERT_TRUE(reread.Load());
        EXPECT_EQ(reread.GetInt(SettingSection::Map, SettingKey::MapView3D), 0);
    }
}
