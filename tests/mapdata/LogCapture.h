// Collects the lines written to one log channel while the object lives.
// Channels keep their outputs for good, so each channel gets one output that
// lives to the end of the program and is switched off between captures.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/LogChannel.h"
#include "base/LogManager.h"
#include "base/LogOutput.h"

class LogCapture {
public:
    explicit LogCapture(const std::string& channel) : output_(OutputFor(channel)) {
        output_.lines.clear();
        output_.disabled = false;
    }
    ~LogCapture() { output_.disabled = true; }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return output_.lines; }

private:
    struct Output : LogOutput {
        void Write(const std::string& line) override { lines.push_back(line); }
        void Flush() override {}
        std::vector<std::string> lines;
    };

    static Output& OutputFor(const std::string& channel) {
        static std::map<std::string, std::unique_ptr<Output>> outputs;
        std::unique_ptr<Output>& output = outputs[channel];
        if (!output) {
            output = std::make_unique<Output>();
            output->disabled = true;
            LogManager::Instance().GetChannel(channel)->AddOutput(output.get());
        }
        return *output;
    }

    Output& output_;
};
