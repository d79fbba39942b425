// Speaks the navigation: chooses the prompt for the next manoeuvre at fixed
// distances before it (joining two close manoeuvres into one prompt), never
// repeats an announcement for the same manoeuvre, maps events to prompts,
// adapts the device volume to the speed, and keeps the list of voices found
// on the storage volumes. Prompt files are played by a PromptOutput, the
// sound player unless a test gives its own.
//
// UI thread only; the sound player plays on its own thread.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "navigation/ManeuverOutlook.h"
#include "navigation/RouteProgress.h"

class DeviceControl;
class SettingsStore;

// Where chosen prompt files go.
class PromptOutput {
public:
    virtual ~PromptOutput() = default;
    // Starts the file (".ogg" or ".wav"): the player's voice; -2 when the
    // file opens but would sound nothing; -1 when it is not played otherwise.
    virtual int Play(const char* path) = 0;
};

// The sound player, opened, behind PromptOutput.
std::unique_ptr<PromptOutput> MakeSoundPlayerOutput();

class VoiceGuide {
public:
    // `volume` (not owned, may be null) is the device profile's volume
    // control; its level is saved and set to VoiceVolume. `output` null: the
    // sound player. Reads the distance settings once.
    VoiceGuide(SettingsStore& settings, DeviceControl* volume,
               std::unique_ptr<PromptOutput> output = nullptr);
    // Puts the saved device volume back, then stops the player at once.
    ~VoiceGuide();
    VoiceGuide(const VoiceGuide&) = delete;
    VoiceGuide& operator=(const VoiceGuide&) = delete;

    // Level 0..100 to the volume control; nothing without one.
    void SetVolume(int level);
    // The control's level (-1 when unreadable); 0 without a control.
    int GetVolume();

    // The path (without extension) of a single or combined prompt, or empty
    // when the table has none or it repeats an announcement already made for
    // this manoeuvre (the leg length names the manoeuvre).
    std::string GetPromptPath(int code, int distanceClass, int legM);
    std::string GetCombinedPromptPath(int code, int secondCode, int distanceClass, int legM);
    // The event prompt's path (events 0..6), never filtered; empty otherwise.
    std::string GetEventPromptPath(int event);
    // Plays the .ogg of the path, or else its .wav; nothing when the path is
    // empty or VoiceEnabled is off. Whether the player took the file: a file
    // it refuses, or one that would sound nothing, is told on standard error
    // as not played.
    bool Play(const std::string& path);
    // "right_0" of the current voice, also when VoiceEnabled is off.
    void PlayTestPrompt();
    // Sets the volume by speed and says what is due for the next manoeuvre.
    // Nothing when `progress` is null or the speed is 5 km/h or less.
    void OnRouteProgress(const RouteProgress* progress, double speedKmh);
    // A route was made (a new one, for a new destination or recalculated):
    // the junctions driven past on the last one may lie ahead on this one,
    // and their turns are said again.
    void StartRoute() { passed_.clear(); }
    // The volume for a speed: VoiceVolume up to the begin speed, the end
    // volume from the end speed, linear in between (truncated).
    int VolumeForSpeed(double speedKmh);

    // Rebuilds the voice list for a language (its first 5 characters) from
    // every storage volume and keeps or replaces the current voice: 1 when a
    // voice was found, else 0.
    int FindVoices(const std::string& language);
    // Makes the voice with that id (or display name) current: 1, or 0 when
    // none has it (nothing changes). An empty id clears the current voice.
    int SelectVoice(const std::string& id);
    int SelectVoiceByName(const std::string& name);
    // The display name at `index`; empty outside the list.
    std::string GetVoiceName(int index) const;
    int GetVoiceCount() const { return int(voiceIds_.size()); }
    const std::string& CurrentVoiceId() const { return currentId_; }
    const std::string& CurrentVoiceName() const { return currentName_; }
    const std::string& VoiceRoot() const { return voiceRoot_; }
    const std::string& VoicesBase() const { return voicesBase_; }

private:
    // A band said for a manoeuvre: the manoeuvre by its code and junction
    // (by its leg length when the junction is not known), the band by its
    // distance class (205 counts as 200 and 5 as 0).
    struct Announced {
        int code = 0;
        int atX = 0;
        int atY = 0;
        int legM = 0;
        int band = 0;
        friend bool operator==(const Announced&, const Announced&) = default;
    };
    static constexpr size_t kAnnouncedKept = 16;
    static constexpr size_t kPassedKept = 4;

    std::string PromptPath(const std::string& name) const;
    std::string Filtered(const std::string* name, int key, int distanceClass, int legM);
    void SayDue(const ManeuverOutlook& progress);
    // Says the path unless its band was said already for that manoeuvre;
    // remembers it, and the joined manoeuvre `also` when given, also when
    // the prompt is not played (a broken file is not tried at every fix).
    void SayOnce(const std::string& path, const ManeuverAhead& about, int distanceClass,
                 const ManeuverAhead* also = nullptr);
    bool WasAnnounced(const ManeuverAhead& about, int distanceClass) const;
    void Remember(const ManeuverAhead& about, int distanceClass);
    // Remembers the junction of a manoeuvre left behind, when known.
    void NotePassed(const ManeuverAhead& next);
    bool WasPassed(const ManeuverAhead& next) const;

    SettingsStore& settings_;
    DeviceControl* volume_;
    std::unique_ptr<PromptOutput> output_;
    bool volumeSaved_ = false;
    int savedVolume_ = 0;
    int thresholdM_ = 60;
    int joinM_ = 200;
    int smallJoinM_ = 45;

    std::map<int, std::map<int, std::string>> single_;
    std::map<int, std::map<int, std::map<int, std::string>>> combined_;
    std::map<int, std::string> events_;
    int lastKey_ = 0;
    int lastLegM_ = 0;
    int lastClass_ = 0;
    std::deque<Announced> announced_;
    std::deque<std::pair<int, int>> passed_;
    ManeuverAhead lastNext_{0, 0, 0, 0, 0};

    std::string voiceRoot_;
    std::string voicesBase_;
    std::vector<std::string> voiceNames_;
    std::vector<std::string> voiceIds_;
    std::string currentName_;
    std::string currentId_;
};
