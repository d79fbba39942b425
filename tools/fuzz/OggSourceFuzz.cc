// Fuzz target of the Ogg Vorbis prompt reader: the input is an ".ogg" file,
// read into memory, decoded by Tremor and rendered by a player voice to its
// end. The seeds are encoded by oggenc, and two of them joined, whole and
// with the second cut after its first page (the decoder's seekable open
// lost memory on such a file); without oggenc the run starts from WAV bytes
// and the decoder's refusals.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/OggEncoder.h"
#include "tools/WavWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"
#include "tools/fuzz/SoundFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RenderSoundToEnd(WriteFuzzFile("prompt.ogg", data, size));
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<uint8_t> ramp(4000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(128 + (i % 64) - 32);
    const std::string mono = MakeWav(WavSpec(), ramp);
    const std::string stereo = MakeWav(WavSpec().Channels(2).Rate(44100), ramp);
    std::vector<std::string> seeds = {mono};
    for (const std::string* wav : {&mono, &stereo}) {
        std::string ogg = EncodeOgg(*wav, 0);
        if (!ogg.empty()) seeds.push_back(std::move(ogg));
    }
    if (seeds.size() == 3 && seeds[2].size() > 27) {
        // The first page: its header, the lacing values and what they measure.
        const size_t segments = uint8_t(seeds[2][26]);
        size_t page = 27 + segments;
        for (size_t i = 0; i < segments && 27 + i < seeds[2].size(); ++i) {
            page += uint8_t(seeds[2][27 + i]);
        }
        seeds.push_back(seeds[1] + seeds[2]);
        seeds.push_back(seeds[1] + seeds[2].substr(0, page));
    }
    return seeds;
}
