// A serial port that never sends anything: its reads wait until the reader
// is told to stop, so every byte a receiver sees is one the test handed over.
// Given a flag, the port is gone once the flag is set, as a pulled-out
// receiver is: its reads fail.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/serial.h"

class SilentPort : public platform::SerialPort {
public:
    explicit SilentPort(const std::atomic<bool>* vanished = nullptr) : vanished_(vanished) {}
    int Read(uint8_t*, int, const std::function<bool()>& stopRequested) override {
        while (!stopRequested()) {
            if (vanished_ && *vanished_) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    }
    bool SetRate(int32_t) override { return true; }
    bool SetReadTimeout(uint32_t) override { return true; }
    bool Purge() override { return true; }

private:
    const std::atomic<bool>* vanished_;
};
