// A serial port that never sends anything: its reads wait until the reader
// is told to stop, so every byte a receiver sees is one the test handed over.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/serial.h"

class SilentPort : public platform::SerialPort {
public:
    int Read(uint8_t*, int, const std::function<bool()>& stopRequested) override {
        while (!stopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    }
    bool SetRate(int32_t) override { return true; }
    bool SetReadTimeout(uint32_t) override { return true; }
    bool Purge() override { return true; }
};
