// Writes RIFF WAVE files for tests, fuzz seeds and the demo voice: a "fmt "
// chunk for PCM (or any format tag a test wants refused), the sample bytes
// in a "data" chunk, and extra chunks placed before "fmt " or between "fmt "
// and "data", each followed by its pad byte when its size is odd.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WavChunk {
    std::string id;  // four characters
    std::string body;
};

// PCM, mono, 8 bits, 22050 Hz unless set otherwise: WavSpec().Rate(44100).
struct WavSpec {
    uint16_t formatTag = 1;
    uint16_t channels = 1;
    uint32_t sampleRate = 22050;
    uint16_t bitsPerSample = 8;
    std::vector<WavChunk> beforeFormat;
    std::vector<WavChunk> beforeData;

    WavSpec& Tag(uint16_t v) {
        formatTag = v;
        return *this;
    }
    WavSpec& Channels(uint16_t v) {
        channels = v;
        return *this;
    }
    WavSpec& Rate(uint32_t v) {
        sampleRate = v;
        return *this;
    }
    WavSpec& Bits(uint16_t v) {
        bitsPerSample = v;
        return *this;
    }
    WavSpec& ChunkBeforeFormat(WavChunk c) {
        beforeFormat.push_back(std::move(c));
        return *this;
    }
    WavSpec& ChunkBeforeData(WavChunk c) {
        beforeData.push_back(std::move(c));
        return *this;
    }
};

// The whole file. Throws std::invalid_argument for a chunk id that is not
// four characters.
std::string MakeWav(const WavSpec& spec, const std::vector<uint8_t>& samples);

// 16-bit signed samples as little-endian bytes.
std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples);
