// The sound player's work per second of sound: three voices of 44100 Hz
// 16-bit stereo WAV converted, resampled and mixed into 22050 Hz 8-bit mono,
// against SDL_MixAudioFormat mixing the same renders; and one Ogg prompt
// decoded from memory through the player's source against Tremor read
// straight from the same bytes. The Ogg prompt is made by oggenc when the
// benchmark starts.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "base/File.h"
#include "bench/BenchDeviceRoot.h"
#include "navigation/OggSource.h"
#include "navigation/SoundVoice.h"
#include "tools/OggEncoder.h"
#include "tools/WavWriter.h"

namespace {

// Prepares sound files once in a shared Fixture, then times two pairs of routines that must yield
// identical bytes. MixAll renders the voices and takes the mixing function as a parameter, so both
// mixing benchmarks differ only in that call. The decoding pair reads the same Ogg data, once as a
// file through OggSource and once from memory through Tremor callbacks. RunMix and RunDecode
// compare both results first and skip the benchmark on a mismatch; main prints the ratios after
// all runs.
constexpr int kBuffer = SoundVoice::kBufferBytes;
constexpr int kVoices = 3;
constexpr int kSeconds = 4;

// Returns interleaved stereo, two samples per frame, with the second channel inverted at half the
// level. The step is in radians per frame: 0.01 at 44100 frames per second is about 70 Hz.
std::vector<int16_t> Tone(int frames, double step) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        const int16_t s = int16_t(9000 * std::sin(i * step));
        samples.insert(samples.end(), {s, int16_t(-s / 2)});
    }
    return samples;
}

struct Fixture {
    BenchDeviceRoot root;
    std::string wavPaths[kVoices];
    std::string oggBytes;
    Fixture() {
        for (int v = 0; v < kVoices; ++v) {
            const std::string wav = MakeWav(WavSpec().Channels(2).Bits(16).Rate(44100),
                                            Pcm16Bytes(Tone(44100 * kSeconds, 0.01 * (v + 1))));
            wavPaths[v] = "\\voice" + std::to_string(v) + ".wav";
            WriteWholeFile(wavPaths[v], wav.data(), wav.size());
        }
        std::vector<int16_t> mono;
        for (int i = 0; i < 22050 * 2; ++i) mono.push_back(int16_t(8000 * std::sin(i * 0.03)));
        oggBytes = EncodeOgg(MakeWav(WavSpec().Bits(16), Pcm16Bytes(mono)), 2);
        // Empty bytes mean that the encoder gave nothing; RunDecode tests for the same condition
        // and skips, so the missing file is not opened.
        if (!oggBytes.empty()) WriteWholeFile("\\prompt.ogg", oggBytes.data(), oggBytes.size());
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

// Renders every voice buffer by buffer and mixes with `mix`; the mixed
// buffers one after another.
template <typename Mix>
bool MixAll(Mix mix, std::vector<uint8_t>* out) {
    // Static because the voices are given its address.
    static const SoundFormat output;
    SoundVoice voices[kVoices];
    for (int v = 0; v < kVoices; ++v) {
        voices[v].SetOutputFormat(&output);
        if (voices[v].Open(TheFixture().wavPaths[v].c_str()) != 0) return false;
    }
    uint8_t buffer[kBuffer];
    uint8_t voice[kBuffer];
    uint8_t scratch[2 * kBuffer];
    // A full buffer from at least one voice calls for another round, and a short one marks that
    // voice's end. A sound that fills its last buffer exactly therefore costs one more round.
    // Voices that have ended are still asked to render, and a count of 0 or less is not mixed.
    for (bool more = true; more;) {
        // 128 is the zero level of unsigned 8-bit sound, so whatever no voice covers stays silent.
        std::memset(buffer, 128, kBuffer);
        more = false;
        for (SoundVoice& v : voices) {
            const int n = v.Render(voice, scratch);
            if (n > 0) mix(buffer, voice, n);
            more = more || n == kBuffer;
        }
        if (out != nullptr) out->insert(out->end(), buffer, buffer + kBuffer);
        benchmark::DoNotOptimize(buffer);
    }
    for (SoundVoice& v : voices) v.ActiveSource()->Close();
    return true;
}

void SdlMix(uint8_t* buffer, const uint8_t* voice, int n) {
    SDL_MixAudioFormat(buffer, voice, AUDIO_U8, Uint32(n), SDL_MIX_MAXVOLUME);
}

template <typename Mix>
void RunMix(benchmark::State& state, Mix mix) {
    std::vector<uint8_t> ours, peer;
    // These passes collect output to compare byte for byte; the timed ones pass nullptr and leave
    // the copying out, but still include opening the files.
    if (!MixAll(MixSamples, &ours) || !MixAll(SdlMix, &peer) || ours != peer) {
        state.SkipWithError("the two mixes differ");
        return;
    }
    for (auto _ : state) MixAll(mix, nullptr);
    // Real time per second of sound is the reported time / kSeconds.
    state.counters["buffers"] = double(ours.size() / kBuffer);
    // CPU time per iteration over the seconds of sound, in percent.
    state.counters["cpu_percent_of_playing_time"] =
        benchmark::Counter(kSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
}

void ThreeVoicesMixed(benchmark::State& state) { RunMix(state, MixSamples); }
BENCHMARK(ThreeVoicesMixed)->Unit(benchmark::kMillisecond);

void ThreeVoicesMixedBySdl(benchmark::State& state) { RunMix(state, SdlMix); }
BENCHMARK(ThreeVoicesMixedBySdl)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> DecodeWithSource() {
    OggSource source;
    source.Open("\\prompt.ogg");
    std::vector<uint8_t> pcm;
    uint8_t chunk[kBuffer];
    for (int n; (n = source.Read(chunk, kBuffer)) > 0;) pcm.insert(pcm.end(), chunk, chunk + n);
    source.Close();
    return pcm;
}

struct Memory {
    const std::string* bytes;
    size_t pos = 0;
};

// Follows the fread contract that Tremor expects: it returns items, not bytes. The request is cut
// to what remains, so with 100 bytes left a request for 4096 items of size 1 returns 100, and the
// next one returns 0, the end of the data.
size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
    auto* m = static_cast<Memory*>(source);
    const size_t n = std::min(size * count, m->bytes->size() - m->pos);
    std::memcpy(out, m->bytes->data() + m->pos, n);
    m->pos += n;
    return n / size;
}

std::vector<uint8_t> DecodeWithTremor() {
    Memory memory{&TheFixture().oggBytes};
    OggVorbis_File stream;
    // Without a seek callback Tremor treats the data as a stream that it can only read forwards.
    // There is no close callback because the bytes belong to the fixture.
    const ov_callbacks callbacks{ReadMemory, nullptr, nullptr, nullptr};
    std::vector<uint8_t> pcm;
    if (ov_open_callbacks(&memory, &stream, nullptr, 0, callbacks) != 0) return pcm;
    char chunk[kBuffer];
    int logical = 0;
    // Zero is the end of the stream and a negative value an error; both end the loop.
    for (long n; (n = ov_read(&stream, chunk, kBuffer, &logical)) > 0;) {
        pcm.insert(pcm.end(), chunk, chunk + n);
    }
    ov_clear(&stream);
    return pcm;
}

template <typename Decode>
void RunDecode(benchmark::State& state, Decode decode) {
    if (TheFixture().oggBytes.empty()) {
        state.SkipWithError("oggenc (vorbis-tools) is missing");
        return;
    }
    const std::vector<uint8_t> ours = DecodeWithSource();
    if (ours.empty() || ours != DecodeWithTremor()) {
        state.SkipWithError("the two decodings differ");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(decode());
    // Counts decoded bytes, not the compressed input.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ours.size()));
}

void OggPromptFromFile(benchmark::State& state) { RunDecode(state, DecodeWithSource); }
BENCHMARK(OggPromptFromFile)->Unit(benchmark::kMillisecond);

void OggPromptByTremor(benchmark::State& state) { RunDecode(state, DecodeWithTremor); }
BENCHMARK(OggPromptByTremor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("ThreeVoicesMixed", "ThreeVoicesMixedBySdl");
    reporter.PrintRatio("OggPromptFromFile", "OggPromptByTremor");
    benchmark::Shutdown();
    return 0;
}
