// A sound file opened for playing: its frame layout and a stream of raw
// frames. WavSource and OggSource implement it; a SoundVoice of the player
// reads one at a time. Used on one thread at a time (the player opens a
// source on the UI thread and then reads and closes it on its mixer thread
// only).
#pragma once

#include <cstdint>

#include "base/File.h"

class SoundSource {
public:
    SoundSource() = default;
    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;
    virtual ~SoundSource() = default;

    virtual void Close() {}
    // Bytes of frames delivered into `buffer`: 0 at the end of the data,
    // negative on a decoding error.
    virtual int Read(uint8_t* buffer, int bytes) = 0;
    virtual bool IsOpen() const { return false; }
    // Open, yet without a single frame to read: the file would sound
    // nothing at all.
    bool IsEmpty() const { return empty_; }

    uint32_t SampleRate() const { return sampleRate_; }
    uint8_t Channels() const { return channels_; }
    uint8_t BitsPerSample() const { return bits_; }
    bool Is16Bit() const { return is16Bit_ != 0; }

protected:
    uint32_t sampleRate_ = 0;
    uint8_t channels_ = 0;
    uint8_t bits_ = 0;
    uint8_t is16Bit_ = 0;
    bool empty_ = false;
    File file_;
};
