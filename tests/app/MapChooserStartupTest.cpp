// The map chooser through the program's own start-up on the demo device
// (the kit skin, the Monaco map set compiled from the extract when it is
// there, else the synthetic one) with a second, synthetic map set beside
// it: the program runs in this process on a headless window, a timer script
// taps the chooser's map button until it shows the wanted set and confirms
// with OK, and the map screen reports which set is open and what the
// settings hold. With one map set no chooser appears.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/ProgramServices.h"
#include "base/IniFile.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/MapChooserDlg.h"
#include "mapdata/MapManager.h"
#include "support/SharedData.h"
#include "tests/app/DemoDeviceRun.h"
#include "ui/LabelButton.h"

namespace {

constexpr char kSecondSet[] = "\\SDMMC\\Trovika\\Zweite";

// The date a set's information gives: of its data, else of its compilation;
// empty when it gives none.
std::string SetDate(const std::string& set) {
    IniFile info(false);
    if (info.Load(("\\SDMMC\\Trovika\\" + set + "\\map.inf").c_str()) != IniFile::kOk) return {};
    const std::string data = info.GetValue("data");
    return data.empty() ? info.GetValue("compiled") : data;
}

// What the chooser shows of each set: the name its information gives over
// its folder's name and its date.
std::string ShownSet(const std::string& set) {
    const std::string date = SetDate(set);
    return std::string(set == "Zweite" ? "Zweite Karte" : "Monaco") + "\r\n" + set +
           (date.empty() ? "" : ", " + date);
}

// What a run saw; it outlives the program, which the shutdown deletes.
struct ChooserRun {
    std::string wanted;
    int choosers = 0;
    std::vector<std::string> shown;
    std::string opened;
    int32_t countryIdx = 0;
    bool reachedMapScreen = false;
};

// The program's own services; the chooser is worked once it is ready, and
// the map screen notes what was opened and closes the window.
class ChoosingProgram : public ProgramServices {
public:
    explicit ChoosingProgram(ChooserRun& run) : run_(run) {}

    int ShowMessage(int, int, int, int, int, bool) override { return 0; }
    int RunMapChooser() override {
        ++run_.choosers;
        WhenOnTop<MapChooserDlg> chooser([](MapChooserDlg& d) { return d.IsEnabled(); },
                                         [this](MapChooserDlg& d) { Choose(d); });
        return ProgramServices::RunMapChooser();
    }
    int RunMainView() override {
        run_.reachedMapScreen = true;
        run_.opened = GetMapManager()->GetMapSetName();
        run_.countryIdx = GetSettingsStore()->GetInt(SettingSection::LastAddress, SettingKey::CountryIdx);
        return 4;
    }

private:
    void Choose(MapChooserDlg& chooser) {
        LabelButton* map = chooser.MapButton();
        EXPECT_TRUE(map->IsVisible());
        EXPECT_FALSE(chooser.BackButton()->IsVisible());
        EXPECT_FALSE(chooser.BackBackButton()->IsVisible());
        for (int i = 0; i < map->StateCount(); ++i) {
            run_.shown.push_back(map->GetStateText());
            if (map->GetStateText() == ShownSet(run_.wanted)) break;
            TapThrough(chooser, map);
        }
        TapThrough(chooser, chooser.OkButton());
    }

    ChooserRun& run_;
};

class MapChooserStartupTest : public DemoDeviceRun {
protected:
    void RemoveSecondSet() { std::filesystem::remove_all(root_->HostPath(kSecondSet)); }

    // Runs the program with the user settings given (the file's text).
    void Run(ChooserRun& run, const std::string& userSettings) {
        root_->WriteFile(kOptions, userSettings);
        Application::Create(nullptr, 0, "", std::make_unique<ChoosingProgram>(run));
        Application::Current()->Run();
        EXPECT_TRUE(run.reachedMapScreen);
        Application::Shutdown();
    }
    // The settings the run left in the user's file.
    std::string SavedSetting(int32_t section, int32_t key) {
        SettingsStore saved(kOptions, "\\SDMMC\\Trovika\\none.opt");
        if (!saved.Load()) return "(no file)";
        return saved.GetString(section, key);
    }
};

TEST_F(MapChooserStartupTest, TheChosenSetLoadsAndAChangeForgetsTheLastCountry) {
    ASSERT_NO_FATAL_FAILURE(AddTownSet(kSecondSet, "Zweite Karte"));
    const struct {
        const char* name;
        const char* lastUsed;
        const char* wanted;
        int32_t countryIdx;
    } cases[] = {
        {"another set than the last", "Demo", "Zweite", -1},
        {"the last used set again", "Zweite", "Zweite", 3},
        {"the last used set by default", "Demo", "Demo", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChooserRun run;
        run.wanted = c.wanted;
        Run(run, std::string("[Map]\r\nMapLastUsed=") + c.lastUsed +
                         "\r\n\r\n[LastAddress]\r\nCountryIdx=3\r\n\r\n");
        EXPECT_EQ(run.choosers, 1);
        // The chooser opens on the last used set.
        ASSERT_FALSE(run.shown.empty());
        EXPECT_EQ(run.shown.front(), ShownSet(c.lastUsed));
        EXPECT_EQ(run.opened, c.wanted);
        EXPECT_EQ(run.countryIdx, c.countryIdx);
        EXPECT_EQ(SavedSetting(SettingSection::Map, SettingKey::MapLastUsed), c.wanted);
    }
    RemoveSecondSet();
}

// A set compiled from an extract is named after its folder ("Monaco" here,
// a copy of the demo's set): its line tells the folder and the date as the
// demo's "Demo" does, not the date alone.
TEST_F(MapChooserStartupTest, EverySetShowsItsFolderAndItsDate) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    RemoveSecondSet();
    const std::string copy = "\\SDMMC\\Trovika\\Monaco";
    std::filesystem::copy(root_->HostPath("\\SDMMC\\Trovika\\Demo"), root_->HostPath(copy),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::copy_symlinks);
    ChooserRun run;
    run.wanted = "Monaco";
    Run(run, "[Map]\r\nMapLastUsed=Demo\r\n\r\n");
    std::filesystem::remove_all(root_->HostPath(copy));
    const std::string date = SetDate("Demo");
    ASSERT_EQ(date.size(), 10u) << "the compiled set tells no date";
    EXPECT_EQ(run.shown, (std::vector<std::string>{"Monaco\r\nDemo, " + date,
                                                   "Monaco\r\nMonaco, " + date}));
    EXPECT_EQ(run.opened, "Monaco");
}

TEST_F(MapChooserStartupTest, OneMapSetStartsWithoutTheChooser) {
    RemoveSecondSet();
    ChooserRun run;
    Run(run, "[LastAddress]\r\nCountryIdx=3\r\n\r\n");
    EXPECT_EQ(run.choosers, 0);
    EXPECT_EQ(run.opened, "Demo");
    EXPECT_EQ(run.countryIdx, 3);
}

}  // namespace
