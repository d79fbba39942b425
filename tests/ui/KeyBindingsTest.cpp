// The key-binding table from the settings and what a key does on the top
// dialog: volume steps clamped to 0..100 with a test prompt and the stored
// setting, back and back-to-map, F2 on the map screen only, and OnKey in
// every case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsObserver.h"
#include "base/SettingsStore.h"
#include "support/TempDeviceRoot.h"
#include "ui/Dialog.h"
#include "ui/KeyBindingTable.h"
#include "ui/KeyBindings.h"

namespace {

// Stands in for the sound and logging side. The level set is returned by the next GetVoiceVolume,
// and the remember flag of each call is kept in order.
class RecordingActions : public KeyActions {
public:
    int GetVoiceVolume() override { return volume; }
    void SetVoiceVolume(int level, bool remember) override {
        volume = level;
        remembered.push_back(remember);
    }
    void PlayTestPrompt() override { ++prompts; }
    void ToggleGpsLog(Dialog& mapScreen) override { toggled.push_back(mapScreen.GetLayoutName()); }

    int volume = 50;
    int prompts = 0;
    std::vector<bool> remembered;
    std::vector<std::string> toggled;
};

// Records the keys that reach it and how the dialog was ended.
class KeyDialog : public Dialog {
public:
    // The end code starts at -1 so that a dialog no key has ended can be told from one ended by
    // back or back-to-map.
    explicit KeyDialog(std::string layout = "") : Dialog(std::move(layout)) { SetEndCode(-1); }
    void OnKey(uint32_t key) override { keys.push_back(key); }
    std::vector<uint32_t> keys;
};

class SectionCounter : public SettingsObserver {
public:
    void OnSectionChanged(SettingsStore&, int32_t section) override { sections.push_back(section); }
    std::vector<int32_t> sections;
};

class KeyBindingsTest : public ::testing::Test {
protected:
    // The table is global and outlives the fixture; without clearing, one test's bindings would
    // still act in the next.
    ~KeyBindingsTest() override { KeyBindingTable.clear(); }

    // The parameters follow the action numbers in the table: up 1, down 2, to map 3, back 4.
    // Values go through the settings, so the real loading is tested, and 0 leaves an action
    // unbound.
    void Bind(int up, int down, int toMap, int back) {
        const int32_t keys[] = {SettingKey::Key_VolumeUp, SettingKey::Key_VolumeDown,
                                SettingKey::Key_BackToMap, SettingKey::Key_BackBack};
        const int values[] = {up, down, toMap, back};
        for (size_t i = 0; i < 4; ++i)
            settings.SetInt(SettingSection::KeyBindings, keys[i], values[i]);
        // Loading rebuilds the whole table, so it comes after all four values are stored and drops
        // the codes of an earlier Bind.
        LoadKeyBindings(settings);
    }

    TempDeviceRoot root;
    SettingsStore settings{"\\trovika.opt", "\\default.opt"};
    RecordingActions actions;
};

TEST_F(KeyBindingsTest, TableFromTheSettingsWhereTheFirstBindingOfACodeWins) {
    KeyBindingTable[99] = 4;  // left over from before: emptied
    LoadKeyBindings(settings);
    EXPECT_TRUE(KeyBindingTable.empty()) << "all four default to 0, unbound";

    // Code 27 is given to actions 3 and 4, and 3 keeps it because it is bound first.
    Bind(38, 40, 27, 27);
    EXPECT_EQ(KeyBindingTable, (KeyBindingMap{{38, 1}, {40, 2}, {27, 3}}));
    // Negative codes and 0 make no entry, so only back remains.
    Bind(-5, 0, 0, 8);
    EXPECT_EQ(KeyBindingTable, (KeyBindingMap{{8, 4}}));
    // A direct BindKey follows the same rule: 8 already means action 4 and is not overwritten.
    BindKey(8, 3);
    EXPECT_EQ(KeyBindingTable.at(8), 4);
}

TEST_F(KeyBindingsTest, VolumeKeysStepByTenWithinTheRangeAndPlayTheTestPrompt) {
    Bind(38, 40, 0, 0);
    SectionCounter counter;
    settings.AddObserver(&counter);
    const struct {
        uint32_t key;
        // 95 + 10 is cut to 100 and 5 - 10 to 0. The rows already at a limit still expect a
        // prompt, though the level stays.
        int before, after;
    } cases[] = {{38, 95, 100}, {38, 100, 100}, {38, 40, 50}, {40, 5, 0}, {40, 0, 0}, {40, 60, 50}};
    // Declared outside the loop because actions is shared by the rows and its count keeps growing,
    // by exactly one per key press.
    int prompts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " at " << c.before);
        KeyDialog top;
        actions.volume = c.before;
        HandleKey(c.key, &top, actions, &settings);
        EXPECT_EQ(actions.volume, c.after);
        EXPECT_EQ(actions.prompts, ++prompts);
        EXPECT_EQ(settings.GetInt(SettingSection::SoundVideo, SettingKey::VoiceVolume), c.after);
        EXPECT_EQ(counter.sections.back(), SettingSection::SoundVideo);
        EXPECT_EQ(top.keys, std::vector<uint32_t>{c.key});
        EXPECT_TRUE(top.IsVisible());
    }
    // The counter is a local while the store belongs to the fixture, so it has to be taken off
    // before it goes out of scope.
    settings.RemoveObserver(&counter);
    // The audio preferences keep the level themselves.
    KeyDialog prefs("AVPrefDlg");
    HandleKey(38, &prefs, actions, &settings);
    EXPECT_EQ(actions.remembered, (std::vector<bool>{true, true, true, true, true, true, false}));
}

TEST_F(KeyBindingsTest, BackKeysEndTheDialogAndEveryKeyReachesOnKey) {
    Bind(0, 0, 27, 8);
    const struct {
        const char* name;
        uint32_t key;
        int endCode;
    } cases[] = {{"back to the map", 27, Dialog::kEndBackToMap},
                 {"one back", 8, Dialog::kEndBack},
                 {"unbound", 65, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDialog top;
        HandleKey(c.key, &top, actions, &settings);
        // For the unbound key the untouched -1 shows that HandleKey did not end the dialog.
        EXPECT_EQ(top.EndCode(), c.endCode);
        EXPECT_EQ(top.keys, std::vector<uint32_t>{c.key});
    }
    // A code given to both: acts as back to the map.
    Bind(0, 0, 8, 8);
    KeyDialog top;
    HandleKey(8, &top, actions, &settings);
    EXPECT_EQ(top.EndCode(), Dialog::kEndBackToMap);
}

TEST_F(KeyBindingsTest, F2TogglesTheGpsLogOnlyOnTheMapScreen) {
    KeyDialog map("MainViewDlg");
    KeyDialog menu("StartUpDlg");
    // Nothing is bound yet, so F2 has its built-in meaning, and the layout name decides whether it
    // applies. Both dialogs still receive the key.
    HandleKey(kKeyF2, &map, actions, &settings);
    HandleKey(kKeyF2, &menu, actions, &settings);
    EXPECT_EQ(actions.toggled, std::vector<std::string>{"MainViewDlg"});
    EXPECT_EQ(map.keys, std::vector<uint32_t>{kKeyF2});
    EXPECT_EQ(menu.keys, std::vector<uint32_t>{kKeyF2});
    // Bound to an action, F2 does that instead.
    Bind(0, 0, 0, int(kKeyF2));
    KeyDialog bound("MainViewDlg");
    HandleKey(kKeyF2, &bound, actions, &settings);
    // The count stays at the one toggle from before, although this dialog is a map screen too: a
    // binding takes precedence over the built-in meaning.
    EXPECT_EQ(actions.toggled.size(), 1u);
    EXPECT_EQ(bound.EndCode(), Dialog::kEndBack);
}

}  // namespace
