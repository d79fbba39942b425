// A signal between threads. An auto-reset event releases exactly one waiter
// per Set and is reset by that wake-up; a manual-reset event stays signalled
// (releasing every waiter) until Reset.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class Event {
public:
    explicit Event(bool autoReset);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // True only when the event was signalled within `ms` milliseconds; 0 polls.
    bool Wait(uint32_t ms);
    void WaitForever();

private:
    bool TakeLocked();

    const bool autoReset_;
    bool signalled_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
};
