// Shared body of the prompt readers' fuzz targets: a player voice opens the
// file and renders it buffer by buffer to its end, as the mixer would.
#pragma once

#include <string>

#include "navigation/SoundVoice.h"

inline void RenderSoundToEnd(const std::string& path) {
    static const SoundFormat output;
    static uint8_t out[SoundVoice::kBufferBytes];
    static uint8_t scratch[2 * SoundVoice::kBufferBytes];
    SoundVoice voice;
    voice.SetOutputFormat(&output);
    if (voice.Open(path.c_str()) != 0) return;
    // The data holds at most the input, so a few hundred buffers end it.
    for (int i = 0; i < 1000; ++i) {
        if (voice.Render(out, scratch) < SoundVoice::kBufferBytes) break;
    }
    voice.ActiveSource()->Close();
}
