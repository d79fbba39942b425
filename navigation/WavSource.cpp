#include "navigation/WavSource.h"

#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint32_t kMinSampleRate = 22050;

}  // namespace

void WavSource::Open(const char* path) {
    Close();
    if (file_.Open(path, File::kModeRead) != File::kOk) return;
    if (!Parse()) {
        file_.Close();
        remaining_ = 0;
    }
}

bool WavSource::Parse() {
    uint8_t head[12];
    if (file_.Read(head, 12) != 12) return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;

    // Moves to the body of the next chunk called `id`, skipping the others;
    // its size in `size`. A RIFF chunk of odd size is followed by a pad byte.
    auto findChunk = [this](const char* id, uint32_t& size) {
        for (;;) {
            uint8_t header[8];
            if (file_.Read(header, 8) != 8) return false;
            size = ReadLe32(header + 4);
            if (std::memcmp(header, id, 4) == 0) return true;
            if (file_.Seek(int64_t(size) + (size & 1), 1) != File::kOk) return false;
        }
    };

    uint32_t size = 0;
    if (!findChunk("fmt ", size) || size < 16) return false;
    uint8_t fmt[16];
    if (file_.Read(fmt, 16) != 16) return false;
    if (file_.Seek(int64_t(size) - 16 + (size & 1), 1) != File::kOk) return false;
    const uint16_t tag = ReadLe16(fmt);
    const uint16_t channels = ReadLe16(fmt + 2);
    const uint32_t rate = ReadLe32(fmt + 4);
    const uint16_t bits = ReadLe16(fmt + 14);
    if (tag != kFormatPcm || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) ||
        rate < kMinSampleRate) {
        return false;
    }
    sampleRate_ = rate;
    channels_ = uint8_t(channels);
    bits_ = uint8_t(bits);
    is16Bit_ = bits == 16 ? 1 : 0;

    if (!findChunk("data", size)) return false;
    remaining_ = size;
    dataFound_ = true;
    // What the file holds of the chunk, not what its header claims.
    const uint32_t at = file_.Tell();
    const uint32_t left = file_.GetSize() > at ? file_.GetSize() - at : 0;
    empty_ = std::min(size, left) < uint32_t(channels * bits / 8);
    return true;
}

void WavSource::Close() {
    if (file_.IsOpen()) file_.Close();
    dataFound_ = false;
    empty_ = false;
    remaining_ = 0;
}

int WavSource::Read(uint8_t* buffer, int bytes) {
    if (!dataFound_ || bytes <= 0) return 0;
    const int want = int(std::min<uint32_t>(uint32_t(bytes), remaining_));
    const int got = file_.Read(buffer, want);
    if (got <= 0) return 0;
    remaining_ -= uint32_t(got);
    return got;
}
