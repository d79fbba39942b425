// The audio page and its speed range over the kit skin at 320x240, with a
// voice guide that found two voices and a recording volume control: the
// device level of each slider value with its test prompt, the voice
// stored by its id (none for the first entry), the switch that enables
// the range button, and the range whose beginning never passes its end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Path.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/AVPrefDlg.h"
#include "dialogs/VolumeInterpolationSettingsDlg.h"
#include "navigation/VoiceGuide.h"
#include "platform/clock.h"
#include "support/KitUi.h"
#include "support/TempDeviceRoot.h"
#include "support/UiHarness.h"
#include "tests/navigation/PromptFakes.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutLoader.h"
#include "ui/Slider.h"

namespace {

// Members are destroyed in reverse order, so guide goes before the settings, volume and played
// list it was given. Keep it declared after them. The same holds for scoped, which must go before
// the clock it installs.
class AVPrefDlgTest : public ::testing::Test {
protected:
    AVPrefDlgTest() {
        // The layouts are loaded with the skin kit owns. The destructor body frees them while kit
        // still exists, since members are destroyed only after it has run.
        LoadLayouts(&kit.Skin(), 320, 240, true);
        // Each line pairs a voice's id, which is also its folder name, with the name shown to the
        // user: the voice in the folder woman appears as Eve. The files must be in place before
        // FindVoices looks for them.
        root.WriteFile("\\SDMMC\\Trovika\\komunikaty\\en_GB\\voice-id.txt", "man=Adam\nwoman=Eve\n");
        root.WriteFile("\\SDMMC\\Trovika\\komunikaty\\en_GB\\man\\right_0.wav", "x");
        root.WriteFile("\\SDMMC\\Trovika\\komunikaty\\en_GB\\woman\\right_0.wav", "x");
        settings.Load();
        guide = std::make_unique<VoiceGuide>(settings, &volume,
                                             std::make_unique<RecordingOutput>(&played));
        guide->FindVoices("en_GB");
    }
    ~AVPrefDlgTest() override { FreeLayouts(); }

    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{320, 240};
    TempDeviceRoot root;
    SettingsStore settings{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
    FakeVolume volume;
    std::vector<std::string> played;
    std::unique_ptr<VoiceGuide> guide;
};

TEST_F(AVPrefDlgTest, EachVolumeIsStoredAndSetToTheNearestTenWithATestPrompt) {
    const struct {
        // The setting keeps the slider's exact value and only the device level is rounded: 49 is
        // stored as 49 but heard at 50. A value halfway between two tens goes down, so 45 gives
        // 40.
        int value;
        int level;
    } cases[] = {{45, 40}, {49, 50}, {100, 100}, {0, 0}, {9, 10}};
    AVPrefDlg d(*guide, settings, nullptr);
    // Then only queues a step. The queued steps run in order once the dialog is run further down,
    // which is why they can refer to d as an open page.
    ui.Then([&](UiHarness&) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.value);
            played.clear();
            d.VolumeSlider()->SetValue(c.value);
            // The change event is sent by hand after the value is set. The check for exactly one
            // prompt would fail if the change were handled twice.
            d.OnControlEvent(d.VolumeSlider(), Slider::kValueChanged);
            EXPECT_EQ(c.level, volume.level);
            EXPECT_EQ(c.value, settings.GetInt(SettingSection::SoundVideo, SettingKey::VoiceVolume));
            ASSERT_EQ(1u, played.size());
            EXPECT_EQ("right_0", GetBaseName(played[0]));
        }
    });
    // The slider's plus button: one step up from 9 is 19, heard at 20.
    ui.Then([&](UiHarness& h) {
        // This relies on the last row of the table having left the slider at 9, so reordering the
        // rows changes both numbers below.
        TapOn(h, d.VolumeSlider()->PlusButton());
        EXPECT_EQ(19, settings.GetInt(SettingSection::SoundVideo, SettingKey::VoiceVolume));
        EXPECT_EQ(20, volume.level);
    });
    // A volume key elsewhere changes the setting and tells the section: the
    // open page's slider follows.
    ui.Then([&](UiHarness&) {
        settings.SetInt(SettingSection::SoundVideo, SettingKey::VoiceVolume, 60);
        settings.NotifySectionChanged(SettingSection::SoundVideo);
        EXPECT_EQ(60, d.VolumeSlider()->GetValue());
    });
    EXPECT_EQ(Dialog::kEndWindowClosed, ui.RunThenClose(d));
    // Closed, the page no longer listens.
    settings.SetInt(SettingSection::SoundVideo, SettingKey::VoiceVolume, 20);
    // d still exists after closing, so a listener left registered would move its slider to 20
    // instead of leaving it at 60.
    settings.NotifySectionChanged(SettingSection::SoundVideo);
    EXPECT_EQ(60, d.VolumeSlider()->GetValue());
}

TEST_F(AVPrefDlgTest, TappingTheVoiceStepsThroughTheVoicesAndStoresItsId) {
    ASSERT_EQ("Adam", guide->CurrentVoiceName());
    AVPrefDlg d(*guide, settings, nullptr);
    ui.Then([&](UiHarness& h) {
        EXPECT_EQ("Adam", d.VoiceButton()->GetStateText()) << "the current voice is shown";
        EXPECT_EQ("Voice", d.VoiceButton()->Caption()->Text());
        const struct {
            const char* shown;
            const char* id;
        } taps[] = {{"Eve", "woman"}, {"No voice", ""}, {"Adam", "man"}};
        // Each tap starts from the voice the previous one chose, beginning at Adam, so the rows
        // must keep this order. Three taps make the full circle back to Adam.
        for (const auto& t : taps) {
            SCOPED_TRACE(t.shown);
            TapOn(h, d.VoiceButton());
            EXPECT_EQ(t.shown, d.VoiceButton()->GetStateText());
            EXPECT_EQ(t.id, settings.GetString(SettingSection::Navigation, SettingKey::VoiceName));
            EXPECT_EQ(t.id, guide->CurrentVoiceId());
        }
        EXPECT_TRUE(d.IsRunning()) << "the voice button never ends the page";
    });
    EXPECT_EQ(Dialog::kEndWindowClosed, ui.RunThenClose(d));
}

TEST_F(AVPrefDlgTest, TheSwitchEnablesTheRangeButtonAndIsStoredOnBack) {
    settings.SetInt(SettingSection::SoundVideo, SettingKey::VoiceVolInterpEnabled, 0);
    AVPrefDlg d(*guide, settings, nullptr);
    ui.Then([&](UiHarness& h) {
        EXPECT_EQ(0, d.SwitchButton()->CurrentState());
        EXPECT_FALSE(d.RangeButton()->IsEnabled());
        TapOn(h, d.SwitchButton());
        EXPECT_EQ(1, d.SwitchButton()->CurrentState());
        EXPECT_TRUE(d.RangeButton()->IsEnabled());
        // Until the page is left, the new state lives in the button alone; the tap on Back is what
        // writes it.
        EXPECT_EQ(0, settings.GetInt(SettingSection::SoundVideo, SettingKey::VoiceVolInterpEnabled))
            << "not stored before leaving";
        TapOn(h, d.BackButton());
    });
    // Run rather than RunThenClose, because the tap on Back ends the page and its end code is what
    // is checked.
    EXPECT_EQ(Dialog::kEndBack, ui.Run(d));
    EXPECT_EQ(1, settings.GetInt(SettingSection::SoundVideo, SettingKey::VoiceVolInterpEnabled));
}

// BackBack on the range ends the audio page with it, storing the page.
TEST_F(AVPrefDlgTest, BackBackOnTheRangeEndsTheAudioPageToo) {
    // The switch has to be on, since the range button is disabled without it and the tap could not
    // open the range.
    settings.SetInt(SettingSection::SoundVideo, SettingKey::VoiceVolInterpEnabled, 1);
    AVPrefDlg d(*guide, settings, nullptr);
    ui.Then([&](UiHarness& h) {
        // No change event follows here, so 70 can be found in the settings afterwards only if
        // ending the page stores the slider.
        d.VolumeSlider()->SetValue(70);
        TapOn(h, d.RangeButton());
    });
    // A separate step, because the range dialog has to be open on top of the audio page before its
    // button can be tapped.
    ui.Then([&](UiHarness& h) {
        auto* range = dynamic_cast<VolumeInterpolationSettingsDlg*>(h.TopDialog());
        ASSERT_NE(range, nullptr);
        TapOn(h, range->BackBackButton());
    });
    // One tap ends both dialogs: the audio page finishes with the back-to-map code instead of
    // staying open when the range closes.
    EXPECT_EQ(Dialog::kEndBackToMap, ui.Run(d));
    EXPECT_EQ(70, settings.GetInt(SettingSection::SoundVideo, SettingKey::VoiceVolume));
}

TEST_F(AVPrefDlgTest, TheRangesBeginningNeverPassesItsEnd) {
    settings.SetInt(SettingSection::SoundVideo, SettingKey::VoiceVolInterpSpeedRangeBegin, 50);
    settings.SetInt(SettingSection::SoundVideo, SettingKey::VoiceVolInterpSpeedRangeEnd, 130);
    VolumeInterpolationSettingsDlg d(settings);
    // Reads both limits back from the settings right after each move, so the range is stored at
    // once, unlike the switch on the audio page.
    auto stored = [this] {
        return std::pair(
            settings.GetInt(SettingSection::SoundVideo, SettingKey::VoiceVolInterpSpeedRangeBegin),
            settings.GetInt(SettingSection::SoundVideo, SettingKey::VoiceVolInterpSpeedRangeEnd));
    };
    ui.Then([&](UiHarness&) {
        EXPECT_EQ("Louder from 50 km/h", d.MinLabel()->Text());
        EXPECT_EQ("Loudest from 130 km/h", d.MaxLabel()->Text());
        const struct {
            const char* name;
            bool moveEnd;
            int value;
            std::pair<int, int> range;
        } moves[] = {
            {"end down below the beginning", true, 40, {40, 40}},
            {"end up again", true, 220, {40, 220}},
            {"beginning above the end", false, 230, {220, 220}},
            {"beginning down", false, 0, {0, 220}},
        };
        // The moves build on each other, starting from 50 to 130. Setting the end to 40 pulls the
        // beginning down with it, and raising the end to 220 leaves the beginning at 40. Setting
        // the beginning to 230 does not push the end up: the beginning is held at 220. The end
        // therefore wins in both directions.
        for (const auto& m : moves) {
            SCOPED_TRACE(m.name);
            Slider* s = m.moveEnd ? d.MaxSlider() : d.MinSlider();
            s->SetValue(m.value);
            d.OnControlEvent(s, Slider::kValueChanged);
            EXPECT_EQ(m.range, stored());
            // Both sliders are checked after every move, because the one that was not touched may
            // have to follow, and the one that was may have to jump back, as from 230 to 220.
            EXPECT_EQ(m.range.first, d.MinSlider()->GetValue());
            EXPECT_EQ(m.range.second, d.MaxSlider()->GetValue());
            EXPECT_EQ("Louder from " + std::to_string(m.range.first) + " km/h",
                      d.MinLabel()->Text());
        }
    });
    EXPECT_EQ(Dialog::kEndWindowClosed, ui.RunThenClose(d));
}

}  // namespace
