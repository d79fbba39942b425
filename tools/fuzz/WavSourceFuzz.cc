// Fuzz target of the WAV prompt reader: the input is a ".wav" file, opened by
// a player voice and rendered buffer by buffer to its end.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/WavWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"
#include "tools/fuzz/SoundFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RenderSoundToEnd(WriteFuzzFile("prompt.wav", data, size));
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<uint8_t> ramp(600);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i * 7);
    const WavChunk list{"LIST", std::string("INFOISFT\x03\0\0\0abc", 15)};
    return {MakeWav(WavSpec(), ramp), MakeWav(WavSpec().Rate(44100).ChunkBeforeFormat(list), ramp),
            MakeWav(WavSpec().Channels(2).Bits(16).ChunkBeforeData(list), ramp),
            MakeWav(WavSpec().Channels(2).Rate(48000), ramp)};
}
