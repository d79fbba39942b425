// A backlight driver stand-in registered under a device name while the
// object lives: it records the levels written and answers reads with `level`.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/devicecontrol.h"

class RecordingDriver : public platform::DriverStandIn {
public:
    // The object registers itself under the name, so it has to stay in place for its whole life.
    RecordingDriver(std::string name, uint32_t setCode, uint32_t getCode)
        : name_(std::move(name)), setCode_(setCode), getCode_(getCode) {
        platform::RegisterDriver(name_, this);
    }
    ~RecordingDriver() override { platform::RegisterDriver(name_, nullptr); }

    // A code counts only with a buffer of exactly the size of an int; anything else returns false.
    // Refused calls are counted in `calls` too. A written level goes to the list and leaves the
    // member `level` alone, so a read returns what the test put there, not the last write.
    bool Control(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                 uint32_t& returned) override {
        ++calls;
        if (code == setCode_ && in != nullptr && inSize == sizeof(int)) {
            int level;
            std::memcpy(&level, in, sizeof level);
            written.push_back(level);
            return true;
        }
        if (code == getCode_ && out != nullptr && outSize == sizeof(int) && answers) {
            std::memcpy(out, &level, sizeof level);
            returned = sizeof level;
            return true;
        }
        return false;
    }

    int level = 0;
    // When false, reads fail while writes are still accepted.
    bool answers = true;
    int calls = 0;
    std::vector<int> written;

private:
    std::string name_;
    uint32_t setCode_;
    uint32_t getCode_;
};
