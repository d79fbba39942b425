/*
 * Checks the demo voice, from the words of each prompt to sound files the navigation code can
 * open. LayOutDemoVoice speaks the prompts into a temporary device folder, where VoiceGuide,
 * SoundVoice and PoiSoundMap must find them. Laying it out needs espeak-ng and oggenc, so those
 * tests are skipped without them, while the check of the words runs anywhere.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "base/Path.h"
#include "base/SettingsStore.h"
#include "navigation/PoiSoundMap.h"
#include "navigation/SoundVoice.h"
#include "navigation/VoiceGuide.h"
#include "navigation/VoicePrompts.h"
#include "support/TempDeviceRoot.h"
#include "tools/DemoVoice.h"

namespace {

// Lets a VoiceGuide be built without a sound device.
class SilentOutput : public PromptOutput {
public:
    int Play(const char*) override { return 0; }
};

TEST(DemoVoicePhraseTest, EveryPromptHasItsOwnWordsWithoutQuotes) {
    std::set<std::string> phrases;
    std::set<std::string> names;
    for (const VoicePromptRow& row : VoicePromptTable()) {
        SCOPED_TRACE(row.name);
        const std::string phrase = DemoVoicePhrase(row.name);
        EXPECT_FALSE(phrase.empty());
        EXPECT_EQ(phrase.find('\''), std::string::npos);
        // A name may stand in several rows of the table. Its phrase is compared only the first
        // time, or it would clash with itself.
        if (names.insert(row.name).second) {
            EXPECT_TRUE(phrases.insert(phrase).second) << phrase;
        }
    }
    // A name that is not in the table gets no words.
    EXPECT_EQ(DemoVoicePhrase("left_100"), "");
}

TEST(DemoVoiceTest, TheDemoVoiceIsFoundAndEveryPromptOfTheTableOpensAsOgg) {
    if (!DemoVoiceToolsAvailable()) GTEST_SKIP() << "espeak-ng or oggenc (vorbis-tools) is missing";
    TempDeviceRoot root;
    std::string error;
    ASSERT_TRUE(LayOutDemoVoice(root.HostPath("\\SDMMC\\Trovika"), error)) << error;

    SettingsStore settings("\\trovika.opt", "\\default.opt");
    VoiceGuide guide(settings, nullptr, std::make_unique<SilentOutput>());
    // The folder is searched here, so the voice has to be laid out before.
    ASSERT_EQ(guide.FindVoices(kDemoVoiceLanguage), 1);
    ASSERT_EQ(guide.GetVoiceCount(), 1);
    EXPECT_EQ(guide.CurrentVoiceId(), kDemoVoiceId);
    EXPECT_EQ(guide.CurrentVoiceName(), "English woman (demo)");

    // Declared outside the loop because each voice is given its address.
    const SoundFormat output;
    uint8_t out[SoundVoice::kBufferBytes];
    uint8_t scratch[2 * SoundVoice::kBufferBytes];
    for (const VoicePromptRow& row : VoicePromptTable()) {
        SCOPED_TRACE(row.name);
        const std::string path =
            JoinPath(JoinPath(guide.VoiceRoot(), guide.CurrentVoiceId()), row.name + ".ogg");
        SoundVoice voice;
        voice.SetOutputFormat(&output);
        ASSERT_EQ(voice.Open(path.c_str()), 0);
        EXPECT_GT(voice.Render(out, scratch), 0);
        voice.ActiveSource()->Close();
    }
    PoiSoundMap poi(guide.CurrentVoiceId(), guide.VoicesBase(), guide.VoiceRoot());
    EXPECT_TRUE(IsFile(poi.GetSoundPath(1)));
}

// A second layout keeps the spoken prompts; a missing prompt or a change of
// what they are made from (the words, the versions of the speaker and the
// encoder, all kept in "voice-source.txt") has them spoken again.
TEST(DemoVoiceTest, TheVoiceIsSpokenAgainOnlyWhenWhatItIsMadeFromChanged) {
    if (!DemoVoiceToolsAvailable()) GTEST_SKIP() << "espeak-ng or oggenc (vorbis-tools) is missing";
    namespace fs = std::filesystem;
    TempDeviceRoot root;
    const std::string folder = root.HostPath("\\SDMMC\\Trovika");
    const fs::path voice = fs::path(folder) / "komunikaty" / kDemoVoiceLanguage / kDemoVoiceId;
    const fs::path marked = voice / (VoicePromptTable().front().name + ".ogg");
    const fs::path other = voice / (VoicePromptTable().back().name + ".ogg");
    std::string error;
    ASSERT_TRUE(LayOutDemoVoice(folder, error)) << error;
    // The marked prompt gets the file clock's zero time. Speaking it again writes a new time, so
    // the mark survives only if the file was left alone.
    const auto mark = [&] { fs::last_write_time(marked, fs::file_time_type()); };
    const auto kept = [&] { return fs::last_write_time(marked) == fs::file_time_type(); };

    mark();
    ASSERT_TRUE(LayOutDemoVoice(folder, error)) << error;
    EXPECT_TRUE(kept()) << "spoken again without a change";

    const struct {
        const char* change;
        // The lambdas capture nothing, so they fit a plain function pointer and get both paths as
        // arguments.
        void (*make)(const fs::path& voice, const fs::path& other);
    } cases[] = {
        {"a prompt missing", [](const fs::path&, const fs::path& o) { fs::remove(o); }},
        {"other words", [](const fs::path& v, const fs::path&) {
             std::ofstream(v / "voice-source.txt", std::ios::app) << "turn_left\tGo left.\n";
         }},
        {"another espeak-ng", [](const fs::path& v, const fs::path&) {
             // Opened for reading and writing, because writing alone would empty the file. The '#'
             // replaces one character, at offset 10, right after "espeak-ng ".
             std::fstream file(v / "voice-source.txt", std::ios::in | std::ios::out);
             file.seekp(std::string("espeak-ng ").size());
             file << '#';
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        mark();
        c.make(voice, other);
        ASSERT_TRUE(LayOutDemoVoice(folder, error)) << error;
        EXPECT_FALSE(kept()) << "not spoken again";
        EXPECT_TRUE(fs::is_regular_file(other));
        // Marked again to show that the new source was recorded; otherwise each later layout would
        // speak everything once more.
        mark();
        ASSERT_TRUE(LayOutDemoVoice(folder, error)) << error;
        EXPECT_TRUE(kept()) << "spoken again after the change was taken in";
    }
}

}  // namespace
