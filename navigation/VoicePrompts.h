// The built-in table of voice prompts: each prompt file name with the keys
// the voice guide looks it up by. A row whose second code is -1 is an event
// prompt (the code is the event number), 0 a single prompt for a manoeuvre
// code and distance class, anything else a combined prompt for a manoeuvre
// followed closely by the one of the second code. Constant; any thread.
#pragma once

#include <string>
#include <vector>

struct VoicePromptRow {
    std::string name;
    int code = 0;
    int secondCode = 0;
    int distanceClass = 0;
};

// Manoeuvre codes as the route guidance writes them.
namespace maneuver {
inline constexpr int kNone = -1;
inline constexpr int kContinue = 1;
inline constexpr int kRoundabout = 2;
inline constexpr int kFirstExit = 3;  // leave a roundabout at exit code - 2
inline constexpr int kLastExit = 10;
inline constexpr int kUTurn = 15;
inline constexpr int kTurnBack = 16;
inline constexpr int kDestination = 18;
inline constexpr int kViaPoint = 21;
inline constexpr int kLeft = -100;
inline constexpr int kRight = 100;
inline constexpr int kKeepLeft = -102;
inline constexpr int kKeepRight = 102;
}  // namespace maneuver

// Event prompts.
namespace voice_event {
inline constexpr int kOffroad = 0;
inline constexpr int kSatelliteOff = 1;
inline constexpr int kSatelliteOn = 2;
inline constexpr int kPoiAvailable = 3;
inline constexpr int kNoRoad = 4;
inline constexpr int kWelcome = 5;
inline constexpr int kByeBye = 6;
}  // namespace voice_event

// The 129 rows, built once.
const std::vector<VoicePromptRow>& VoicePromptTable();
