// Shared parts of the image decoder fuzz targets: the size screen that keeps
// inputs within the fuzzer's memory limit, and the step-wise decode of the
// input as a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/ScaledImage.h"
#include "platform/clock.h"
#include "tools/fuzz/FuzzDeviceFile.h"

// Images whose header claims more pixels than this are skipped: the decoders
// would allocate them in full (up to 2 GB), which says nothing about their
// safety and stops the fuzzer at its memory limit.
inline constexpr uint64_t kFuzzMaxPixels = uint64_t{1} << 18;

inline uint32_t FuzzBe16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }
inline uint32_t FuzzBe32(const uint8_t* p) { return FuzzBe16(p) << 16 | FuzzBe16(p + 2); }

// The header of a PNG is its first chunk (libpng refuses anything else).
inline bool PngTooLarge(const uint8_t* data, size_t size) {
    return size >= 24 && uint64_t{FuzzBe32(data + 16)} * FuzzBe32(data + 20) > kFuzzMaxPixels;
}

// Any frame header anywhere in the data counts, since the library skips
// bytes it does not understand before a marker.
inline bool JpegTooLarge(const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 9 <= size; ++i) {
        const uint8_t m = data[i + 1];
        if (data[i] != 0xFF || m < 0xC0 || m > 0xCF || m == 0xC4 || m == 0xC8 || m == 0xCC) {
            continue;
        }
        if (uint64_t{FuzzBe16(data + i + 5)} * FuzzBe16(data + i + 7) > kFuzzMaxPixels) return true;
    }
    return false;
}

// A clock that moves 1 ms at every reading, so that a budget of 1 ms makes
// each step decode one output row.
class FuzzTickingClock : public platform::ManualClock {
public:
    uint32_t TickMs() override {
        Advance(1);
        return ManualClock::TickMs();
    }
};

// Decodes the input as the file "in.<extension>" step-wise into a small box:
// a few one-row steps (a library error may come in any of them), then the
// rest at once, then the decoder is abandoned.
inline void FuzzScaledDecode(const uint8_t* data, size_t size, const char* extension) {
    const std::string path = WriteFuzzFile((std::string("in.") + extension).c_str(), data, size);
    static FuzzTickingClock clock;
    platform::ScopedClock installed(clock);
    for (int target : {4, 64}) {
        ImageEntry entry;
        entry.targetWidth = target;
        entry.targetHeight = target * 3 / 4;
        entry.cover = target == 64;
        int answer = 0;
        for (int step = 0; step < 4 && answer >= 0; ++step) {
            answer = LoadScaledImage(path, entry, 1);
        }
        if (answer >= 0) LoadScaledImage(path, entry, 0);
        ReleaseImageDecoder(path, entry);
    }
}
