/*
 * Drives a voice guide towards manoeuvres one position update at a time and compares the prompts
 * it asks for with the expected names. A test describes the road ahead as an outlook, which is
 * turned into route progress and handed to the guide; a recording output then collects the paths
 * of the prompts in a list owned by the fixture. The guide remembers what it has announced, so the
 * order of updates matters and cases that must not affect each other get a guide of their own.
 * Other tests cover volume control, finding and naming voices in a temporary device root, POI
 * sounds, and the log lines written when the real sound player takes or refuses a prompt.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/DeviceControl.h"
#include "base/Path.h"
#include "base/SettingsStore.h"
#include "navigation/PoiSoundMap.h"
#include "navigation/VoiceGuide.h"
#include "navigation/VoicePrompts.h"
#include "support/TempDeviceRoot.h"
#include "tests/navigation/PromptFakes.h"
#include "tools/WavWriter.h"

namespace {

// Hands the guide a route progress holding the outlook's manoeuvres, the way
// the map screen hands over the navigation model's progress.
void Say(VoiceGuide& guide, const ManeuverOutlook& outlook, double speedKmh) {
    // The progress lives only for this call, so each update is built afresh and nothing carries
    // over except what the guide itself remembers.
    RouteProgress progress;
    progress.next.code = outlook.next.code;
    progress.next.distanceM = outlook.next.distanceM;
    progress.next.legM = outlook.next.legM;
    progress.next.atX = outlook.next.atX;
    progress.next.atY = outlook.next.atY;
    progress.nextValid = 1;
    progress.second.code = outlook.second.code;
    progress.second.distanceM = outlook.second.distanceM;
    progress.second.legM = outlook.second.legM;
    progress.second.atX = outlook.second.atX;
    progress.second.atY = outlook.second.atY;
    // A code of -1 marks the absence of a second manoeuvre; the first one is always passed as
    // valid.
    progress.secondValid = outlook.second.code != -1 ? 1 : 0;
    guide.OnRouteProgress(&progress, speedKmh);
}

// Guides made here write into played_ through a pointer, so they must not outlive the fixture.
// Tests hold them as locals, which are gone before the fixture's members.
class VoiceGuideTest : public ::testing::Test {
protected:
    // Without a volume device the guide still speaks, which is how the tests about prompts alone
    // use it.
    std::unique_ptr<VoiceGuide> MakeGuide(DeviceControl* volume = nullptr) {
        return std::make_unique<VoiceGuide>(settings_, volume,
                                            std::make_unique<RecordingOutput>(&played_));
    }

    // The prompt names played since the last call.
    std::vector<std::string> TakePlayed() {
        std::vector<std::string> names;
        for (const std::string& p : played_) names.push_back(GetBaseName(p));
        // Emptying the list makes each call report just the prompts since the one before, so a
        // test can tie a prompt to the update that caused it.
        played_.clear();
        return names;
    }

    // Drives towards the manoeuvre in 10 m steps at 50 km/h; the prompt said
    // at each remaining distance.
    std::map<int, std::string> Approach(VoiceGuide& guide, ManeuverOutlook outlook) {
        // Distances at which nothing is said get no entry, so comparing whole maps also catches a
        // prompt that should not have been there. Two prompts at one position would be run
        // together into one string and fail the comparison too.
        std::map<int, std::string> said;
        // The drive starts at the full length of the leg, so the distance given in the outlook is
        // a placeholder that gets overwritten. A leg of 1500 m gives positions at 1500, 1490 and
        // so on down to 0.
        for (int dist = outlook.next.legM; dist >= 0; dist -= 10) {
            outlook.next.distanceM = dist;
            Say(guide, outlook, 50);
            for (const std::string& name : TakePlayed()) said[dist] += name;
        }
        return said;
    }

    // The device root comes first because the settings paths are meant to lie inside it, and
    // members are destroyed in reverse order.
    TempDeviceRoot root_;
    SettingsStore settings_{"\\trovika.opt", "\\default.opt"};
    std::vector<std::string> played_;
};

TEST_F(VoiceGuideTest, TheTableHoldsEveryRowOnceByItsKeys) {
    const std::vector<VoicePromptRow>& table = VoicePromptTable();
    EXPECT_EQ(table.size(), 129u);
    std::map<std::tuple<int, int, int>, std::string> keys;
    for (const VoicePromptRow& row : table) {
        // The three keys together pick a prompt, so a second row with the same keys could not be
        // told from the first; emplace reports it by returning false.
        EXPECT_TRUE(
            keys.emplace(std::tuple(row.code, row.secondCode, row.distanceClass), row.name).second)
            << row.name;
    }
}

TEST_F(VoiceGuideTest, EachDistanceClassIsAnnouncedOnceOnTheWayToATurn) {
    auto guide = MakeGuide();
    // T = 60: "left_600" once below 660 m, "left_200" below 260 m, "left_0"
    // below 60 m; positions arrive every 10 m inside each window.
    const std::map<int, std::string> expected = {
        {650, "left_600"}, {250, "left_200"}, {50, "left_0"}};
    // The first position below 660 m is 650, below 260 m it is 250 and below 60 m it is 50; the
    // positions that follow in each window stay silent.
    EXPECT_EQ(Approach(*guide, {{maneuver::kLeft, 0, 1500}, {-1, 0, 0}}), expected);
}

TEST_F(VoiceGuideTest, CloseManoeuvresAreJoinedByTheDistanceBetweenThem) {
    struct Case {
        const char* name;
        ManeuverOutlook outlook;
        std::map<int, std::string> said;
    };
    // The leg of the second manoeuvre is its distance from the first, and it decides the joining:
    // 40 m gives right_left_200, 150 m gives right_left_prepare_200 and 250 m leaves right_200
    // alone. Only the 200 m prompt is joined here; the 600 m and the final one name the first
    // manoeuvre by itself. For the roundabout both prompts carry the exit, which comes from the
    // second manoeuvre's code.
    const Case cases[] = {
        {"a left 40 m after the right (within Js = 45)",
         {{maneuver::kRight, 0, 1000}, {maneuver::kLeft, 0, 40}},
         {{650, "right_600"}, {250, "right_left_200"}, {50, "right_0"}}},
        {"a left 150 m after the right (within J = 200)",
         {{maneuver::kRight, 0, 1000}, {maneuver::kLeft, 0, 150}},
         {{650, "right_600"}, {250, "right_left_prepare_200"}, {50, "right_0"}}},
        {"a left 250 m after the right is announced alone",
         {{maneuver::kRight, 0, 1000}, {maneuver::kLeft, 0, 250}},
         {{650, "right_600"}, {250, "right_200"}, {50, "right_0"}}},
        {"a roundabout left at its third exit",
         {{maneuver::kRoundabout, 0, 1000}, {5, 0, 100}},
         {{250, "round_200_exit_3"}, {50, "round_exit_3"}}},
        {"a short leg ending in a right turn is prepared 20 m into it",
         {{maneuver::kRight, 0, 150}, {-1, 0, 0}},
         {{150, "right_prepare"}, {50, "right_0"}}},
        {"turning back is said at the start of the leg",
         {{maneuver::kTurnBack, 0, 1000}, {-1, 0, 0}},
         {{1000, "turn_back"}}},
        {"a long leg says to go on straight 150 m into it",
         {{maneuver::kKeepRight, 0, 3000}, {-1, 0, 0}},
         {{2900, "stright_100"},
          {2050, "keep_right_2000"},
          {650, "keep_right_600"},
          {250, "keep_right_200"},
          {50, "keep_right_0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new guide for each case, since the repeat filter of a used one could swallow prompts
        // of the next.
        auto guide = MakeGuide();
        EXPECT_EQ(Approach(*guide, c.outlook), c.said);
    }
}

TEST_F(VoiceGuideTest, AManoeuvreKnownByItsJunctionIsAnnouncedOncePerBandAndNeverOncePassed) {
    // Each step is one position update: the manoeuvre ahead (code, metres
    // to it, its leg, its junction) and the one after it, and what is said.
    struct Step {
        // The order inside the braces is code, distance, leg length, then the two coordinates of
        // the junction. {100, 250, 1500, 7, 9} is a right turn 250 m ahead on a 1500 m leg, at
        // junction 7,9.
        ManeuverAhead next;
        ManeuverAhead second;
        const char* said;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const ManeuverAhead none{-1, 0, 0, 0, 0};
    // The junction, not the leg, identifies a manoeuvre: at 240 m the leg has shrunk from 1500 to
    // 300 m, yet junction 7,9 has already had its 200 m prompt. Once the final prompt was given
    // and another manoeuvre took its place, the junction counts as passed and stays silent even if
    // a route brings it back at 30 m. If only the 200 m prompt was given, it is not passed, and
    // its final prompt is still due. Of close manoeuvres in the same direction only the first gets
    // a final prompt, while a left after a right keeps its own.
    const Case cases[] = {
        {"a recalculation names the same turn with another leg: no band twice",
         {{{100, 250, 1500, 7, 9}, none, "right_200"},
          {{100, 240, 300, 7, 9}, none, ""},
          {{100, 50, 300, 7, 9}, none, "right_0"},
          {{100, 45, 290, 7, 9}, none, ""}}},
        {"a turn driven past is not said late by a route that has it ahead",
         {{{100, 50, 1500, 7, 9}, none, "right_0"},
          {{-100, 590, 600, 20, 9}, none, ""},
          {{100, 30, 200, 7, 9}, none, ""},
          {{-100, 250, 600, 20, 9}, none, "left_200"}}},
        {"a turn left far behind the now band is still said when it comes back",
         {{{100, 250, 1500, 7, 9}, none, "right_200"},
          {{-100, 650, 1000, 20, 9}, none, "left_600"},
          {{100, 50, 300, 7, 9}, none, "right_0"}}},
        {"two keep-rights 34 m apart, joined at 200 m, get one now",
         {{{102, 250, 337, 7, 9}, {102, 0, 34, 8, 9}, "keep_right_right_200"},
          {{102, 50, 337, 7, 9}, {102, 0, 34, 8, 9}, "keep_right_0"},
          {{102, 30, 34, 8, 9}, none, ""}}},
        {"three rights 13 m and 9 m apart (one crossing) get one now",
         {{{100, 50, 150, 7, 9}, {100, 0, 13, 8, 9}, "right_0"},
          {{100, 13, 13, 8, 9}, {100, 0, 9, 9, 9}, ""},
          {{100, 9, 9, 9, 9}, none, ""},
          {{18, 250, 600, 20, 9}, none, "end_200"}}},
        {"a left 34 m after a right keeps its own now",
         {{{100, 250, 337, 7, 9}, {-100, 0, 34, 8, 9}, "right_left_200"},
          {{100, 50, 337, 7, 9}, {-100, 0, 34, 8, 9}, "right_0"},
          {{-100, 30, 34, 8, 9}, none, "left_0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One guide lives through all steps of a case, because what it remembers between them is
        // what is being tested.
        auto guide = MakeGuide();
        for (const Step& step : c.steps) {
            Say(*guide, {step.next, step.second}, 50);
            std::string said;
            for (const std::string& name : TakePlayed()) said += name;
            EXPECT_EQ(said, step.said) << "at " << step.next.distanceM << " m";
        }
    }
}

// Out and back through one junction: the right turn there is driven past
// on the way out; on the route back (a new route) the left turn at the same
// junction is said, while on the way out's own route it stays unsaid.
TEST_F(VoiceGuideTest, AJunctionPassedOnOneRouteIsAnnouncedOnTheNext) {
    const ManeuverAhead none{-1, 0, 0, 0, 0};
    // The same drive runs twice and differs only in whether a new route is started, so the
    // difference in the result comes from StartRoute.
    for (const bool newRoute : {false, true}) {
        SCOPED_TRACE(newRoute);
        auto guide = MakeGuide();
        Say(*guide, {{100, 50, 1500, 7, 9}, none}, 50);
        // With the end of the route now the manoeuvre ahead, the right turn at 7,9 lies behind the
        // vehicle.
        Say(*guide, {{18, 900, 1000, 20, 9}, none}, 50);
        // Drops the prompts said so far, so the check below sees only the last update.
        TakePlayed();
        if (newRoute) guide->StartRoute();
        Say(*guide, {{-100, 250, 1200, 7, 9}, none}, 50);
        EXPECT_EQ(TakePlayed(),
                  newRoute ? std::vector<std::string>{"left_200"} : std::vector<std::string>{});
    }
}

TEST_F(VoiceGuideTest, AtWalkingSpeedNothingIsSaidAndTheVolumeStays) {
    // Declared before the guide, so that it still exists when the guide's destructor puts the
    // volume back.
    FakeVolume volume;
    auto guide = MakeGuide(&volume);
    // The constructor already sets the volume, so later calls are counted from here.
    const int setsAtStart = volume.sets;
    ManeuverOutlook outlook{{maneuver::kLeft, 50, 1500}, {-1, 0, 0}};
    Say(*guide, outlook, 5);
    // No progress at all is accepted too and leaves both the voice and the volume alone, even at
    // 50 km/h.
    guide->OnRouteProgress(nullptr, 50);
    EXPECT_TRUE(TakePlayed().empty());
    EXPECT_EQ(volume.sets, setsAtStart);
    Say(*guide, outlook, 5.5);
    // The update at 5 km/h did not use up the prompt: the same position is announced as soon as
    // the speed is above 5.
    EXPECT_EQ(TakePlayed(), std::vector<std::string>{"left_0"});
}

TEST_F(VoiceGuideTest, TheVolumeFollowsTheSpeedBetweenTheBeginAndEndSpeeds) {
    settings_.SetInt(SettingSection::SoundVideo, SettingKey::VoiceVolume, 50);
    FakeVolume volume;
    auto guide = MakeGuide(&volume);
    EXPECT_EQ(volume.level, 50) << "VoiceVolume is set at construction";
    const ManeuverOutlook far{{maneuver::kLeft, 5000, 9000}, {-1, 0, 0}};
    // 50 + (100 - 50) / (120 - 40) x (v - 40).
    for (const auto& [speed, level] :
         std::vector<std::pair<double, int>>{{80, 75}, {30, 50}, {130, 100}, {41, 50}, {119, 99}}) {
        SCOPED_TRACE(speed);
        Say(*guide, far, speed);
        EXPECT_EQ(volume.level, level);
    }
    // The guide is not rebuilt, so the switch has to take effect at the next update; at 130 km/h
    // the volume then falls back to VoiceVolume.
    settings_.SetInt(SettingSection::SoundVideo, SettingKey::VoiceVolInterpEnabled, 0);
    Say(*guide, far, 130);
    EXPECT_EQ(volume.level, 50);
}

TEST_F(VoiceGuideTest, TheDeviceVolumeIsPutBackOnlyWhenItCouldBeRead) {
    FakeVolume readable;
    // Resetting at once runs the constructor, which sets the voice volume, and then the
    // destructor, which puts the old one back.
    MakeGuide(&readable).reset();
    EXPECT_EQ(readable.level, 30);
    FakeVolume unreadable;
    // A level of -1 stands for a device whose volume cannot be read. There is nothing to restore
    // then, and writing -1 back would be wrong.
    unreadable.level = -1;
    MakeGuide(&unreadable).reset();
    EXPECT_EQ(unreadable.level, 100) << "left at VoiceVolume";
    // Without a volume device the guide reports 0.
    EXPECT_EQ(MakeGuide()->GetVolume(), 0);
}

TEST_F(VoiceGuideTest, WithVoiceOffNothingPlaysButTheRepeatFilterAdvances) {
    auto guide = MakeGuide();
    ManeuverOutlook outlook{{maneuver::kLeft, 650, 1500}, {-1, 0, 0}};
    settings_.SetInt(SettingSection::SoundVideo, SettingKey::VoiceEnabled, 0);
    Say(*guide, outlook, 50);
    // The test prompt ignores the setting, so it is the one prompt expected although the voice is
    // off.
    guide->PlayTestPrompt();
    EXPECT_EQ(TakePlayed(), std::vector<std::string>{"right_0"}) << "the test prompt plays";
    settings_.SetInt(SettingSection::SoundVideo, SettingKey::VoiceEnabled, 1);
    // 640 m lies in the same window as 650 m, whose prompt was used up while the voice was off.
    // Switching the voice on therefore does not bring a late left_600.
    outlook.next.distanceM = 640;
    Say(*guide, outlook, 50);
    EXPECT_TRUE(TakePlayed().empty());
}

TEST_F(VoiceGuideTest, PromptsPreferTheOggFileOfTheCurrentVoice) {
    root_.WriteFile("\\SDMMC\\Trovika\\komunikaty\\en_GB\\woman\\welcome.ogg", "x");
    root_.WriteFile("\\SDMMC\\Trovika\\komunikaty\\en_GB\\woman\\byebye.wav", "x");
    auto guide = MakeGuide();
    // Prompt paths are built from the current voice, so the voices have to be found first; with
    // none chosen yet, the first one found becomes current.
    ASSERT_EQ(guide->FindVoices("en_GB"), 1);
    guide->Play(guide->GetEventPromptPath(voice_event::kWelcome));
    guide->Play(guide->GetEventPromptPath(voice_event::kByeBye));
    guide->Play(guide->GetEventPromptPath(voice_event::kSatelliteOff));
    guide->Play(guide->GetEventPromptPath(7));
    // Four calls leave three entries. A prompt with neither file still gets its .wav path, while
    // the event number 7 yields nothing to play.
    EXPECT_EQ(played_, (std::vector<std::string>{
                           "\\SDMMC\\Trovika\\komunikaty\\en_GB\\woman\\welcome.ogg",
                           "\\SDMMC\\Trovika\\komunikaty\\en_GB\\woman\\byebye.wav",
                           "\\SDMMC\\Trovika\\komunikaty\\en_GB\\woman\\satellite_off.wav"}));
}

TEST_F(VoiceGuideTest, APromptThePlayerRefusesIsLoggedAsNotPlayed) {
    // A damaged Ogg file, and a prompt the voice has no file for.
    root_.WriteFile("\\SDMMC\\Trovika\\komunikaty\\en_GB\\woman\\welcome.ogg", "not ogg");
    root_.WriteFile("\\SDMMC\\Trovika\\komunikaty\\en_GB\\woman\\byebye.wav", "x");
    // This guide has the real sound player behind it instead of the recording output, because the
    // refusal comes from the player reading the file.
    VoiceGuide guide(settings_, nullptr, MakeSoundPlayerOutput());
    ASSERT_EQ(guide.FindVoices("en_GB"), 1);
    ::testing::internal::CaptureStderr();
    guide.Play(guide.GetEventPromptPath(voice_event::kWelcome));
    std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("voice: could not play welcome"), std::string::npos) << told;
    // A prompt the voice does not have is silent without a word.
    ::testing::internal::CaptureStderr();
    // Capturing was started again just before, since fetching the text ends a capture.
    guide.Play(guide.GetEventPromptPath(voice_event::kSatelliteOff));
    told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, "");
}

// A drive's record tells the announcements heard: a refused prompt is not
// among them, nor one that holds no sound, nor one the voice lacks, nor any
// while the voice is off. A prompt not played is not tried again at the
// next fix.
TEST_F(VoiceGuideTest, OnlyAnnouncementsThePlayerTookAreToldAsAnnounced) {
    const std::string voice = "\\SDMMC\\Trovika\\komunikaty\\en_GB\\woman\\";
    root_.WriteFile(voice + "left_600.ogg", "not ogg");
    // 2205 samples at 22050 Hz are a tenth of a second. They are all silence, but the prompt
    // counts as played because the player goes by whether there are samples, not by how loud they
    // are.
    root_.WriteFile(voice + "left_200.wav", MakeWav(WavSpec(), std::vector<uint8_t>(2205, 0x80)));
    // A valid WAV file without samples, which the player reports differently from a file it cannot
    // open.
    root_.WriteFile(voice + "left_0.wav", MakeWav(WavSpec(), {}));
    VoiceGuide guide(settings_, nullptr, MakeSoundPlayerOutput());
    ASSERT_EQ(guide.FindVoices("en_GB"), 1);
    // A left turn at 7.42 E, 43.73 N at the end of a 1500 m leg.
    ManeuverOutlook outlook{{maneuver::kLeft, 0, 1500, 742000, 4373000}, {-1, 0, 0}};
    // The player's own line of a prompt it finished ("voice: played ...")
    // comes from its thread whenever the sound ends: what the guide told
    // is the rest.
    const auto toldByGuide = [] {
        // Each call ends the running capture, so a new one must be started before the next group
        // of updates.
        std::string told;
        std::istringstream lines(::testing::internal::GetCapturedStderr());
        for (std::string line; std::getline(lines, line);) {
            // rfind with position 0 matches only at the start of the line, so it works as a prefix
            // test.
            if (line.rfind("voice: played ", 0) != 0) told += line + "\n";
        }
        return told;
    };
    ::testing::internal::CaptureStderr();
    // 650 tries left_600 and fails, 250 plays left_200, and 50 finds left_0 without sound. 640 and
    // 40 fall into windows already tried and must add no line.
    for (const int dist : {650, 640, 250, 50, 40}) {
        outlook.next.distanceM = dist;
        Say(guide, outlook, 50);
    }
    EXPECT_EQ(toldByGuide(),
              "voice: could not play left_600\n"
              "voice: announced left_200 for the manoeuvre at 7.42000,43.73000\n"
              "voice: left_0 not played: it holds no sound\n");

    settings_.SetInt(SettingSection::SoundVideo, SettingKey::VoiceEnabled, 0);
    outlook.next.legM = 1400;  // the next turn
    ::testing::internal::CaptureStderr();
    for (const int dist : {650, 250}) {
        outlook.next.distanceM = dist;
        Say(guide, outlook, 50);
    }
    EXPECT_EQ(toldByGuide(), "");
}

TEST_F(VoiceGuideTest, VoicesAreListedByIdWithNamesFromTheirFiles) {
    const std::string base = "\\SDMMC\\Trovika\\komunikaty\\";
    root_.MakeDir(base + "pl_PL\\Woman");
    root_.MakeDir(base + "pl_PL\\man");
    root_.MakeDir(base + "pl_PL\\.hidden");
    root_.WriteFile(base + "pl_PL\\notes.txt", "x");
    auto guide = MakeGuide();
    // The language folder is found although the name asked for has a suffix. The result tells
    // whether voices were found, not how many: it is 1 here for two voices.
    ASSERT_EQ(guide->FindVoices("pl_PL_x"), 1);
    ASSERT_EQ(guide->GetVoiceCount(), 2);
    // Ids are the folder names in lower case and in sorted order. The hidden folder and the plain
    // file are not voices, and without a name file the id serves as the name.
    EXPECT_EQ(guide->GetVoiceName(0), "man");
    EXPECT_EQ(guide->GetVoiceName(1), "woman");
    // An index outside the list gives an empty name, below zero as well as past the end.
    EXPECT_EQ(guide->GetVoiceName(-1), "");
    EXPECT_EQ(guide->GetVoiceName(2), "");
    EXPECT_EQ(guide->CurrentVoiceId(), "man") << "the first voice becomes current";

    // The folder's own file is read last and wins over the language folder's.
    root_.WriteFile(base + "pl_PL\\voice-id.txt", "woman=Anna\nman=Adam\n");
    root_.WriteFile(base + "pl_PL\\Woman\\voice-id.txt", "name=Ewa\n");
    ASSERT_EQ(guide->SelectVoice("woman"), 1);
    // A second search picks up the name files just written. It keeps woman as the current voice
    // because that id is still there; otherwise the first voice, man, would have been taken again.
    ASSERT_EQ(guide->FindVoices("pl_PL"), 1);
    EXPECT_EQ(guide->GetVoiceName(0), "Adam");
    EXPECT_EQ(guide->GetVoiceName(1), "Ewa");
    EXPECT_EQ(guide->CurrentVoiceName(), "Ewa") << "the current voice is kept";

    // An unknown id is refused and leaves the current voice as it was, while the empty id further
    // down is accepted and clears the choice.
    EXPECT_EQ(guide->SelectVoice("child"), 0);
    EXPECT_EQ(guide->CurrentVoiceId(), "woman");
    // This looks for the displayed name, which comes from voice-id.txt, and not for the folder's
    // id.
    EXPECT_EQ(guide->SelectVoiceByName("Adam"), 1);
    EXPECT_EQ(guide->CurrentVoiceId(), "man");
    EXPECT_EQ(guide->SelectVoice(""), 1);
    EXPECT_EQ(guide->CurrentVoiceName(), "");

    // A search that finds nothing also empties the list and the current voice, so nothing of the
    // previous language remains.
    EXPECT_EQ(guide->FindVoices("de_DE"), 0);
    EXPECT_EQ(guide->GetVoiceCount(), 0);
    EXPECT_EQ(guide->CurrentVoiceId(), "");
}

TEST_F(VoiceGuideTest, VoicesOfSeveralVolumesFollowOneAnotherAndPromptsLeadIntoTheLast) {
    root_.MakeDir("\\A\\Trovika\\komunikaty\\en_GB\\woman");
    root_.MakeDir("\\B\\Trovika\\komunikaty\\en_GB\\man");
    // This volume has the program folder but no voices, so it must not become the place prompts
    // are read from.
    root_.MakeDir("\\C\\Trovika");
    auto guide = MakeGuide();
    ASSERT_EQ(guide->FindVoices("en_GB"), 1);
    // Voices are not sorted across volumes: woman from the first volume stays ahead of man from
    // the second.
    EXPECT_EQ(guide->GetVoiceName(0), "woman");
    EXPECT_EQ(guide->GetVoiceName(1), "man");
    EXPECT_EQ(guide->VoiceRoot(), "\\B\\Trovika\\komunikaty\\en_GB");
    EXPECT_EQ(guide->VoicesBase(), "\\B\\Trovika\\komunikaty");
}

TEST_F(VoiceGuideTest, PoiSoundsPreferWavThenTheVoiceThenTheDefaultFolder) {
    const std::string base = "\\SDMMC\\Trovika\\komunikaty";
    const std::string root = base + "\\en_GB";
    root_.WriteFile(root + "\\woman\\poi\\camera_12.ogg", "x");
    root_.WriteFile(root + "\\woman\\poi\\camera_12.wav", "x");
    root_.WriteFile(root + "\\woman\\poi\\school_7.ogg", "x");
    // There is no number after an underscore here, so this file belongs to no POI type.
    root_.WriteFile(root + "\\woman\\poi\\nounderscore.wav", "x");
    root_.WriteFile(base + "\\default\\poi\\school_7.wav", "x");
    root_.WriteFile(base + "\\default\\poi\\fuel_3.wav", "x");
    PoiSoundMap map("woman", base, root);
    // Within one folder .wav wins over .ogg, the reverse of the order for spoken prompts. The
    // folder still counts for more than the format: type 7 takes the voice's .ogg although the
    // default folder has a .wav.
    EXPECT_EQ(map.GetSoundPath(12), root + "\\woman\\poi\\camera_12.wav");
    EXPECT_EQ(map.GetSoundPath(7), root + "\\woman\\poi\\school_7.ogg");
    EXPECT_EQ(map.GetSoundPath(3), base + "\\default\\poi\\fuel_3.wav");
    EXPECT_EQ(map.GetSoundPath(4), "");
    // No folder exists for this voice, so only the default sounds are left: type 7 falls back to
    // its default file, and type 12, which only woman had, gets none.
    map.SetVoiceFolder("man");
    EXPECT_EQ(map.GetSoundPath(7), base + "\\default\\poi\\school_7.wav");
    EXPECT_EQ(map.GetSoundPath(12), "");
}

}  // namespace
