// One of the player's three voices: a prompt file being turned into the
// player's output format (unsigned 8-bit mono at 22050 Hz), one buffer at a
// time. Frames are converted by a table row chosen from the source's layout
// and resampled to the nearest frame with 14-bit fixed-point steps.
//
// Open runs on the UI thread while the voice is free; Render on the mixer
// thread while it is active. The player's lock hands it over between them.
#pragma once

#include <cstdint>

#include "navigation/OggSource.h"
#include "navigation/WavSource.h"

struct SoundFormat {
    uint32_t sampleRate = 22050;
    uint8_t channels = 1;
    uint8_t bitsPerSample = 8;
    uint8_t is16Bit = 0;
};

// Adds `n` samples of one voice into the buffer around silence (128):
// b := b + s - 128, clamped to 0..255.
void MixSamples(uint8_t* buffer, const uint8_t* voice, int n);

class SoundVoice {
public:
    static constexpr int kBufferBytes = 4096;
    static constexpr int kFractionBits = 14;
    // Open's answer for a file that opens yet would sound nothing.
    static constexpr int kNoSound = -2;

    // Converts `frames` source frames at `in` into output samples at `out`.
    using Converter = void (*)(const uint8_t* in, uint8_t* out, int frames);

    SoundVoice() = default;
    SoundVoice(const SoundVoice&) = delete;
    SoundVoice& operator=(const SoundVoice&) = delete;

    void SetOutputFormat(const SoundFormat* format) { output_ = format; }

    // Opens a ".wav" or ".ogg" file (extension in any case): 0; -1 for
    // another extension, a name without one, or a file its source refuses;
    // kNoSound, closed again, for a file without a sample or with none the
    // voice can convert (more than two channels, a rate out of reach).
    int Open(const char* path);
    // Fills `out` (kBufferBytes) from the source, using `scratch` (twice
    // kBufferBytes): the bytes written, fewer than kBufferBytes once the
    // source ends or fails; -1 when the source has no converter.
    int Render(uint8_t* out, uint8_t* scratch);

    // The source in use; null before a successful Open.
    SoundSource* ActiveSource() { return active_; }
    // Input frames advanced per output frame, times 2^14.
    int32_t Step() const { return step_; }

private:
    void Configure();
    int Resample(const uint8_t* in, int frames, uint8_t* out, int room);

    WavSource wav_;
    OggSource ogg_;
    SoundSource* active_ = nullptr;
    const SoundFormat* output_ = nullptr;
    Converter converter_ = nullptr;
    uint32_t inputRate_ = 0;
    uint32_t outputRate_ = 0;
    int32_t step_ = 0;
    int32_t position_ = 0;
};
