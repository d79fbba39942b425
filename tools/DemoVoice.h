// The demo device's voice: "<volume>\Trovika\komunikaty\en_GB\woman" holding
// every prompt name of the voice guide's table as an Ogg Vorbis file, spoken
// by espeak-ng from an English phrase table of our own and encoded by oggenc,
// with "voice-id.txt" in the language folder and in the voice folder, and a
// "poi" folder with one warning sound. Spoken again only when what it is made
// from changed (the phrases, the versions of espeak-ng and oggenc) or a file
// of it is missing.
#pragma once

#include <string>

// The demo language and voice.
inline constexpr const char* kDemoVoiceLanguage = "en_GB";
inline constexpr const char* kDemoVoiceId = "woman";

// True when espeak-ng and oggenc can both be run.
bool DemoVoiceToolsAvailable();

// The English words of a prompt name of the table; empty for a name the
// table does not have.
std::string DemoVoicePhrase(const std::string& promptName);

// Lays out the voice under the host folder `programFolder` (the device's
// "\SDMMC\Trovika"). False with a message in `error` when a tool is missing
// (nothing is written then) or a file cannot be made.
bool LayOutDemoVoice(const std::string& programFolder, std::string& error);
