// Plays short prompt files (RIFF WAVE or Ogg Vorbis) through the wave-out
// device, up to three at once, mixed into unsigned 8-bit mono at 22050 Hz.
// A mixer thread of the player's own fills a ring of four 4096-byte buffers
// (about 186 ms each) and queues them on the device; nothing is allocated
// while mixing. There is no stop, pause or volume: the volume belongs to the
// device, and destroying the player silences it at once.
//
// The constructor, Open, Play, IsIdle and the destructor belong to one thread
// (the UI thread). The mixer thread alone renders voices and touches the
// buffers and the ring; the device's done callback only sets an event.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "base/CriticalSection.h"
#include "base/Event.h"
#include "base/Thread.h"
#include "navigation/SoundVoice.h"
#include "platform/audio.h"

class SoundPlayer {
public:
    static constexpr int kBufferCount = 4;
    static constexpr int kVoiceCount = 3;
    static constexpr uint32_t kIdleWaitMs = 185;
    // How often the mixer looks again while the device is still opening.
    static constexpr uint32_t kOpeningWaitMs = 20;
    static constexpr int kNoSound = SoundVoice::kNoSound;

    // Told on the mixer thread, once a prompt has been rendered to its end,
    // its path and the output samples it made (22050 a second).
    using PlayedHandler = std::function<void(const std::string& path, uint32_t samples)>;

    SoundPlayer();
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Before Open: who hears of each prompt played (nobody by default).
    void SetPlayedHandler(PlayedHandler handler) { played_ = std::move(handler); }
    // Opens the device and starts the mixer thread: 1, or 0 when the device
    // (or the thread) cannot be had; every Play then answers -1.
    int Open();
    // Starts the file at the UTF-8 device path (".wav" or ".ogg", any case)
    // in the next buffer filled: the voice index 0..2; kNoSound when the
    // file opens but would sound nothing (no sample, or none the player can
    // convert); -1 when the player is not open, three voices play, or the
    // file is not a playable sound. Never waits.
    int Play(const char* path);
    // True when no voice plays and every buffer has come back from the device.
    bool IsIdle();

private:
    int MixerLoop();
    uint32_t FillBuffer();
    void ReclaimBuffers();
    void StopAllVoices();
    static void OnWaveOutMessage(platform::WaveOutDevice* device, uint32_t message, void* instance,
                                 uintptr_t param1, uintptr_t param2);

    std::array<std::array<uint8_t, SoundVoice::kBufferBytes>, kBufferCount> buffers_{};
    std::array<uint8_t, SoundVoice::kBufferBytes> mix_{};
    std::array<uint8_t, 2 * SoundVoice::kBufferBytes> decode_{};
    std::array<SoundVoice, kVoiceCount> voices_;
    std::array<platform::WaveHeader, kBufferCount> headers_{};
    std::array<uint8_t, kVoiceCount> active_{};
    // Per voice: the file (set by Play while the voice is free) and the
    // samples rendered so far (the mixer thread's).
    std::array<std::string, kVoiceCount> paths_;
    std::array<uint32_t, kVoiceCount> rendered_{};
    PlayedHandler played_;
    uint8_t busy_ = 0;
    int16_t activeCount_ = 0;
    SoundFormat output_;

    platform::WaveOutDevice* device_ = nullptr;
    Thread mixer_;
    bool mixerStarted_ = false;
    Event bufferDone_{false};
    Event stop_{false};
    Event play_{false};
    Event stopAll_{false};
    CriticalSection lock_;

    // Ring state, counted modulo kBufferCount; the mixer thread's alone.
    int32_t filled_ = 0;
    int32_t free_ = kBufferCount;
    int32_t submitIndex_ = 0;
    int32_t fillIndex_ = 0;
    int32_t oldestIndex_ = 0;
    // Buffers submitted and not yet reclaimed. With all four on the device the
    // submit index has come round to the oldest one, so the indices alone
    // cannot tell a full ring from an empty one.
    int32_t queued_ = 0;
};
