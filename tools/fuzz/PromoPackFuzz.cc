// Fuzz target of the promotion pack's scripts: the input's first byte says
// how many of the following bytes are "\imageinfo"; the rest is
// "\soundinfo". The promotion reads the pack from a device file, then is
// asked for its picture with a fix inside the area on a Friday inside its
// window, so whatever entry comes first has its picture looked up.
// fuzz-max-len: 4096
#include <algorithm>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tools/PromoPackWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"
#include "ui/PromoSplash.h"

namespace {

std::string Input(const std::string& images, const std::string& sounds) {
    return std::string(1, char(images.size())) + images + sounds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t imageSize = std::min<size_t>(data[0], size - 1);
    const char* text = reinterpret_cast<const char*>(data + 1);
    PackArchiveWriter pack;
    pack.Add("\\imageinfo", std::string(text, imageSize));
    pack.Add("\\soundinfo", std::string(text + imageSize, size - 1 - imageSize));
    const std::vector<uint8_t> bytes = pack.Build();
    WriteFuzzFile(PromoSplash::kArchiveName, bytes.data(), bytes.size(), "Promo");

    platform::ManualClock clock(1000, 1339156800000);  // Friday 8 June 2012, noon
    platform::ScopedClock scoped(clock);
    PromoSplash promo("\\Promo", "");
    promo.OnGpsStatus(1);
    promo.OnGpsPosition(20000000, 52000000);
    PromoResult result;
    promo.GetPromotion(result);
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    const std::vector<PromoEntry> entries{
        {11, 0, 4000, "promo.wav"}, {12, 2500000, 500, ""}, {11, 1, 1000, "late.ogg"}};
    return {Input(PromoImageInfoText(entries), PromoSoundInfoText(entries)),
            Input("7 3 500 8 9", "7 a 8"), Input("\r\n 1\r\n2 x3 -4\n", "1 b.wav\r\n\r\n1 c"),
            Input("", "")};
}
