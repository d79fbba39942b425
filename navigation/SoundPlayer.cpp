#include "navigation/SoundPlayer.h"

#include <cstring>

#include "base/MethodCallback.h"

namespace {

constexpr uint8_t kSilence = 128;

}  // namespace

SoundPlayer::SoundPlayer() = default;

SoundPlayer::~SoundPlayer() {
    if (device_ != nullptr) {
        stopAll_.Set();
        platform::WaveOutReset(device_);
        stop_.Set();
        play_.Set();  // wakes a mixer asleep for want of a prompt
        if (mixerStarted_) mixer_.Join();
        platform::WaveOutClose(device_);
        device_ = nullptr;
    }
    for (SoundVoice& voice : voices_) {
        if (voice.ActiveSource() != nullptr) voice.ActiveSource()->Close();
    }
}

int SoundPlayer::Open() {
    if (device_ != nullptr) return 1;
    const platform::WaveFormat format;  // PCM, mono, 8 bits, 22050 Hz
    if (platform::WaveOutOpen(device_, format, OnWaveOutMessage, this) != platform::kWaveOk) {
        device_ = nullptr;
        return 0;
    }
    bufferDone_.Reset();
    output_ = SoundFormat{22050, 1, 8, 0};
    mixerStarted_ =
        mixer_.Start(new MethodCallback<SoundPlayer>(this, &SoundPlayer::MixerLoop), true);
    if (!mixerStarted_) {
        platform::WaveOutClose(device_);
        device_ = nullptr;
        return 0;
    }
    return 1;
}

int SoundPlayer::Play(const char* path) {
    if (!mixerStarted_ || path == nullptr) return -1;
    int index = -1;
    {
        ScopedCriticalSection hold(lock_);
        for (int i = 0; i < kVoiceCount && index < 0; ++i) {
            if (active_[i] == 0) index = i;
        }
    }
    if (index < 0) return -1;
    // Opened outside the lock while the flag is clear: the mixer never
    // renders a voice that is being opened.
    SoundVoice& voice = voices_[index];
    voice.SetOutputFormat(&output_);
    if (const int opened = voice.Open(path); opened != 0) return opened;
    paths_[index] = path;
    rendered_[index] = 0;
    {
        ScopedCriticalSection hold(lock_);
        active_[index] = 1;
        ++activeCount_;
    }
    play_.Set();
    return index;
}

bool SoundPlayer::IsIdle() {
    ScopedCriticalSection hold(lock_);
    return activeCount_ == 0 && busy_ == 0;
}

int SoundPlayer::MixerLoop() {
    while (!stop_.Wait(0)) {
        // Nothing at the device to take back and nothing to play: the
        // thread sleeps until a prompt comes or the player goes, rather
        // than looking again and again for nothing.
        if (queued_ == 0) {
            play_.WaitForever();
            if (stop_.Wait(0)) break;
        }
        if (play_.Wait(kIdleWaitMs)) {
            const uint32_t waitMs = FillBuffer();
            // Waits on the stop event, so that destruction does not wait out
            // the pause.
            if (waitMs != 0) stop_.Wait(waitMs);
        }
        ReclaimBuffers();
    }
    return 0;
}

void SoundPlayer::StopAllVoices() {
    ScopedCriticalSection hold(lock_);
    for (int i = 0; i < kVoiceCount; ++i) {
        if (active_[i] == 0) continue;
        if (voices_[i].ActiveSource() != nullptr) voices_[i].ActiveSource()->Close();
        active_[i] = 0;
        --activeCount_;
    }
    busy_ = 0;
}

uint32_t SoundPlayer::FillBuffer() {
    int16_t count = 0;
    {
        ScopedCriticalSection hold(lock_);
        count = activeCount_;
        if (count == 0 && busy_ == 0) return kIdleWaitMs;
    }
    if (filled_ > 0) {
        --filled_;
        {
            ScopedCriticalSection hold(lock_);
            busy_ = 1;
        }
        const int32_t h = submitIndex_;
        platform::WaveHeader& header = headers_[h];
        const uint32_t flags = platform::WaveOutHeaderFlags(device_, &header);
        if ((flags & platform::kWaveDone) && (flags & platform::kWavePrepared)) {
            platform::WaveOutUnprepareHeader(device_, &header);
        }
        header = platform::WaveHeader{};
        header.data = buffers_[h].data();
        header.length = SoundVoice::kBufferBytes;
        platform::WaveOutPrepareHeader(device_, &header);
        platform::WaveOutWrite(device_, &header);
        submitIndex_ = (h + 1) % kBufferCount;
        ++queued_;
    }
    bool stoppedAll = false;
    if (stopAll_.Wait(0)) {
        stopAll_.Reset();
        StopAllVoices();
        play_.Reset();
        stoppedAll = true;
    }
    if (count == 0 || stoppedAll) return kIdleWaitMs;
    // While the device is still being opened (held during a start-up)
    // nothing would play: the prompt is decoded once it can, which keeps
    // the codec's set-up and the first buffers off the start-up's way.
    if (platform::WaveOutOpening(device_)) return kOpeningWaitMs;
    if (free_ == 0) return kIdleWaitMs;
    --free_;

    const int32_t f = fillIndex_;
    uint8_t* buffer = buffers_[f].data();
    std::memset(buffer, kSilence, SoundVoice::kBufferBytes);
    std::array<int, kVoiceCount> playing{};
    int playingCount = 0;
    {
        ScopedCriticalSection hold(lock_);
        for (int i = 0; i < kVoiceCount; ++i) {
            if (active_[i] != 0) playing[playingCount++] = i;
        }
    }
    for (int k = 0; k < playingCount; ++k) {
        SoundVoice& voice = voices_[playing[k]];
        const int n = voice.Render(mix_.data(), decode_.data());
        MixSamples(buffer, mix_.data(), n);
        if (n > 0) rendered_[playing[k]] += uint32_t(n);
        if (n < SoundVoice::kBufferBytes) {
            voice.ActiveSource()->Close();
            if (played_) played_(paths_[playing[k]], rendered_[playing[k]]);
            ScopedCriticalSection hold(lock_);
            active_[playing[k]] = 0;
            --activeCount_;
        }
    }
    fillIndex_ = (f + 1) % kBufferCount;
    ++filled_;
    {
        // A filled buffer keeps the player busy until it has been played:
        // a prompt that ends within its first buffer is still submitted.
        ScopedCriticalSection hold(lock_);
        busy_ = 1;
    }
    return 0;
}

void SoundPlayer::ReclaimBuffers() {
    if (!bufferDone_.Wait(0)) return;
    bufferDone_.Reset();
    const int32_t queued = queued_;
    for (int32_t k = 0, i = oldestIndex_; k < queued; ++k, i = (i + 1) % kBufferCount) {
        platform::WaveHeader& header = headers_[i];
        const uint32_t flags = platform::WaveOutHeaderFlags(device_, &header);
        if (!(flags & platform::kWaveDone) || !(flags & platform::kWavePrepared)) continue;
        platform::WaveOutUnprepareHeader(device_, &header);
        if (i == oldestIndex_) {
            oldestIndex_ = (oldestIndex_ + 1) % kBufferCount;
            ++free_;
            --queued_;
        }
    }
    if (queued_ == 0 && filled_ == 0) {
        ScopedCriticalSection hold(lock_);
        if (activeCount_ == 0) {
            busy_ = 0;
            // Inside the lock: a Play that sets its flag after this check
            // sets the play event after this reset.
            play_.Reset();
        }
    }
}

void SoundPlayer::OnWaveOutMessage(platform::WaveOutDevice*, uint32_t message, void* instance,
                                   uintptr_t, uintptr_t) {
    if (message == platform::kWaveOutDone && instance != nullptr) {
        static_cast<SoundPlayer*>(instance)->bufferDone_.Set();
    }
}
