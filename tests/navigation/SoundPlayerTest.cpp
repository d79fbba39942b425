#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include "navigation/SoundPlayer.h"
#include "platform/audio.h"
#include "platform/devicecontrol.h"
#include "support/ScopedEnv.h"
#include "support/TempDeviceRoot.h"
#include "tools/OggEncoder.h"
#include "tools/WavWriter.h"

namespace {

constexpr size_t kBuffer = 4096;

// Polls with a deadline; the player has no completion signal of its own.
bool WaitUntilIdle(SoundPlayer& player, int seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!player.IsIdle()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// What a prompt of these output samples sounds like: whole buffers, the last
// one ending in silence. A prompt of whole buffers is followed by a silent
// one, the pass in which the voice finds its end.
std::vector<uint8_t> AsPlayed(std::vector<uint8_t> samples) {
    samples.resize((samples.size() / kBuffer + 1) * kBuffer, 128);
    return samples;
}

std::vector<uint8_t> Ramp(size_t n, int stride = 7) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * stride % 251 + 1);
    return v;
}

class SoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { platform::TakeSinkPlayedBytes(); }

    std::string Write(const std::string& name, const std::string& bytes) {
        root_.WriteFile("\\" + name, bytes);
        return "\\" + name;
    }

    // Plays one file alone and answers what the device played.
    std::vector<uint8_t> PlayAlone(const std::string& path) {
        SoundPlayer player;
        EXPECT_EQ(player.Open(), 1);
        EXPECT_GE(player.Play(path.c_str()), 0) << path;
        EXPECT_TRUE(WaitUntilIdle(player));
        return platform::TakeSinkPlayedBytes();
    }

    ScopedEnv audio_{"TROVIKA_AUDIO", "sink"};
    TempDeviceRoot root_;
    platform::SinkRecordKept kept_;
};

TEST_F(SoundPlayerTest, EachSourceLayoutPlaysAsConvertedAndResampledBytes) {
    const std::vector<uint8_t> ramp = Ramp(5000);
    std::vector<uint8_t> everySecond;
    for (size_t i = 0; i < ramp.size(); i += 2) everySecond.push_back(ramp[i]);
    // 16-bit samples whose high byte plus 128 is the ramp; the low byte is
    // dropped by the arithmetic shift.
    std::vector<int16_t> mono16;
    for (uint8_t v : ramp) mono16.push_back(int16_t((int(v) - 128) * 256 + 0x7F));
    // Stereo pairs averaging to the ramp, and pairs L = 1000, R = -1000.
    std::vector<int16_t> stereo16;
    for (uint8_t v : ramp) {
        stereo16.push_back(int16_t((int(v) - 128) * 256 + 100));
        stereo16.push_back(int16_t((int(v) - 128) * 256 - 100));
    }
    std::vector<int16_t> thousand;
    for (int i = 0; i < 300; ++i) thousand.insert(thousand.end(), {1000, -1000});
    // Stereo 8-bit pairs v - k and v + k, whose average is v.
    std::vector<uint8_t> stereo8;
    for (uint8_t v : ramp) {
        const int k = std::min<int>(v, 255 - v);
        stereo8.insert(stereo8.end(), {uint8_t(v - k), uint8_t(v + k)});
    }
    const WavChunk list{"LIST", std::string("INFOISFT\x05\0\0\0abcde\0", 17)};
    const WavChunk odd{"junk", "xyz"};  // odd size: a pad byte follows

    struct Case {
        const char* name;
        WavSpec spec;
        std::vector<uint8_t> data;
        std::vector<uint8_t> played;
    };
    const Case cases[] = {
        {"mono 8 bit at 22050 Hz plays every frame", {}, ramp, ramp},
        {"44100 Hz plays every second frame", WavSpec().Rate(44100), ramp, everySecond},
        {"mono 16 bit keeps the high byte", WavSpec().Bits(16), Pcm16Bytes(mono16), ramp},
        {"stereo 16 bit averages the channels", WavSpec().Channels(2).Bits(16),
         Pcm16Bytes(stereo16), ramp},
        {"stereo 1000 and -1000 is silence", WavSpec().Channels(2).Bits(16), Pcm16Bytes(thousand),
         std::vector<uint8_t>(300, 128)},
        {"stereo 8 bit averages the channels", WavSpec().Channels(2), stereo8, ramp},
        {"a LIST chunk before fmt", WavSpec().ChunkBeforeFormat(list), ramp, ramp},
        {"a LIST chunk between fmt and data", WavSpec().ChunkBeforeData(list), ramp, ramp},
        {"an odd chunk before data is followed by its pad byte", WavSpec().ChunkBeforeData(odd),
         ramp, ramp},
        {"an odd chunk before fmt", WavSpec().ChunkBeforeFormat(odd).ChunkBeforeFormat(list), ramp,
         ramp},
        {"a prompt of one whole buffer", {}, Ramp(kBuffer), Ramp(kBuffer)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("p.wav", MakeWav(c.spec, c.data));
        EXPECT_EQ(PlayAlone(path), AsPlayed(c.played));
    }
}

TEST_F(SoundPlayerTest, AHandMadeWavIsWrittenByteForByteAndPlays) {
    // An odd "LIST" chunk before "fmt " and an odd "data" chunk, each
    // followed by its pad byte; the RIFF size counts the pads:
    // 4 ("WAVE") + 12 (LIST) + 24 (fmt) + 12 (data) = 52.
    const std::string bytes(
        "RIFF\x34\0\0\0WAVE"
        "LIST\x03\0\0\0abc\0"
        "fmt \x10\0\0\0\x01\0\x01\0\x22\x56\0\0\x22\x56\0\0\x01\0\x08\0"
        "data\x03\0\0\0\x10\x80\xF0\0",
        60);
    const std::vector<uint8_t> samples = {0x10, 0x80, 0xF0};
    EXPECT_EQ(MakeWav(WavSpec().ChunkBeforeFormat({"LIST", "abc"}), samples), bytes);
    EXPECT_EQ(PlayAlone(Write("hand.wav", bytes)), AsPlayed(samples));
}

TEST_F(SoundPlayerTest, TheExtensionIsComparedIgnoringCase) {
    const std::vector<uint8_t> ramp = Ramp(300);
    const std::string path = Write("UPPER.WAV", MakeWav(WavSpec(), ramp));
    EXPECT_EQ(PlayAlone(path), AsPlayed(ramp));
}

TEST_F(SoundPlayerTest, UnplayableFilesAreRefusedAndLeaveTheVoiceFree) {
    const std::vector<uint8_t> ramp = Ramp(100);
    std::string truncated = MakeWav(WavSpec(), ramp).substr(0, 30);
    std::string notRiff = MakeWav(WavSpec(), ramp);
    notRiff[0] = 'X';
    std::string shortFormat = MakeWav(WavSpec(), ramp);
    shortFormat[16] = 14;  // a "fmt " chunk of 14 bytes cannot hold the format
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
    };
    const Case cases[] = {
        {"11025 Hz", "slow.wav", MakeWav(WavSpec().Rate(11025), ramp)},
        {"not PCM", "float.wav", MakeWav(WavSpec().Tag(3), ramp)},
        {"three channels", "three.wav", MakeWav(WavSpec().Channels(3), Ramp(99))},
        {"24-bit samples", "deep.wav", MakeWav(WavSpec().Bits(24), Ramp(99))},
        {"no data chunk", "cut.wav", truncated},
        {"not RIFF", "x.wav", notRiff},
        {"fmt too short", "short.wav", shortFormat},
        {"another extension", "p.mp3", MakeWav(WavSpec(), ramp)},
        {"no extension", "prompt", MakeWav(WavSpec(), ramp)},
        {"an Ogg name over WAV bytes", "w.ogg", MakeWav(WavSpec(), ramp)},
        {"an empty file", "empty.wav", ""},
    };
    SoundPlayer player;
    ASSERT_EQ(player.Open(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(player.Play(Write(c.file, c.bytes).c_str()), -1);
    }
    EXPECT_EQ(player.Play("\\missing.wav"), -1);
    // Every voice is still free: the first playable file takes voice 0.
    EXPECT_EQ(player.Play(Write("ok.wav", MakeWav(WavSpec(), ramp)).c_str()), 0);
    EXPECT_TRUE(WaitUntilIdle(player));
    EXPECT_EQ(platform::TakeSinkPlayedBytes(), AsPlayed(ramp));
}

// A file that opens yet would sound nothing is told apart from one that
// does not open: the player takes neither, and plays nothing for it.
TEST_F(SoundPlayerTest, FilesThatWouldSoundNothingAreRefusedAsHoldingNoSound) {
    std::string claims = MakeWav(WavSpec(), Ramp(100));
    claims.resize(claims.size() - 100);  // the data chunk's 100 bytes are not there
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"an empty data chunk", "empty-data.wav", MakeWav(WavSpec(), {})},
        {"an empty 16-bit data chunk", "empty16.wav", MakeWav(WavSpec().Bits(16), {})},
        {"a data chunk the file ends before", "claims.wav", claims},
        {"half a 16-bit frame", "half.wav", MakeWav(WavSpec().Bits(16), {0x10})},
    };
    if (OggEncoderAvailable()) {
        // oggenc writes the stream's headers and no audio for no samples.
        cases.push_back(
            {"an Ogg stream of no samples", "none.ogg", EncodeOgg(MakeWav(WavSpec(), {}))});
        std::vector<int16_t> three(3 * 2000, 4000);
        cases.push_back({"an Ogg stream of three channels", "three.ogg",
                         EncodeOgg(MakeWav(WavSpec().Channels(3).Bits(16), Pcm16Bytes(three)))});
    } else {
        std::printf("oggenc (vorbis-tools) is missing: the Ogg cases are not run\n");
    }
    SoundPlayer player;
    ASSERT_EQ(player.Open(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        EXPECT_EQ(player.Play(Write(c.file, c.bytes).c_str()), SoundPlayer::kNoSound);
    }
    EXPECT_TRUE(player.IsIdle());
    // Every voice is still free, and one sample is sound enough.
    const std::string one = Write("one.wav", MakeWav(WavSpec(), {200}));
    EXPECT_EQ(player.Play(one.c_str()), 0);
    EXPECT_TRUE(WaitUntilIdle(player));
    EXPECT_EQ(platform::TakeSinkPlayedBytes(), AsPlayed({200}));
}

TEST_F(SoundPlayerTest, APlayerThatIsNotOpenRefusesEveryPrompt) {
    SoundPlayer player;
    EXPECT_EQ(player.Play(Write("a.wav", MakeWav(WavSpec(), Ramp(10))).c_str()), -1);
}

TEST_F(SoundPlayerTest, AShortPromptPlaysOnceThenThePlayerIdlesAndPlaysAgain) {
    const std::vector<uint8_t> ramp = Ramp(100);
    const std::string path = Write("short.wav", MakeWav(WavSpec(), ramp));
    SoundPlayer player;
    ASSERT_EQ(player.Open(), 1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(player.Play(path.c_str()), 0);
        ASSERT_TRUE(WaitUntilIdle(player));
        EXPECT_EQ(platform::TakeSinkPlayedBytes(), AsPlayed(ramp));
    }
}

TEST_F(SoundPlayerTest, OggPromptsDecodeFromMemoryAndPlayCloseToTheirSource) {
    if (!OggEncoderAvailable()) GTEST_SKIP() << "oggenc (vorbis-tools) is missing";
    // A slow sine in 16 bits: what Vorbis keeps well.
    std::vector<int16_t> sine;
    for (int i = 0; i < 6000; ++i) sine.push_back(int16_t(8000 * std::sin(i * 0.02)));
    std::vector<uint8_t> expected;
    for (int16_t s : sine) expected.push_back(uint8_t((s >> 8) + 128));
    const std::string wav = MakeWav(WavSpec().Bits(16), Pcm16Bytes(sine));
    const std::string ogg = EncodeOgg(wav, 6);
    ASSERT_FALSE(ogg.empty());
    const std::vector<uint8_t> played = PlayAlone(Write("sine.OGG", ogg));
    ASSERT_EQ(played.size(), AsPlayed(expected).size());
    int worst = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        worst = std::max(worst, std::abs(played[i] - expected[i]));
    EXPECT_LE(worst, 4);
    EXPECT_EQ(std::vector<uint8_t>(played.begin() + long(expected.size()), played.end()),
              std::vector<uint8_t>(played.size() - expected.size(), 128));

    // A file the decoder rejects is refused.
    SoundPlayer player;
    ASSERT_EQ(player.Open(), 1);
    EXPECT_EQ(player.Play(Write("cut.ogg", ogg.substr(0, 60)).c_str()), -1);
    EXPECT_EQ(player.Play(Write("empty.ogg", "").c_str()), -1);
}

// Two Ogg files joined are a prompt of two streams, of which the first is
// played. Where the second stream's headers are cut off, the first still
// plays: the decoder reads such a file straight through, since its look
// ahead for the streams of a file it may seek in fails there, and lost the
// memory of the damaged stream's serial numbers each time.
TEST_F(SoundPlayerTest, AnOggPromptOfStreamsJoinedPlaysItsFirstStream) {
    if (!OggEncoderAvailable()) GTEST_SKIP() << "oggenc (vorbis-tools) is missing";
    const auto sine = [](int samples, double step) {
        std::vector<int16_t> v;
        for (int i = 0; i < samples; ++i) v.push_back(int16_t(8000 * std::sin(i * step)));
        return EncodeOgg(MakeWav(WavSpec().Bits(16), Pcm16Bytes(v)), 6);
    };
    const std::string first = sine(3000, 0.02);
    const std::string second = sine(2000, 0.03);
    ASSERT_GT(second.size(), 27u);
    // The second file's first page: its 27 bytes of header, the lacing
    // values and the segments they measure.
    const size_t segments = uint8_t(second[26]);
    size_t page = 27 + segments;
    for (size_t i = 0; i < segments; ++i) page += uint8_t(second[27 + i]);
    ASSERT_LT(page, second.size());
    EXPECT_EQ(PlayAlone(Write("both.ogg", first + second)).size(),
              AsPlayed(std::vector<uint8_t>(3000)).size());
    EXPECT_EQ(PlayAlone(Write("cut.ogg", first + second.substr(0, page))).size(),
              AsPlayed(std::vector<uint8_t>(3000)).size());
}

// Mixes the prompts as the player does: in voice order, each sum clamped.
std::vector<uint8_t> Mixed(const std::vector<std::vector<uint8_t>>& prompts,
                           const std::vector<size_t>& starts, size_t size) {
    std::vector<uint8_t> out(size, 128);
    for (size_t k = 0; k < prompts.size(); ++k) {
        for (size_t i = 0; i < prompts[k].size() && starts[k] + i < size; ++i) {
            const int v = out[starts[k] + i] + prompts[k][i] - 128;
            out[starts[k] + i] = uint8_t(std::clamp(v, 0, 255));
        }
    }
    return out;
}

TEST_F(SoundPlayerTest, OverlappingPromptsAreSummedAroundSilenceAndClamped) {
    // A constant 200 longer than the ring (the mixer runs up to four buffers
    // ahead, so a shorter one could end before the others start), and two
    // prompts that each begin with 255s and end with 0s: over 200 the 255s
    // clip to 255 and two 0s clip to 0.
    const std::vector<uint8_t> a(8 * kBuffer, 200);
    std::vector<uint8_t> b(200, 255);
    b.resize(400, 0);
    const std::vector<std::vector<uint8_t>> prompts = {a, b, b};
    const std::string pa = Write("a.wav", MakeWav(WavSpec(), a));
    const std::string pb = Write("b.wav", MakeWav(WavSpec(), b));
    SoundPlayer player;
    ASSERT_EQ(player.Open(), 1);
    EXPECT_EQ(player.Play(pa.c_str()), 0);
    EXPECT_EQ(player.Play(pb.c_str()), 1);
    EXPECT_EQ(player.Play(pb.c_str()), 2);
    ASSERT_TRUE(WaitUntilIdle(player));
    const std::vector<uint8_t> played = platform::TakeSinkPlayedBytes();
    ASSERT_EQ(played.size() % kBuffer, 0u);
    // The mixer may fill a buffer between two Play calls, so each later
    // prompt starts at some buffer boundary; one choice must explain every
    // byte.
    bool explained = false;
    for (size_t sb = 0; sb < played.size() && !explained; sb += kBuffer) {
        for (size_t sc = sb; sc < played.size() && !explained; sc += kBuffer) {
            explained = Mixed(prompts, {0, sb, sc}, played.size()) == played;
        }
    }
    EXPECT_TRUE(explained);
}

TEST_F(SoundPlayerTest, AFourthPromptIsRefusedAndDestructionStopsTheSoundAtOnce) {
    // Forty buffers (about 7.4 s) each: the mixer cannot finish them early.
    const std::vector<uint8_t> tone(40 * kBuffer, 140);
    const std::string path = Write("long.wav", MakeWav(WavSpec(), tone));
    size_t heard = 0;
    {
        SoundPlayer player;
        ASSERT_EQ(player.Open(), 1);
        EXPECT_EQ(player.Play(path.c_str()), 0);
        EXPECT_EQ(player.Play(path.c_str()), 1);
        EXPECT_EQ(player.Play(path.c_str()), 2);
        EXPECT_EQ(player.Play(path.c_str()), -1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<uint8_t> played;
        while (played.empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            played = platform::TakeSinkPlayedBytes();
        }
        ASSERT_FALSE(played.empty());
        ASSERT_EQ(played.size() % kBuffer, 0u);
        // The mixer may fill a buffer between two Play calls, so the first
        // buffers can hold one or two of the voices (140, 152); from then on
        // the three continue together: 140 three times over silence is 164.
        uint8_t level = 140;
        for (size_t at = 0; at < played.size(); at += kBuffer) {
            const uint8_t first = played[at];
            EXPECT_TRUE(first == 140 || first == 152 || first == 164) << int(first);
            EXPECT_GE(first, level) << "a voice stopped early at byte " << at;
            level = first;
            EXPECT_EQ(std::vector<uint8_t>(played.begin() + at, played.begin() + at + kBuffer),
                      std::vector<uint8_t>(kBuffer, first));
        }
        heard = played.size();
    }
    heard += platform::TakeSinkPlayedBytes().size();
    EXPECT_LT(heard, tone.size() / 2);
    EXPECT_TRUE(platform::TakeSinkPlayedBytes().empty()) << "nothing plays after destruction";
}

// A program without a sound device says its prompts into the sink for as
// long as it runs: none of them stays held once played.
TEST(SoundPlayer, ThePromptsASinkPlayedAreNotKept) {
    ScopedEnv audio("TROVIKA_AUDIO", "sink");
    TempDeviceRoot root;
    root.WriteFile("\\prompt.wav", MakeWav(WavSpec(), Ramp(3 * kBuffer)));
    {
        SoundPlayer player;
        ASSERT_EQ(player.Open(), 1);
        for (int i = 0; i < 3; ++i) {
            ASSERT_GE(player.Play("\\prompt.wav"), 0);
            ASSERT_TRUE(WaitUntilIdle(player));
        }
    }
    const platform::SinkRecordKept kept;
    EXPECT_TRUE(platform::TakeSinkPlayedBytes().empty());
}

TEST_F(SoundPlayerTest, TheDeviceVolumeScalesWhatIsPlayed) {
    uint32_t saved = 0;
    platform::GetWaveOutVolume(0, saved);
    platform::SetWaveOutVolume(0, 0x7FFF7FFFu);  // about half on both channels
    const std::vector<uint8_t> samples = {228, 28, 128, 255, 0};
    const std::vector<uint8_t> played = PlayAlone(Write("v.wav", MakeWav(WavSpec(), samples)));
    platform::SetWaveOutVolume(0, saved);
    ASSERT_GE(played.size(), samples.size());
    // 128 + (s - 128) * 32767 / 65535, truncated toward zero.
    EXPECT_EQ(std::vector<uint8_t>(played.begin(), played.begin() + 5),
              (std::vector<uint8_t>{177, 79, 128, 191, 65}));
}

std::vector<uint8_t> ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SoundPlayerTest, EachPromptIsToldWhenPlayedWithItsOutputSamples) {
    // 44100 Hz halves into the output's 22050; 8192 output samples end on a
    // buffer's edge, where the voice finds its end one pass later.
    const struct {
        const char* name;
        std::string bytes;
        uint32_t samples;
    } cases[] = {
        {"short.wav", MakeWav(WavSpec(), Ramp(100)), 100},
        {"long.wav", MakeWav(WavSpec(), Ramp(10000)), 10000},
        {"fast.wav", MakeWav(WavSpec().Rate(44100), Ramp(16384)), 8192},
    };
    std::vector<std::pair<std::string, uint32_t>> told;
    std::mutex lock;
    SoundPlayer player;
    player.SetPlayedHandler([&](const std::string& path, uint32_t samples) {
        std::lock_guard<std::mutex> hold(lock);
        told.emplace_back(path, samples);
    });
    ASSERT_EQ(player.Open(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.bytes);
        EXPECT_GE(player.Play(path.c_str()), 0);
        ASSERT_TRUE(WaitUntilIdle(player));
        std::lock_guard<std::mutex> hold(lock);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].first, path);
        EXPECT_EQ(told[0].second, c.samples);
        told.clear();
    }
}

// While a start-up holds the sound device's opening, a prompt waits
// undecoded: the player renders nothing (and so tells of no prompt played)
// until the device can play, then plays it whole.
TEST_F(SoundPlayerTest, APromptWaitsUndecodedWhileTheDevicesOpeningIsHeld) {
    const std::vector<uint8_t> ramp = Ramp(100);
    const std::string path = Write("held.wav", MakeWav(WavSpec(), ramp));
    ScopedEnv backend("TROVIKA_AUDIO", nullptr);
    ScopedEnv headless("TROVIKA_HEADLESS", "0");
    ScopedEnv display("DISPLAY", ":trovika-test");
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");  // the sink plays, countably
    std::atomic<int> told{0};
    platform::HoldSoundOpening();
    struct Released {
        ~Released() { platform::ReleaseSoundOpening(); }
    } released;  // also when an assertion ends the test early
    {
        SoundPlayer player;
        player.SetPlayedHandler([&told](const std::string&, uint32_t) { ++told; });
        ASSERT_EQ(player.Open(), 1);
        EXPECT_EQ(player.Play(path.c_str()), 0);
        // The prompt's one buffer would have been rendered many times over.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(told, 0);
        EXPECT_FALSE(player.IsIdle());
        platform::ReleaseSoundOpening();
        ASSERT_TRUE(WaitUntilIdle(player));
        EXPECT_EQ(told, 1);
    }
    EXPECT_EQ(platform::TakeSinkPlayedBytes(), AsPlayed(ramp));
}

TEST_F(SoundPlayerTest, SdlsDiskDriverWritesTheBytesTheSinkRecorded) {
    const std::string path = Write("d.wav", MakeWav(WavSpec().Rate(44100), Ramp(12000)));
    const std::vector<uint8_t> sunk = PlayAlone(path);
    const std::string disk = root_.HostRoot() + "/disk-audio.raw";
    {
        ScopedEnv backend("TROVIKA_AUDIO", "sdl");
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", disk.c_str());
        SoundPlayer player;
        ASSERT_EQ(player.Open(), 1) << "SDL's disk audio driver did not open";
        EXPECT_EQ(player.Play(path.c_str()), 0);
        EXPECT_TRUE(WaitUntilIdle(player));
    }
    EXPECT_TRUE(platform::TakeSinkPlayedBytes().empty());
    const std::vector<uint8_t> written = ReadHostFile(disk);
    // The driver writes silence while nothing is queued; the prompt begins
    // at its first other byte (the ramp never holds 128).
    auto first = std::find_if(written.begin(), written.end(), [](uint8_t b) { return b != 128; });
    ASSERT_GE(size_t(written.end() - first), sunk.size());
    EXPECT_EQ(std::vector<uint8_t>(first, first + long(sunk.size())), sunk);
}

TEST_F(SoundPlayerTest, SdlsDummyDriverPlaysToTheEnd) {
    const std::string path = Write("d.wav", MakeWav(WavSpec(), Ramp(1000)));
    ScopedEnv backend("TROVIKA_AUDIO", "sdl");
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    SoundPlayer player;
    ASSERT_EQ(player.Open(), 1);
    EXPECT_EQ(player.Play(path.c_str()), 0);
    EXPECT_TRUE(WaitUntilIdle(player));
    EXPECT_TRUE(platform::TakeSinkPlayedBytes().empty());
}

}  // namespace
