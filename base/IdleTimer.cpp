/*
 * Limits how often the system's idle timer is reset.
 */
#include "base/IdleTimer.h"

#include "platform/clock.h"
#include "platform/power.h"

bool IdleTimer::Step(uint32_t nowTick) {
    if (!started_) {
        started_ = true;
        lastTick_ = nowTick;
        return false;
    }
    // Unsigned subtraction holds across the wrap: from 0xFFFFFF00 to 0x1400 is 5376 ms, which is
    // due.
    if (nowTick - lastTick_ <= kIntervalMs) return false;
    platform::ResetSystemIdleTimer();
    lastTick_ = nowTick;
    return true;
}

void KeepDeviceAwake() {
    static IdleTimer timer;
    timer.Step(GetTickCountMs());
}
