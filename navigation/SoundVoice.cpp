/*
 * Turns an opened prompt file into unsigned 8-bit mono samples, one buffer per call. Open picks
 * the source by file extension, and Configure then picks the frame converter and the fixed-point
 * step from that source's layout and rate. Render repeats read, convert and resample until the
 * buffer is full or the source gives out. The fraction left in position_ links one chunk to the
 * next, and a null converter marks a voice that cannot render.
 */
#include "navigation/SoundVoice.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

int16_t Sample16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

void Stereo16ToMono8(const uint8_t* in, uint8_t* out, int frames) {
    for (int i = 0; i < frames; ++i, in += 4) {
        // The sum is formed in int, so two samples of 32767 do not overflow. The high byte is then
        // shifted to the unsigned range: -32768 becomes 0, 0 becomes 128 and 32767 becomes 255.
        const int mid = (Sample16(in) + Sample16(in + 2)) / 2;
        out[i] = uint8_t((mid >> 8) + 128);
    }
}

void Mono16ToMono8(const uint8_t* in, uint8_t* out, int frames) {
    for (int i = 0; i < frames; ++i, in += 2) out[i] = uint8_t((Sample16(in) >> 8) + 128);
}

void Stereo8ToMono8(const uint8_t* in, uint8_t* out, int frames) {
    for (int i = 0; i < frames; ++i, in += 2) out[i] = uint8_t((in[0] + in[1]) / 2);
}

void Mono8ToMono8(const uint8_t* in, uint8_t* out, int frames) { std::memcpy(out, in, frames); }

struct ConverterRow {
    uint8_t channels;
    uint8_t bits;
    uint8_t is16Bit;
    SoundVoice::Converter convert;
};

// Every row produces one unsigned 8-bit mono sample per frame.
constexpr ConverterRow kConverters[] = {
    {2, 16, 1, Stereo16ToMono8},
    {1, 16, 1, Mono16ToMono8},
    {2, 8, 0, Stereo8ToMono8},
    {1, 8, 0, Mono8ToMono8},
};

// Folds only the ASCII letters, so the result does not depend on the locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

void MixSamples(uint8_t* buffer, const uint8_t* voice, int n) {
    for (int i = 0; i < n; ++i) {
        // Both samples carry the offset of 128, so one is taken off: 200 and 200 give 272, clamped
        // to 255, while a silent 128 leaves the buffer as it was. An n of 0 or below, such as
        // Render's -1, changes nothing.
        const int v = int(buffer[i]) + int(voice[i]) - 128;
        buffer[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

int SoundVoice::Open(const char* path) {
    active_ = nullptr;
    const std::string_view name(path);
    // The last dot of the whole path counts, so "a.b/c" yields ".b/c", which matches neither
    // extension and ends in -1.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return -1;
    const std::string_view extension = name.substr(dot);
    if (EqualsIgnoringCase(extension, ".wav")) {
        wav_.Open(path);
        if (wav_.IsOpen()) active_ = &wav_;
    } else if (EqualsIgnoringCase(extension, ".ogg")) {
        ogg_.Open(path);
        if (ogg_.IsOpen()) active_ = &ogg_;
    }
    if (active_ == nullptr) return -1;
    // Must follow the opening, since it reads the layout and rate of the active source, and
    // precede the check of converter_, which it sets.
    Configure();
    if (active_->IsEmpty() || converter_ == nullptr) {
        active_->Close();
        active_ = nullptr;
        return kNoSound;
    }
    return 0;
}

void SoundVoice::Configure() {
    converter_ = nullptr;
    for (const ConverterRow& row : kConverters) {
        if (row.channels == active_->Channels() && row.bits == active_->BitsPerSample() &&
            row.is16Bit == uint8_t(active_->Is16Bit())) {
            converter_ = row.convert;
        }
    }
    inputRate_ = active_->SampleRate();
    outputRate_ = output_ != nullptr ? output_->sampleRate : 22050;
    // A rate whose step would not fit, or would not advance at all, has no
    // converter: the voice ends at once instead of looping or overflowing.
    const int64_t step = int64_t(inputRate_) * (1 << kFractionBits) / outputRate_;
    // For 22050 Hz output, an input of 44100 Hz gives a step of 32768, two frames per sample.
    // Input rates of 0 and 1 give step 0, and the upper bound of 524287 is just under 32 frames
    // per sample.
    if (step < 1 || step > std::numeric_limits<int32_t>::max() / kBufferBytes) converter_ = nullptr;
    step_ = int32_t(step);
    position_ = 0;
}

int SoundVoice::Resample(const uint8_t* in, int frames, uint8_t* out, int room) {
    int64_t p = position_;
    int written = 0;
    while ((p >> kFractionBits) < frames && written < room) {
        // Takes the frame at or before the position without interpolating; at a step of 8192 each
        // frame is written twice.
        out[written++] = in[p >> kFractionBits];
        p += step_;
    }
    // The fraction carries into the next chunk; the whole frames are spent.
    position_ = int32_t(p & ((1 << kFractionBits) - 1));
    return written;
}

int SoundVoice::Render(uint8_t* out, uint8_t* scratch) {
    if (converter_ == nullptr || active_ == nullptr) return -1;
    const int inFrameBytes = active_->Channels() * active_->BitsPerSample() / 8;
    const int wanted = kBufferBytes;  // one byte per output frame
    // Keeps a read within the first half of scratch; the converted frames, one byte each, then fit
    // the second half.
    const int chunk = kBufferBytes / inFrameBytes;
    // Input frames for a full buffer: at step 32768 and position 0 this is 8192, which 16-bit
    // stereo reads in eight chunks of 1024.
    int64_t needed = (int64_t(position_) + int64_t(wanted) * step_) >> kFractionBits;
    uint8_t* raw = scratch;
    uint8_t* converted = scratch + kBufferBytes;
    int produced = 0;
    while (produced < wanted) {
        // Rounding may leave the last output frame short of a whole input
        // frame when the source is slower than the output: read one more.
        int n = int(std::min<int64_t>(std::max<int64_t>(needed, 1), chunk));
        const int got = active_->Read(raw, n * inFrameBytes);
        // Covers both the end of the data and a decoding error; the samples produced so far are
        // still returned.
        if (got < 1) break;
        // A short read is cut to whole frames: 4095 bytes of 16-bit stereo make 1023.
        if (got < n * inFrameBytes) n = got / inFrameBytes;
        converter_(raw, converted, n);
        const int m = Resample(converted, n, out + produced, wanted - produced);
        produced += m;
        needed -= n;
    }
    return produced;
}
