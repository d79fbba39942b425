// A named log channel: formats each line that passes its threshold (level
// tag, time stamp, name, then the text) and hands it to its outputs. Lines are
// formatted even when no output is attached.
#pragma once

#include <set>
#include <string>

#include "base/DateTime.h"
#include "base/LogOutput.h"

// Levels.
inline constexpr int kLogAlways = 0;
inline constexpr int kLogFatal = 1;
inline constexpr int kLogError = 2;
inline constexpr int kLogWarning = 3;
inline constexpr int kLogInfo = 4;
inline constexpr int kLogDebug = 5;
inline constexpr int kLogTrace = 6;
inline constexpr int kLogNotice = 7;

// Prefix flags.
inline constexpr int kLogPrefixName = 1;
inline constexpr int kLogPrefixTime = 2;
inline constexpr int kLogPrefixLevel = 4;

class LogChannel {
public:
    explicit LogChannel(std::string name);
    LogChannel(const LogChannel&) = delete;
    LogChannel& operator=(const LogChannel&) = delete;
    virtual ~LogChannel() = default;

    virtual void WriteToOutputs(const std::string& line);
    virtual void FlushOutputs();

    void SetFlags(int flags) { prefixFlags_ = flags; }
    int GetFlags() const { return prefixFlags_; }
    void SetThreshold(int threshold) { threshold_ = threshold; }
    int GetThreshold() const { return threshold_; }
    void SetDefaultLevel(int level) { defaultLevel_ = level; }
    int GetDefaultLevel() const { return defaultLevel_; }
    const std::string& GetName() const { return name_; }

    // A line of `level` is written when the threshold is at least the level.
    bool IsEnabled(int level) const { return threshold_ >= level; }

    void WriteAtLevel(int level, const std::string& text);
    // At the default level.
    void Write(const std::string& text);

    // Stream-style writing: collect, then FlushPending writes the collected
    // text at the default level and empties it.
    LogChannel& AppendText(const char* text);
    LogChannel& AppendInt(int value);
    void FlushPending();

    // A second add of the same output has no effect. Not owned.
    void AddOutput(LogOutput* output);
    // Back to a fresh channel of the given threshold and prefixes: no
    // outputs, no collected text, lines at the debug level.
    void Reset(int threshold, int flags);

    // The line WriteAtLevel builds at the time `when`.
    std::string FormatLine(int level, const std::string& text, const DateTime& when) const;

private:
    std::string pendingText_;
    int threshold_ = kLogDebug;
    int defaultLevel_ = kLogDebug;
    int prefixFlags_ = 0;
    std::string name_;
    std::set<LogOutput*> outputs_;
};
