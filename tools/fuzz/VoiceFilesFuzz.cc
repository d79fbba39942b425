// Fuzz target of the voice folders: the input, cut at zero bytes, is the
// language folder's "voice-id.txt", the voice's own "voice-id.txt", the name
// of a second voice folder and then the names of sound files in the voice's
// "poi" folder. The voices are listed, chosen and played as the program
// does, and every POI category's warning sound is looked up: what is chosen
// is one of the listed voices, and every sound path names a file that exists.
// fuzz-max-len: 2048
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "base/Path.h"
#include "base/SettingsStore.h"
#include "navigation/PoiSoundMap.h"
#include "navigation/VoiceGuide.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

constexpr char kLanguage[] = "en_GB";
constexpr char kBase[] = "SDMMC\\Trovika\\komunikaty";

void Check(bool promise) {
    if (!promise) std::abort();
}

class SilentOutput : public PromptOutput {
public:
    int Play(const char*) override { return 1; }
};

// A name the host's file system takes as one entry of a folder.
bool UsableName(const std::string& name) {
    return !name.empty() && name.size() < 200 && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            parts.emplace_back();
        } else {
            parts.back() += char(data[i]);
        }
    }
    parts.resize(std::max<size_t>(parts.size(), 3));
    const std::string host = FuzzDeviceRoot() + "/SDMMC";
    std::error_code ec;
    std::filesystem::remove_all(host, ec);
    const std::string root = std::string(kBase) + "\\" + kLanguage;
    const std::string voice = root + "\\anna";
    WriteFuzzFile("voice-id.txt", reinterpret_cast<const uint8_t*>(parts[0].data()),
                  parts[0].size(), root);
    WriteFuzzFile("voice-id.txt", reinterpret_cast<const uint8_t*>(parts[1].data()),
                  parts[1].size(), voice);
    // A folder of sounds beside the language's voice-id.txt, never in place
    // of that file.
    if (UsableName(parts[2]) && parts[2] != "voice-id.txt") {
        WriteFuzzFile("x.ogg", nullptr, 0, root + "\\" + parts[2]);
    }
    for (size_t i = 3; i < parts.size() && i < 40; ++i) {
        if (UsableName(parts[i])) WriteFuzzFile(parts[i].c_str(), nullptr, 0, voice + "\\poi");
    }

    static SettingsStore settings("\\trovika.opt", "\\default.opt");
    VoiceGuide guide(settings, nullptr, std::make_unique<SilentOutput>());
    const int found = guide.FindVoices(kLanguage);
    Check(found == (guide.GetVoiceCount() > 0 ? 1 : 0));
    for (int i = 0; i < guide.GetVoiceCount(); ++i) {
        Check(guide.SelectVoiceByName(guide.GetVoiceName(i)) == 1);
    }
    guide.PlayTestPrompt();

    PoiSoundMap sounds("\\" + voice, "\\" + std::string(kBase), "\\" + root);
    for (int id = -1; id < 300; ++id) {
        const std::string path = sounds.GetSoundPath(id);
        if (!path.empty()) Check(PathExists(path));
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    return {
        FuzzJoined({"anna=Anna (English)\r\nben=Ben\r\n", "name=Anna\r\n", "ben", "beep_5.wav",
                "cam_88.ogg", "noid.wav", "x_.wav", "_12.ogg", "a_b_7.WAV"}),
        FuzzJoined({"", "", "", "sound_1.wav"}),
        FuzzJoined({"[section]\r\n=\r\nanna", "\xEF\xBB\xBFname=\xC3\x85sa\r\n", "Anna"}),
    };
}
