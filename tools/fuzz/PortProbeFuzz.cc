// Fuzz target of the port search's listening: a prober reads the input as a
// port would deliver it (in chunks, the first byte choosing their sizes) at
// two speeds and looks for the detection templates in what it collects.
// Besides crashes and sanitizer reports it checks the prober's promises: the
// result is -3 or the key of a template, a match records exactly the speed
// it was found at, and no read asks for more than the collection holds.
// fuzz-max-len: 4096
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gps/GpsComponentFactory.h"
#include "gps/GpsPortProber.h"
#include "tools/fuzz/FuzzTarget.h"
#include "tools/fuzz/NmeaSeeds.h"

namespace {

void Check(bool promise) {
    if (!promise) std::abort();
}

class InputProber : public GpsPortProber {
public:
    InputProber(const uint8_t* data, size_t size, size_t chunkBase)
        : GpsPortProber(GpsDetectionFactory().CreateTemplates(), 0, 0, 2),
          data_(data),
          size_(size),
          chunkBase_(chunkBase) {}
    ~InputProber() override = default;

    int32_t Read(uint8_t* buffer, int32_t size) override {
        Check(size > 0 && size <= kCapacity);
        size_t n = (chunkBase_ * ++reads_ * 37) % 231;
        if (n > size_ - at_) n = size_ - at_;
        if (n > size_t(size)) n = size_t(size);
        for (size_t i = 0; i < n; ++i) buffer[i] = data_[at_ + i];
        at_ += n;
        return int32_t(n);
    }
    void Close() override {}
    bool Open() override { return true; }
    bool SetRate(int32_t) override { return true; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t chunkBase_;
    size_t at_ = 0;
    size_t reads_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    InputProber prober(data + 1, size - 1, 1 + data[0] % 64);
    prober.Configure("COM1:", {4800, 9600}, 0);
    prober.Probe();
    const int32_t code = prober.ResultCode();
    Check(code == kProbeNothingRecognised || code == 0 || code == 1);
    if (code == kProbeNothingRecognised) {
        Check(prober.FoundSpeeds().empty());
    } else {
        Check(prober.FoundSpeeds().size() == 1);
        const int32_t speed = prober.FoundSpeeds().front();
        Check(speed == 4800 || speed == 9600);
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() { return NmeaSeeds(); }
