// Keeps the device from falling asleep while positions arrive, without
// resetting the system's idle timer more than once every 5 seconds.
#pragma once

#include <cstdint>

class IdleTimer {
public:
    static constexpr uint32_t kIntervalMs = 5000;

    // The first step only remembers the tick; later steps reset the system's
    // idle timer when more than kIntervalMs passed since the last reset (or
    // the first step). True when it reset. Survives the tick's wrap.
    bool Step(uint32_t nowTick);

private:
    bool started_ = false;
    uint32_t lastTick_ = 0;
};

// Steps the program's idle timer with the current tick count. UI thread only.
void KeepDeviceAwake();
