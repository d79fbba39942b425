/*
 * Speaks prompts from route progress: OnRouteProgress sets the volume and hands the outlook to
 * SayDue. SayDue finds the distance band that is due and looks up a prompt by manoeuvre codes and
 * distance class, and SayOnce passes it to Play and on to the PromptOutput. Repeats are held back
 * twice: Filtered compares with the last successful lookup, while announced_ remembers manoeuvres
 * and their bands over a longer stretch. Prompt paths are built from voiceRoot_ and currentId_, so
 * FindVoices has to run before a voice's prompts can be found.
 */
#include "navigation/VoiceGuide.h"

#include <cstdio>
#include <cstdlib>

#include "base/DeviceControl.h"
#include "base/IniFile.h"
#include "base/Path.h"
#include "base/SettingsStore.h"
#include "base/TextEncoding.h"
#include "navigation/SoundPlayer.h"
#include "navigation/VoicePrompts.h"

namespace {

constexpr const char* kVoiceIdFile = "voice-id.txt";
constexpr double kSilentSpeedKmh = 5;

// Each prompt played is told on standard error with its length, so that
// what the speaker said can be checked against a recording of it. One whose
// samples turned out not to decode sounded nothing and is told so.
class SoundPlayerOutput : public PromptOutput {
public:
    SoundPlayerOutput() {
        // Set before Open, so that the handler is in place for the first prompt.
        player_.SetPlayedHandler([](const std::string& path, uint32_t samples) {
            if (samples == 0) {
                std::fprintf(stderr, "voice: %s not played: nothing in it could be decoded\n",
                             path.c_str());
            } else {
                // At 22050 samples a second, 44100 samples give 2000 ms. The product is taken in
                // 64 bits because 32 would overflow after about 195 s of sound.
                std::fprintf(stderr, "voice: played %s %u ms\n", path.c_str(),
                             unsigned(uint64_t(samples) * 1000 / 22050));
            }
        });
        player_.Open();
    }
    int Play(const char* path) override { return player_.Play(path); }

private:
    SoundPlayer player_;
};

bool IsRoundaboutExit(int code) {
    return code >= maneuver::kFirstExit && code <= maneuver::kLastExit;
}

// The value of the first key in byte order; empty when the file has none.
std::string FirstValue(const IniFile& ini) {
    return ini.Entries().empty() ? std::string() : ini.Entries().begin()->second.value;
}

}  // namespace

std::unique_ptr<PromptOutput> MakeSoundPlayerOutput() {
    return std::make_unique<SoundPlayerOutput>();
}

VoiceGuide::VoiceGuide(SettingsStore& settings, DeviceControl* volume,
                       std::unique_ptr<PromptOutput> output)
    : settings_(settings), volume_(volume), output_(std::move(output)) {
    if (volume_ != nullptr) {
        const int level = volume_->GetPercent();
        // A negative level could not be read: nothing is saved then, and the destructor leaves the
        // volume as it is.
        if (level >= 0) {
            savedVolume_ = level;
            volumeSaved_ = true;
        }
        volume_->SetPercent(settings_.GetInt(SettingSection::SoundVideo, SettingKey::VoiceVolume));
    }
    thresholdM_ = settings_.GetInt(SettingSection::Navigation, SettingKey::VoiceDistanceThreshold);
    joinM_ = settings_.GetInt(SettingSection::Navigation, SettingKey::VoiceJoinMessageDistance);
    smallJoinM_ =
        settings_.GetInt(SettingSection::Navigation, SettingKey::VoiceJoinMessageDistanceSmall);
    if (output_ == nullptr) output_ = MakeSoundPlayerOutput();
    // The second code decides the map: -1 marks an event, 0 a single manoeuvre, anything else a
    // pair. The row for left_200 thus lands in single_[kLeft][200].
    for (const VoicePromptRow& row : VoicePromptTable()) {
        if (row.secondCode == -1) {
            events_[row.code] = row.name;
        } else if (row.secondCode == 0) {
            single_[row.code][row.distanceClass] = row.name;
        } else {
            combined_[row.code][row.secondCode][row.distanceClass] = row.name;
        }
    }
}

VoiceGuide::~VoiceGuide() {
    if (volume_ != nullptr && volumeSaved_) volume_->SetPercent(savedVolume_);
    output_.reset();
}

void VoiceGuide::SetVolume(int level) {
    if (volume_ != nullptr) volume_->SetPercent(level);
}

int VoiceGuide::GetVolume() { return volume_ != nullptr ? volume_->GetPercent() : 0; }

std::string VoiceGuide::PromptPath(const std::string& name) const {
    return JoinPath(JoinPath(voiceRoot_, currentId_), name);
}

// Turns a looked-up name into a path, or into nothing when the name is missing or repeats the last
// lookup. A repeat has the same key, or the same leg with a class at most 5 away, so 205 right
// after 200 is one. A successful lookup is recorded at once, so asking twice gives an empty path
// the second time; a failed one changes nothing, which lets the caller try another prompt.
std::string VoiceGuide::Filtered(const std::string* name, int key, int distanceClass, int legM) {
    if (name == nullptr) return {};
    const bool repeat =
        key == lastKey_ || (std::abs(lastClass_ - distanceClass) <= 5 && legM == lastLegM_);
    if (repeat) return {};
    lastKey_ = key;
    lastLegM_ = legM;
    lastClass_ = distanceClass;
    return PromptPath(*name);
}

std::string VoiceGuide::GetPromptPath(int code, int distanceClass, int legM) {
    const std::string* name = nullptr;
    if (auto c = single_.find(code); c != single_.end()) {
        if (auto d = c->second.find(distanceClass); d != c->second.end()) name = &d->second;
    }
    // Code 1, class 200 and leg 850 give 101050. The key is only compared for equality and never
    // taken apart.
    return Filtered(name, code * 100000 + distanceClass + legM, distanceClass, legM);
}

std::string VoiceGuide::GetCombinedPromptPath(int code, int secondCode, int distanceClass,
                                              int legM) {
    const std::string* name = nullptr;
    if (auto c = combined_.find(code); c != combined_.end()) {
        if (auto s = c->second.find(secondCode); s != c->second.end()) {
            if (auto d = s->second.find(distanceClass); d != s->second.end()) name = &d->second;
        }
    }
    return Filtered(name, (code + secondCode) * 100000 + distanceClass + legM, distanceClass, legM);
}

std::string VoiceGuide::GetEventPromptPath(int event) {
    const auto it = events_.find(event);
    return it == events_.end() ? std::string() : PromptPath(it->second);
}

bool VoiceGuide::Play(const std::string& path) {
    if (!settings_.GetBool(SettingSection::SoundVideo, SettingKey::VoiceEnabled)) return false;
    if (path.empty()) return false;
    std::string file = ChangeExtension(path, "ogg");
    // The .wav is not checked here: if it is missing too, the player's refusal leads to the silent
    // case below.
    if (!PathExists(file)) file = ChangeExtension(path, "wav");
    const int voice = output_->Play(file.c_str());
    if (voice >= 0) return true;
    // A prompt file the player refuses (a damaged one), or one that holds no
    // sound, sounds not at all: a drive's record says so. A voice without
    // that prompt is silent by design.
    if (voice == SoundPlayer::kNoSound) {
        std::fprintf(stderr, "voice: %s not played: it holds no sound\n",
                     GetBaseName(file).c_str());
    } else if (PathExists(file)) {
        std::fprintf(stderr, "voice: could not play %s\n", GetBaseName(file).c_str());
    }
    return false;
}

// Goes straight to the output, so the memory of announcements stays untouched.
void VoiceGuide::PlayTestPrompt() {
    std::string file = ChangeExtension(PromptPath("right_0"), "ogg");
    if (!PathExists(file)) file = ChangeExtension(PromptPath("right_0"), "wav");
    output_->Play(file.c_str());
}

int VoiceGuide::VolumeForSpeed(double speedKmh) {
    const int v = settings_.GetInt(SettingSection::SoundVideo, SettingKey::VoiceVolume);
    const int e = settings_.GetInt(SettingSection::SoundVideo, SettingKey::VoiceVolInterpRangeEnd);
    const int b =
        settings_.GetInt(SettingSection::SoundVideo, SettingKey::VoiceVolInterpSpeedRangeBegin);
    const int s =
        settings_.GetInt(SettingSection::SoundVideo, SettingKey::VoiceVolInterpSpeedRangeEnd);
    // These two checks also guard the division: past them b < speedKmh < s, so s - b is above 0
    // even if the settings are equal or reversed.
    if (speedKmh <= b) return v;
    if (speedKmh >= s) return e;
    // With v = 50, e = 90, b = 40 and s = 120, a speed of 80 gives 50 + 40 / 80 * 40 = 70.
    return int(v + double(e - v) / double(s - b) * (speedKmh - b));
}

void VoiceGuide::OnRouteProgress(const RouteProgress* progress, double speedKmh) {
    if (progress == nullptr || speedKmh <= kSilentSpeedKmh) return;
    const bool bySpeed =
        settings_.GetBool(SettingSection::SoundVideo, SettingKey::VoiceVolInterpEnabled);
    // Comes before SayDue, so that a prompt starts at the level for the present speed. It is set
    // on each report above 5 km/h and so replaces a level given through SetVolume.
    SetVolume(bySpeed ? VolumeForSpeed(speedKmh)
                      : settings_.GetInt(SettingSection::SoundVideo, SettingKey::VoiceVolume));
    SayDue(progress->Outlook());
}

namespace {

// A junction at 0,0 counts as unknown; such manoeuvres are told apart by code and leg length
// instead.
bool HasJunction(const ManeuverAhead& m) { return m.atX != 0 || m.atY != 0; }
// The first argument decides which way to compare, so callers pass the remembered manoeuvre first.
bool SameManeuver(const ManeuverAhead& a, const ManeuverAhead& b) {
    return HasJunction(a) ? a.atX == b.atX && a.atY == b.atY && a.code == b.code
                          : a.legM == b.legM && a.code == b.code;
}

}  // namespace

void VoiceGuide::NotePassed(const ManeuverAhead& next) {
    // The manoeuvre ahead changed while the last one was within the "now"
    // band: that one lies behind, whatever a recalculated route says of it.
    if (HasJunction(lastNext_) && !SameManeuver(lastNext_, next) &&
        lastNext_.distanceM < thresholdM_) {
        if (passed_.size() == kPassedKept) passed_.pop_front();
        passed_.emplace_back(lastNext_.atX, lastNext_.atY);
    }
    lastNext_ = next;
}

bool VoiceGuide::WasPassed(const ManeuverAhead& next) const {
    if (!HasJunction(next)) return false;
    // Only the place is compared, not the code, so a different instruction for the same junction
    // stays silent as well.
    for (const auto& [x, y] : passed_) {
        if (x == next.atX && y == next.atY) return true;
    }
    return false;
}

bool VoiceGuide::WasAnnounced(const ManeuverAhead& about, int distanceClass) const {
    const int band = distanceClass / 10 * 10;
    for (const Announced& a : announced_) {
        if (a.band == band && SameManeuver({a.code, 0, a.legM, a.atX, a.atY}, about)) return true;
    }
    return false;
}

void VoiceGuide::Remember(const ManeuverAhead& about, int distanceClass) {
    // The oldest entry makes room, which bounds the search; a manoeuvre pushed out this way could
    // be announced again.
    if (announced_.size() == kAnnouncedKept) announced_.pop_front();
    announced_.push_back({about.code, about.atX, about.atY, about.legM, distanceClass / 10 * 10});
}

void VoiceGuide::SayOnce(const std::string& path, const ManeuverAhead& about, int distanceClass,
                         const ManeuverAhead* also) {
    // Read before the joined manoeuvre is remembered: with junctions unknown and equal codes and
    // legs the two look the same, and the new entry would silence this very prompt.
    const bool said = WasAnnounced(about, distanceClass);
    // A "now" left unsaid, as joined to the one before, still covers the
    // like manoeuvre right after it: a cluster of junctions is one turn.
    if (also != nullptr && (!said || distanceClass == 0) && !WasAnnounced(*also, distanceClass)) {
        Remember(*also, distanceClass);
    }
    if (said) return;
    Remember(about, distanceClass);
    // Told on standard error once the player has the prompt, so that a
    // drive's record shows which manoeuvre each prompt heard was for; a
    // prompt not played is told as such by Play and is no announcement.
    if (Play(path) && HasJunction(about)) {
        std::fprintf(stderr, "voice: announced %s for the manoeuvre at %.5f,%.5f\n",
                     GetBaseName(path).c_str(), about.atX * 1e-5, about.atY * 1e-5);
    }
}

void VoiceGuide::SayDue(const ManeuverOutlook& progress) {
    const int code = progress.next.code;
    const int dist = progress.next.distanceM;
    const int leg = progress.next.legM;
    // Metres driven since the start of the leg; the prompts given early on a leg go by this rather
    // than by the distance left.
    const int travelled = leg - dist;
    const int code2 = progress.second.code;
    const int leg2 = progress.second.legM;
    const int t = thresholdM_;

    // Must run before the check below, so that a junction left since the last report is already in
    // passed_.
    NotePassed(progress.next);
    // A manoeuvre already driven past is not announced late.
    if (WasPassed(progress.next)) return;

    // A leg of 81 to 199 m gets a "prepare" prompt near its start. With t = 60 that holds while
    // less than 80 m are driven: leg 150 with 120 left means 30 driven, and 30 - 20 = 10 is under
    // 60. Further on, the bands below take over.
    const bool shortLeg = leg > 80 && leg < 200;
    if (shortLeg && !IsRoundaboutExit(code) && std::abs(travelled - 20) < t) {
        // At a roundabout the manoeuvre after it is the one to prepare for, when there is one.
        const int which = code == maneuver::kRoundabout && code2 != -1 ? code2 : code;
        const std::string path = GetPromptPath(which, 150, leg);
        if (!path.empty()) SayOnce(path, progress.next, 150);
        return;
    }
    if (!shortLeg) {
        // Said only around the start of the leg; the return keeps the distance bands from
        // repeating it later.
        if (code == maneuver::kTurnBack) {
            if (std::abs(travelled) < t) {
                const std::string path = GetPromptPath(maneuver::kTurnBack, 700, leg);
                if (!path.empty()) SayOnce(path, progress.next, 700);
            }
            return;
        }
        // On a long leg the driver is told to go on after about 150 m, which with t = 60 means
        // between 90 and 210 m driven.
        if (leg > 2000 && std::abs(travelled - 150) < t) {
            const std::string path = GetPromptPath(maneuver::kContinue, 700, leg);
            if (!path.empty()) SayOnce(path, progress.next, 700);
            return;
        }
    }

    // Bands from far to near, which the loop relies on. A leg of 850 m gets 600, 200 and 0; one of
    // 300 m gets 400, 200 and 0.
    std::vector<int> classes;
    if (leg > 2000) classes.push_back(2000);
    classes.push_back(leg > 600 ? 600 : 400);
    classes.push_back(200);
    classes.push_back(0);
    for (int w : classes) {
        // A band is due from just above w to below w + t. With t = 60 and 230 m left, 600 is
        // skipped as already reached and 200 is due, since 30 < 60. At 300 m left the loop ends at
        // 200, because the nearer bands are further off still.
        if (dist <= w) continue;
        if (dist - w >= t) return;
        std::string path;
        // Two manoeuvres joined closely into one announcement: the second's
        // band counts as said with it.
        const ManeuverAhead* joined = nullptr;
        // With the default distances, a second manoeuvre 30 m on takes class w, and one 120 m on
        // takes w + 5, the "prepare" form. Only the first kind counts as said for both; after a
        // "prepare" the second still gets its own prompt.
        if (code2 != -1 && leg2 < joinM_) {
            path = GetCombinedPromptPath(code, code2, leg2 <= smallJoinM_ ? w : w + 5, leg);
            if (!path.empty() && leg2 <= smallJoinM_) joined = &progress.second;
        }
        // An exit belongs with its roundabout however long the way between them, and the table has
        // no class 205 for it, so the plain class is tried here.
        if (path.empty() && IsRoundaboutExit(code2)) {
            path = GetCombinedPromptPath(code, code2, w, leg);
        }
        // Without a prompt for the pair, the 200 m band prepares for the manoeuvre after the
        // roundabout.
        if (path.empty() && w == 200 && code == maneuver::kRoundabout && code2 != -1) {
            path = GetPromptPath(code2, 150, leg);
        }
        if (path.empty()) {
            path = GetPromptPath(code, w, leg);
            // The same instruction again within the small join distance (two
            // keep-rights, or the junctions of one crossing): one "now"
            // serves them both, rather than two or three back to back.
            if (!path.empty() && w == 0 && code2 == code && leg2 <= smallJoinM_) {
                joined = &progress.second;
            }
        }
        // Ends the search even if SayOnce finds the band already said. With no path the loop tries
        // the nearer bands, which are mostly not due yet.
        if (!path.empty()) {
            SayOnce(path, progress.next, w, joined);
            return;
        }
    }
}

int VoiceGuide::FindVoices(const std::string& language) {
    voiceNames_.clear();
    voiceIds_.clear();
    const std::string lang = language.substr(0, 5);
    int result = 0;
    std::vector<FolderEntry> volumes;
    ListFolder("\\", "*", volumes);
    for (const FolderEntry& v : volumes) {
        const std::string volume = JoinPath("\\", v.name);
        if (!IsDirectory(volume)) continue;
        const std::string base = JoinPath(JoinPath(volume, "Trovika"), "komunikaty");
        const std::string root = JoinPath(base, lang);
        if (!IsDirectory(root)) continue;
        voiceRoot_ = root;
        voicesBase_ = base;
        // Sorted by the lower-case folder name, which fixes the order of the voice list and so
        // which voice is first.
        std::map<std::string, std::string> found;  // id -> display name
        std::vector<FolderEntry> entries;
        ListFolder(root, "*", entries);
        for (const FolderEntry& e : entries) {
            if (e.name.empty() || e.name[0] == '.' || !IsDirectory(JoinPath(root, e.name)))
                continue;
            const std::string id = ToLowerUtf8(e.name);
            found[id] = id;
        }
        IniFile rootNames(true);
        if (rootNames.Load(JoinPath(root, kVoiceIdFile).c_str()) == IniFile::kOk) {
            // A display name starts as the id, is replaced by the language folder's list, and last
            // by the voice's own file, which therefore wins.
            for (auto& [id, name] : found) {
                if (const IniEntry* entry = rootNames.Find(id)) name = entry->value;
            }
        }
        for (auto& [id, name] : found) {
            IniFile own(true);
            if (own.Load(JoinPath(JoinPath(root, id), kVoiceIdFile).c_str()) == IniFile::kOk &&
                !own.Entries().empty()) {
                name = FirstValue(own);
            }
            // Both lists grow together: the same index must name the same voice in each, as the
            // selection methods rely on.
            voiceIds_.push_back(id);
            voiceNames_.push_back(name);
        }
        if (!found.empty()) result = 1;
    }
    // The current voice is kept by id, with its name taken afresh from the new list. Otherwise the
    // first voice becomes current, or none when the list is empty.
    bool kept = false;
    for (size_t i = 0; i < voiceIds_.size() && !kept; ++i) {
        if (voiceIds_[i] == currentId_) {
            currentName_ = voiceNames_[i];
            kept = true;
        }
    }
    if (!kept) {
        currentId_ = voiceIds_.empty() ? std::string() : voiceIds_[0];
        currentName_ = voiceNames_.empty() ? std::string() : voiceNames_[0];
    }
    return result;
}

int VoiceGuide::SelectVoice(const std::string& id) {
    if (id.empty()) {
        currentId_.clear();
        currentName_.clear();
        return 1;
    }
    // Ids come from FindVoices in lower case and are compared exactly, so "Anna" does not match
    // "anna".
    for (size_t i = 0; i < voiceIds_.size(); ++i) {
        if (voiceIds_[i] == id) {
            currentId_ = voiceIds_[i];
            currentName_ = voiceNames_[i];
            return 1;
        }
    }
    return 0;
}

int VoiceGuide::SelectVoiceByName(const std::string& name) {
    if (name.empty()) return SelectVoice({});
    // Display names need not be unique; the first match in list order is taken.
    for (size_t i = 0; i < voiceNames_.size(); ++i) {
        if (voiceNames_[i] == name) {
            currentId_ = voiceIds_[i];
            currentName_ = voiceNames_[i];
            return 1;
        }
    }
    return 0;
}

std::string VoiceGuide::GetVoiceName(int index) const {
    if (index < 0 || index >= int(voiceNames_.size())) return {};
    return voiceNames_[size_t(index)];
}
