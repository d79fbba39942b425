// The voice guide's outlets for tests: a prompt output that records every
// file the guide asks to play, and a volume control that keeps the level
// it was given and counts the calls. Header-only.
#pragma once

#include <string>
#include <vector>

#include "base/DeviceControl.h"
#include "navigation/VoiceGuide.h"

// Records every file the guide asks to play.
class RecordingOutput : public PromptOutput {
public:
    explicit RecordingOutput(std::vector<std::string>* log) : log_(log) {}
    int Play(const char* path) override {
        log_->push_back(path);
        return 0;
    }

private:
    std::vector<std::string>* log_;
};

class FakeVolume : public DeviceControl {
public:
    int SetPercent(int percent) override {
        level = percent;
        ++sets;
        return -1;
    }
    int GetPercent() override { return level; }
    int level = 30;
    int sets = 0;
};
