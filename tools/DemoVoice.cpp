#include "tools/DemoVoice.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <thread>
#include <vector>

#include "navigation/VoicePrompts.h"
#include "tools/OggEncoder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSpeakers = 4;
constexpr const char* kPoiSound = "camera_1";
constexpr const char* kPoiPhrase = "Speed camera ahead.";

std::string Action(int code) {
    switch (code) {
        case maneuver::kLeft:
            return "turn left";
        case maneuver::kRight:
            return "turn right";
        case maneuver::kKeepLeft:
            return "keep left";
        case maneuver::kKeepRight:
            return "keep right";
        case maneuver::kDestination:
            return "you will reach your destination";
        case maneuver::kViaPoint:
            return "you will reach your waypoint";
        case maneuver::kUTurn:
            return "make a U-turn";
        case maneuver::kTurnBack:
            return "turn back when possible";
        case maneuver::kContinue:
            return "continue straight on";
        default:
            return "";
    }
}

std::string Distance(int distanceClass) {
    switch (distanceClass) {
        case 2000:
            return "In two kilometres, ";
        case 600:
            return "In six hundred metres, ";
        case 400:
            return "In four hundred metres, ";
        case 200:
        case 205:
            return "In two hundred metres, ";
        case 150:
            return "Prepare to ";
        default:
            return "Now, ";
    }
}

std::string Capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 32);
    return text;
}

std::string Phrase(const VoicePromptRow& row) {
    static const char* const kEvents[] = {"You are off the road.",
                                          "Satellite signal lost.",
                                          "Satellite signal found.",
                                          "New points of interest are available.",
                                          "There is no road nearby.",
                                          "Welcome to Trovika.",
                                          "Goodbye."};
    if (row.secondCode == -1) return row.code >= 0 && row.code < 7 ? kEvents[row.code] : "";
    if (row.secondCode == 0) {
        if (row.distanceClass == 700) return Capitalised(Action(row.code)) + ".";
        if (row.distanceClass == 0 && row.code == maneuver::kDestination) {
            return "You have reached your destination.";
        }
        return Distance(row.distanceClass) + Action(row.code) + ".";
    }
    const bool exit =
        row.secondCode >= maneuver::kFirstExit && row.secondCode <= maneuver::kLastExit;
    if (row.code == maneuver::kRoundabout && exit) {
        const std::string take = "take exit " + std::to_string(row.secondCode - 2) + ".";
        return row.distanceClass == 0 ? Capitalised(take)
                                      : "In two hundred metres, at the roundabout, " + take;
    }
    if (row.code >= maneuver::kFirstExit && row.code <= maneuver::kLastExit) {
        if (row.name == "round_leftright_0") return "Then turn left, then right.";
        return std::string(row.distanceClass == 5 ? "Then prepare to " : "Then ") +
               Action(row.secondCode) + ".";
    }
    const std::string then = row.distanceClass == 205 ? ", then prepare to " : ", then ";
    return Distance(row.distanceClass) + Action(row.code) + then + Action(row.secondCode) + ".";
}

// Speaks `phrase` into an Ogg file at `out`. The command line holds only our
// own phrase (no quote in it) and our own temporary file names.
bool Speak(const std::string& phrase, const fs::path& work, const fs::path& out) {
    if (phrase.find('\'') != std::string::npos) return false;
    const fs::path wav = work / (out.stem().string() + ".wav");
    const std::string command =
        "espeak-ng -v en-gb -w '" + wav.string() + "' '" + phrase + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    std::ifstream in(wav, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::string ogg = EncodeOgg(bytes, 2);
    if (ogg.empty()) return false;
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(ogg.data(), std::streamsize(ogg.size()));
    return bool(file);
}

bool WriteText(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return bool(file);
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The first line a command prints; empty when it cannot be run.
std::string FirstLine(const char* command) {
    std::string line;
    if (FILE* pipe = popen(command, "r")) {
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, pipe) != nullptr) line = buffer;
        pclose(pipe);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

const std::string& SpeakerVersion() {
    static const std::string version = FirstLine("espeak-ng --version 2>/dev/null");
    return version;
}

// What the voice is made from: the versions of the speaker and the encoder,
// then every file with its words. Kept in the voice folder once every file
// is written; a run that finds the same text there and every file in place
// keeps the voice instead of speaking it again.
constexpr const char* kVoiceSource = "voice-source.txt";

std::string VoiceSource(const std::vector<std::pair<std::string, fs::path>>& jobs,
                        const fs::path& voice) {
    std::string text = "espeak-ng " + SpeakerVersion() + "\n" +
                       "oggenc " + FirstLine("oggenc --version 2>/dev/null") + "\nquality 2\n";
    for (const auto& [phrase, file] : jobs)
        text += file.lexically_relative(voice).generic_string() + "\t" + phrase + "\n";
    return text;
}

bool VoiceIsCurrent(const std::vector<std::pair<std::string, fs::path>>& jobs,
                    const fs::path& voice, const std::string& source) {
    std::error_code ec;
    if (ReadText(voice / kVoiceSource) != source) return false;
    for (const auto& job : jobs) {
        if (!fs::is_regular_file(job.second, ec) || fs::file_size(job.second, ec) == 0) return false;
    }
    return fs::is_regular_file(voice / "voice-id.txt", ec) &&
           fs::is_regular_file(voice.parent_path() / "voice-id.txt", ec);
}

}  // namespace

bool DemoVoiceToolsAvailable() {
    static const bool available = !SpeakerVersion().empty() && OggEncoderAvailable();
    return available;
}

std::string DemoVoicePhrase(const std::string& promptName) {
    for (const VoicePromptRow& row : VoicePromptTable()) {
        if (row.name == promptName) return Phrase(row);
    }
    return {};
}

bool LayOutDemoVoice(const std::string& programFolder, std::string& error) {
    error.clear();
    if (!DemoVoiceToolsAvailable()) {
        error = "espeak-ng or oggenc (vorbis-tools) is missing: the demo device has no voice";
        return false;
    }
    const fs::path root = fs::path(programFolder) / "komunikaty" / kDemoVoiceLanguage;
    const fs::path voice = root / kDemoVoiceId;

    // One file per name: several rows share one.
    std::map<std::string, std::string> phrases;
    for (const VoicePromptRow& row : VoicePromptTable()) phrases.emplace(row.name, Phrase(row));
    std::vector<std::pair<std::string, fs::path>> jobs;
    for (const auto& [name, phrase] : phrases) jobs.emplace_back(phrase, voice / (name + ".ogg"));
    jobs.emplace_back(kPoiPhrase, voice / "poi" / (std::string(kPoiSound) + ".ogg"));
    const std::string source = VoiceSource(jobs, voice);
    if (VoiceIsCurrent(jobs, voice, source)) return true;

    std::error_code ec;
    fs::remove_all(voice, ec);
    fs::create_directories(voice / "poi", ec);
    char pattern[] = "/tmp/trovika-demovoice-XXXXXX";
    if (ec || mkdtemp(pattern) == nullptr) {
        error = "cannot make the voice folder " + voice.string();
        return false;
    }
    const fs::path work = pattern;

    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> speakers;
    for (int i = 0; i < kSpeakers; ++i) {
        speakers.emplace_back([&] {
            for (size_t j = next++; j < jobs.size() && !failed; j = next++) {
                if (!Speak(jobs[j].first, work, jobs[j].second)) failed = true;
            }
        });
    }
    for (std::thread& t : speakers) t.join();
    fs::remove_all(work, ec);
    if (failed) {
        error = "espeak-ng or oggenc failed while speaking the demo voice";
        return false;
    }
    if (!WriteText(root / "voice-id.txt", std::string(kDemoVoiceId) + "=English woman\r\n") ||
        !WriteText(voice / "voice-id.txt", "name=English woman (demo)\r\n")) {
        error = "cannot write voice-id.txt in " + root.string();
        return false;
    }
    if (!WriteText(voice / kVoiceSource, source)) {
        error = "cannot write " + (voice / kVoiceSource).string();
        return false;
    }
    return true;
}
