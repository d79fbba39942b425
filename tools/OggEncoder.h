// Ogg Vorbis files for tests, fuzz seeds and the demo voice, made from WAV
// bytes by the host's oggenc (Debian vorbis-tools). No Ogg file is ever
// checked in; where oggenc is missing the callers skip and say so.
#pragma once

#include <string>

// True when oggenc can be run.
bool OggEncoderAvailable();

// The Ogg Vorbis file encoding `wav` (a whole RIFF WAVE file) at quality
// `quality` (-1..10); empty when oggenc is missing or fails.
std::string EncodeOgg(const std::string& wav, int quality = 2);
