// UI texts and languages over packages written into a temporary device root.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "support/TempDeviceRoot.h"
#include "support/UiHarness.h"
#include "tools/PackArchiveWriter.h"
#include "tools/TextPackageWriter.h"
#include "ui/SkinManager.h"
#include "ui/UiElement.h"

namespace {

// Follows a language from its package file to the text on an element. The fixture fills a fresh
// folder with two usable packages, one without a name and one damaged, and hands SkinManager a
// settings store. ScanLanguages has to run first: it lists the codes but opens nothing.
// SetLanguage then opens one listed package, stores its code, has the window laid out again and
// calls the listeners, after which GetText and SetTextById read from that package.
constexpr char kFolder[] = "\\SDMMC\\Trovika";

class RecordingListener : public LanguageListener {
public:
    // Holds a reference, so the log has to outlive the listener; the tests declare the vector
    // first.
    explicit RecordingListener(std::vector<std::string>& log) : log_(log) {}
    void OnLanguageChanged(const std::string& code) override { log_.push_back(code); }

private:
    std::vector<std::string>& log_;
};

class LanguagesTest : public ::testing::Test {
protected:
    LanguagesTest()
        : settings_(std::string(kFolder) + "\\trovika.opt", std::string(kFolder) + "\\default.opt") {
        root_.SetProgramPath();
        root_.MakeDir(kFolder);
        // Id 2 exists in this package alone, which lets a later test show that Polish does not
        // borrow from English.
        WritePackage("English.txp", "en_GB", "English", {{1, "OK"}, {2, "Only English"}});
        WritePackage("Polski.txp", "pl_PL", "Polski", {{1, "Dobrze"}});
        // Readable but without a name, so the scan leaves de_DE out of the list.
        WritePackage("Nameless.txp", "de_DE", "", {{1, "Gut"}});
        root_.WriteFile(std::string(kFolder) + "\\Broken.txp", "TXTP and nothing else");
        skin_.SetSettings(&settings_);
    }

    // Returns void because ASSERT_EQ needs that; a constructor could not hold the assertion
    // itself. A failed save ends only this helper.
    void WritePackage(const std::string& file, const char* code, const char* name,
                      const std::vector<std::pair<uint32_t, std::string>>& texts) {
        TextPackageWriter package(code, name);
        for (const auto& [id, text] : texts) package.Add(id, text);
        ASSERT_EQ(package.Save(std::string(kFolder) + "\\" + file), 0);
    }
    std::string UiLanguageSetting() {
        return settings_.GetString(SettingSection::Lang, SettingKey::UILanguage);
    }

    // Declared first so that the folder exists before the store and the manager, and is removed
    // after them.
    TempDeviceRoot root_;
    SettingsStore settings_;
    SkinManager skin_{kFolder};
};

TEST_F(LanguagesTest, ThePackagesWithCodeAndNameAreListedInNameOrder) {
    ASSERT_TRUE(skin_.ScanLanguages());
    EXPECT_EQ(skin_.GetLanguages(), (std::vector<std::string>{"en_GB", "pl_PL"}));
    const LanguageEntry& polish = skin_.GetLanguageInfo("pl_PL");
    EXPECT_EQ(polish.name, "Polski");
    EXPECT_EQ(polish.path, std::string(kFolder) + "\\Polski.txp");
    const LanguageEntry& unknown = skin_.GetLanguageInfo("de_DE");
    // Joining the three fields checks in one comparison that each is empty.
    EXPECT_EQ(unknown.code + unknown.name + unknown.path, "");
    EXPECT_EQ(&unknown, &skin_.GetLanguageInfo("xx")) << "one shared empty entry";
    EXPECT_EQ(skin_.GetCurrentLanguage(), "") << "the scan opens nothing";
    EXPECT_EQ(skin_.GetText(1), "");
}

// The skins are scanned only once a language was found.
TEST_F(LanguagesTest, WithoutUsablePackagesTheScanFailsAndSkinsAreNotScanned) {
    // The fixture's root holds usable packages, so this test needs a root of its own.
    TempDeviceRoot other;
    other.SetProgramPath();
    other.MakeDir(kFolder);
    other.WriteFile(std::string(kFolder) + "\\Nameless.txp", "");
    PackArchiveWriter pack;
    pack.Add("\\styles", "1:A,0,0,9\n");
    other.MakeDir(std::string(kFolder) + "\\skins");
    // The skin is in place before the first scan, so an empty skin list there means the scan
    // stopped early, not that there was nothing to find.
    ASSERT_EQ(pack.Save(std::string(kFolder) + "\\skins\\Day.pak"), 0);
    SkinManager skin(kFolder);
    EXPECT_FALSE(skin.ScanLanguages());
    EXPECT_TRUE(skin.GetLanguages().empty());
    EXPECT_TRUE(skin.Skins().empty());

    TextPackageWriter package("en_GB", "English");
    package.Add(1, "OK");
    ASSERT_EQ(package.Save(std::string(kFolder) + "\\English.txp"), 0);
    EXPECT_TRUE(skin.ScanLanguages());
    EXPECT_EQ(skin.Skins(), (std::vector<std::string>{"Day.pak"}));
}

TEST_F(LanguagesTest, SwitchingOpensThePackageTellsListenersOnceAndWritesTheSetting) {
    ASSERT_TRUE(skin_.ScanLanguages());
    UiHarness window(320, 240);
    std::vector<std::string> heard;
    RecordingListener listener(heard);
    skin_.AddLanguageListener(&listener);
    // The second registration has to be ignored, or each switch would be logged twice.
    skin_.AddLanguageListener(&listener);

    // The rows build on each other: each starts from the language the previous one left, and both
    // the log and the relayout count are running totals.
    const struct {
        const char* request;
        bool result;
        const char* language;  // afterwards
        std::vector<std::string> heard;
        int relayouts;
    } steps[] = {
        {"AUTO", true, "en_GB", {"en_GB"}, 1},
        // "AUTO" is compared before it stands for en_GB: reopened, told again.
        {"AUTO", true, "en_GB", {"en_GB", "en_GB"}, 2},
        {"en_GB", true, "en_GB", {"en_GB", "en_GB"}, 2},  // already open
        {"pl_pl", false, "en_GB", {"en_GB", "en_GB"}, 2},  // codes are exact
        {"de_DE", false, "en_GB", {"en_GB", "en_GB"}, 2},  // listed nowhere
        {"pl_PL", true, "pl_PL", {"en_GB", "en_GB", "pl_PL"}, 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.request);
        EXPECT_EQ(skin_.SetLanguage(step.request), step.result);
        EXPECT_EQ(skin_.GetCurrentLanguage(), step.language);
        EXPECT_EQ(UiLanguageSetting(), step.language);
        EXPECT_EQ(heard, step.heard);
        EXPECT_EQ(window.RelayoutCount(), step.relayouts);
    }

    skin_.RemoveLanguageListener(&listener);
    skin_.RemoveLanguageListener(&listener);
    // A real switch from pl_PL, so the log staying at three entries proves the removal.
    EXPECT_TRUE(skin_.SetLanguage("en_GB"));
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(LanguagesTest, TextsComeFromTheOpenPackageOnlyWithoutFallback) {
    ASSERT_TRUE(skin_.ScanLanguages());
    UiElement label;
    label.SetText("before");
    label.SetTextById(1);
    EXPECT_EQ(label.Text(), "") << "no package open";

    ASSERT_TRUE(skin_.SetLanguage("pl_PL"));
    const struct {
        int32_t id;
        // Id 2 is in the English package only, 3 and -1 in neither; each gives an empty text.
        const char* text;
    } cases[] = {{1, "Dobrze"}, {2, ""}, {3, ""}, {-1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(skin_.GetText(c.id), c.text);
    }
    label.SetTextById(1);
    EXPECT_EQ(label.Text(), "Dobrze");
}

TEST_F(LanguagesTest, APackageGoneSinceTheScanLeavesNoLanguageAndTellsNobody) {
    ASSERT_TRUE(skin_.ScanLanguages());
    ASSERT_TRUE(skin_.SetLanguage("en_GB"));
    std::vector<std::string> heard;
    RecordingListener listener(heard);
    skin_.AddLanguageListener(&listener);
    // Damaged after the scan: pl_PL is still listed, so the failure comes from opening the file.
    root_.WriteFile(std::string(kFolder) + "\\Polski.txp", "damaged");

    EXPECT_FALSE(skin_.SetLanguage("pl_PL"));
    // The earlier package is not kept when the new one fails, though the stored setting still
    // names it.
    EXPECT_EQ(skin_.GetCurrentLanguage(), "");
    EXPECT_EQ(skin_.GetText(1), "");
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(UiLanguageSetting(), "en_GB");
    // With no language open, asking for none opens nothing either.
    EXPECT_FALSE(skin_.SetLanguage(""));
    // No new scan is needed, since the list survives the failed switch.
    EXPECT_TRUE(skin_.SetLanguage("en_GB"));
    EXPECT_EQ(skin_.GetText(1), "OK");
}

}  // namespace
