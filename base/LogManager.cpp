/*
 * Keeps named channels and outputs and joins them when a channel is first asked for. GetChannel
 * creates the channel and lets IsRouted check each registered output against both rule maps, so
 * outputs and rules must be in place before that first call to affect the channel. g_instanceMutex
 * guards the creation and shutdown of the manager, lock_ guards its maps. Shutdown parks the
 * channels in g_keptChannels, where the next Instance call picks them up.
 */
#include "base/LogManager.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_instanceMutex;
LogManager* g_instance = nullptr;
// The channels of a shut-down manager, waiting for the next one.
std::map<std::string, LogChannel*>* g_keptChannels = nullptr;

}  // namespace

LogManager& LogManager::Instance() {
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    if (g_instance == nullptr) {
        g_instance = new LogManager();
        if (g_keptChannels != nullptr) {
            g_instance->channels_ = std::move(*g_keptChannels);
            delete g_keptChannels;
            g_keptChannels = nullptr;
        }
    }
    return *g_instance;
}

void LogManager::Shutdown() {
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    if (g_instance == nullptr) return;
    // The channels go before the outputs they write to are deleted.
    g_keptChannels = new std::map<std::string, LogChannel*>(std::move(g_instance->channels_));
    // A moved-from map may still hold entries; clearing it makes sure that the destructor below
    // deletes no kept channel.
    g_instance->channels_.clear();
    for (auto& [name, channel] : *g_keptChannels) {
        channel->Reset(g_instance->defaultThreshold_, g_instance->defaultFlags_);
    }
    delete g_instance;
    g_instance = nullptr;
}

LogManager::LogManager() = default;

LogManager::~LogManager() {
    for (auto& [name, channel] : channels_) delete channel;
    channels_.clear();
    for (auto& [name, output] : outputs_) delete output;
    outputs_.clear();
}

bool LogManager::Allows(const std::map<std::string, Rule>& rules, const std::string& key,
                        const std::string& name) {
    auto it = rules.find(key);
    // Without a rule for the key, everything passes.
    if (it == rules.end()) return true;
    const Rule& rule = it->second;
    bool listed = std::find(rule.names.begin(), rule.names.end(), name) != rule.names.end();
    switch (rule.mode) {
        case kRouteAll:
            return true;
        case kRouteOnly:
            return listed;
        case kRouteAllBut:
            return !listed;
        default:  // kRouteNone and unknown modes
            return false;
    }
}

bool LogManager::IsRouted(const std::string& channelName, const std::string& outputName) {
    lock_.Enter();
    // Both sides must agree: an output open to all channels still gets nothing from a channel
    // whose own rule is kRouteNone.
    bool routed = Allows(outputRules_, outputName, channelName) &&
                  Allows(channelRules_, channelName, outputName);
    lock_.Leave();
    return routed;
}

LogChannel* LogManager::GetChannel(const std::string& name) {
    lock_.Enter();
    // An unknown name gets a null slot here, which marks the channel as new. The reference stays
    // valid because map nodes do not move.
    LogChannel*& slot = channels_[name];
    if (slot == nullptr) {
        slot = new LogChannel(name);
        slot->SetThreshold(defaultThreshold_);
        slot->SetFlags(defaultFlags_);
        for (auto& [outputName, output] : outputs_) {
            // IsRouted enters lock_ a second time on this thread, so the lock has to allow nested
            // entry.
            if (IsRouted(name, outputName)) slot->AddOutput(output);
        }
    }
    LogChannel* channel = slot;
    lock_.Leave();
    return channel;
}

bool LogManager::RegisterOutput(const std::string& name, LogOutput* output) {
    lock_.Enter();
    // emplace leaves an existing entry alone, so the first output of a name stays. A null output
    // is refused too.
    bool added = output != nullptr && outputs_.emplace(name, output).second;
    lock_.Leave();
    return added;
}

void LogManager::SetOutputRule(const std::string& outputName, int mode,
                               std::vector<std::string> channels) {
    lock_.Enter();
    outputRules_[outputName] = Rule{mode, std::move(channels)};
    lock_.Leave();
}

void LogManager::SetChannelRule(const std::string& channelName, int mode,
                                std::vector<std::string> outputs) {
    lock_.Enter();
    channelRules_[channelName] = Rule{mode, std::move(outputs)};
    lock_.Leave();
}
