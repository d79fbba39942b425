#include "base/Event.h"

#include <chrono>

Event::Event(bool autoReset) : autoReset_(autoReset) {}

void Event::Set() {
    // Notified under the lock: a waiter that wakes may delete the event at
    // once, so nothing of it may be touched once the lock is released.
    std::lock_guard<std::mutex> guard(mutex_);
    signalled_ = true;
    // An auto-reset event lets one waiter through; the others would only find
    // it reset again.
    if (autoReset_) {
        changed_.notify_one();
    } else {
        changed_.notify_all();
    }
}

void Event::Reset() {
    std::lock_guard<std::mutex> guard(mutex_);
    signalled_ = false;
}

bool Event::TakeLocked() {
    if (!signalled_) return false;
    if (autoReset_) signalled_ = false;
    return true;
}

bool Event::Wait(uint32_t ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (ms != 0) {
        changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return signalled_; });
    }
    return TakeLocked();
}

void Event::WaitForever() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return signalled_; });
    TakeLocked();
}
