// A RIFF WAVE file as a SoundSource: uncompressed PCM, 1 or 2 channels,
// 8-bit unsigned or 16-bit signed little-endian samples, at 22050 samples
// per second or more. Anything else (another format tag, more channels,
// other sample sizes, a slower rate, a broken chunk structure) leaves the
// source not open. Chunks before and between "fmt " and "data" ("LIST" and
// the like) are skipped, with the pad byte that follows an odd-sized chunk.
#pragma once

#include "navigation/SoundSource.h"

class WavSource : public SoundSource {
public:
    // Closes what is open, then opens the file at the UTF-8 device path;
    // IsOpen() tells whether it holds a playable "data" chunk.
    void Open(const char* path);
    void Close() override;
    // At most `bytes` of the data chunk; 0 at its end or at the end of the
    // file.
    int Read(uint8_t* buffer, int bytes) override;
    bool IsOpen() const override { return dataFound_; }

private:
    bool Parse();

    uint32_t remaining_ = 0;
    bool dataFound_ = false;
};
