// The process-wide registry of log channels and outputs. A new channel gets
// threshold 5, all three prefixes, and every registered output that the
// routing rules allow; an output registered later reaches only the channels
// created after it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/CriticalSection.h"
#include "base/LogChannel.h"

class LogManager {
public:
    // Rule modes.
    static constexpr int kRouteAll = 0;
    static constexpr int kRouteNone = 1;
    static constexpr int kRouteOnly = 2;
    static constexpr int kRouteAllBut = 3;

    // Created on the first call, also from static initialisers.
    static LogManager& Instance();
    // Deletes the manager with its outputs (not flushed) and rules. Its
    // channels live on, reset to a new channel's state, and the next manager
    // hands them out again: code keeps channel pointers in statics for the
    // life of the process, also across a shutdown and a new start.
    static void Shutdown();

    LogChannel* GetChannel(const std::string& name);
    bool IsRouted(const std::string& channelName, const std::string& outputName);

    // Takes ownership and returns true; false (ownership stays with the
    // caller) when the name is taken.
    bool RegisterOutput(const std::string& name, LogOutput* output);
    // Which channels an output accepts, and which outputs a channel accepts.
    void SetOutputRule(const std::string& outputName, int mode, std::vector<std::string> channels);
    void SetChannelRule(const std::string& channelName, int mode, std::vector<std::string> outputs);

    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

private:
    struct Rule {
        int mode = kRouteAll;
        std::vector<std::string> names;
    };

    LogManager();
    ~LogManager();
    static bool Allows(const std::map<std::string, Rule>& rules, const std::string& key,
                       const std::string& name);

    std::map<std::string, LogOutput*> outputs_;
    std::map<std::string, LogChannel*> channels_;
    std::map<std::string, Rule> outputRules_;
    std::map<std::string, Rule> channelRules_;
    int defaultThreshold_ = kLogDebug;
    int defaultFlags_ = kLogPrefixLevel | kLogPrefixTime | kLogPrefixName;
    CriticalSection lock_;
};
