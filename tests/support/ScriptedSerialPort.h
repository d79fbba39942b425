// A serial port that plays a script instead of a device, installed as the
// opener of every port name for the life of a ScopedScriptedPorts. Each read
// takes the next step: bytes (up to the read size; the rest stays for the
// next read), a silence (sleeps the read time-out on the current clock and
// reads 0 bytes) or a failure (-1). An exhausted script is silence.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial.h"

struct SerialScript {
    // nullopt: the read fails; "": a silence.
    std::deque<std::optional<std::string>> reads;
    std::vector<int32_t> rates;
    uint32_t timeoutMs = 0;
    int purges = 0;
    std::vector<std::string> opened;
    // When set, every open fails with this error.
    int32_t openError = 0;

    void Bytes(std::string bytes) { reads.emplace_back(std::move(bytes)); }
    void Silence(int times = 1) {
        for (int i = 0; i < times; ++i) reads.emplace_back(std::string());
    }
    void Failure() { reads.emplace_back(std::nullopt); }
};

class ScriptedSerialPort : public platform::SerialPort {
public:
    explicit ScriptedSerialPort(std::shared_ptr<SerialScript> script)
        : script_(std::move(script)) {}

    int Read(uint8_t* buffer, int size, const std::function<bool()>&) override {
        if (script_->reads.empty() || (script_->reads.front() && script_->reads.front()->empty())) {
            if (!script_->reads.empty()) script_->reads.pop_front();
            platform::CurrentClock().Sleep(script_->timeoutMs);
            return 0;
        }
        if (!script_->reads.front()) {
            script_->reads.pop_front();
            return -1;
        }
        std::string& bytes = *script_->reads.front();
        const size_t n =
            bytes.size() < static_cast<size_t>(size) ? bytes.size() : static_cast<size_t>(size);
        std::memcpy(buffer, bytes.data(), n);
        bytes.erase(0, n);
        if (bytes.empty()) script_->reads.pop_front();
        return static_cast<int>(n);
    }
    bool SetRate(int32_t baud) override {
        script_->rates.push_back(baud);
        return true;
    }
    bool SetReadTimeout(uint32_t ms) override {
        script_->timeoutMs = ms;
        return true;
    }
    bool Purge() override {
        ++script_->purges;
        return true;
    }

private:
    std::shared_ptr<SerialScript> script_;
};

class ScopedScriptedPorts {
public:
    explicit ScopedScriptedPorts(std::shared_ptr<SerialScript> script) {
        platform::SetSerialOpener(
            [script](std::string_view name,
                     int32_t& error) -> std::unique_ptr<platform::SerialPort> {
                script->opened.emplace_back(name);
                error = script->openError;
                if (error != 0) return nullptr;
                return std::make_unique<ScriptedSerialPort>(script);
            });
    }
    ~ScopedScriptedPorts() { platform::SetSerialOpener({}); }
    ScopedScriptedPorts(const ScopedScriptedPorts&) = delete;
    ScopedScriptedPorts& operator=(const ScopedScriptedPorts&) = delete;
};
