// Records what a source manager reports, from whichever thread reports it,
// and lets a test wait (with a deadline) until the record shows something.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "gps/GpsSourceManager.h"

// Collects a source manager's events in one list under a mutex, so threads may report while the
// test thread reads. Attach hands the manager a plain pointer to the log, which must therefore
// outlive the reporting. Callback appends and wakes the waiters, which look at the whole list
// again; events from before a wait count too.
class GpsEventLog {
public:
    static void Callback(GpsEventType type, int32_t value, void* context) {
        auto* log = static_cast<GpsEventLog*>(context);
        std::lock_guard<std::mutex> hold(log->mutex_);
        log->events_.push_back({type, value});
        log->changed_.notify_all();
    }

    void Attach(GpsSourceManager& manager) { manager.SetEventCallback(&Callback, this); }

    std::vector<GpsEvent> Events() {
        std::lock_guard<std::mutex> hold(mutex_);
        return events_;
    }
    size_t Count(GpsEvent event) {
        std::lock_guard<std::mutex> hold(mutex_);
        size_t n = 0;
        for (const GpsEvent& e : events_) n += e == event ? 1 : 0;
        return n;
    }
    // True when `done` held within `ms`.
    bool WaitFor(const std::function<bool(const std::vector<GpsEvent>&)>& done, int ms = 5000) {
        // The condition runs with mutex_ held, so it must use the list it is given; calling Events
        // or Count from it would lock the mutex twice.
        std::unique_lock<std::mutex> hold(mutex_);
        return changed_.wait_for(hold, std::chrono::milliseconds(ms),
                                 [&] { return done(events_); });
    }
    // More events than asked for also satisfy the wait. It counts in the list passed in, as Count
    // would take the mutex again.
    bool WaitForCount(GpsEvent event, size_t count, int ms = 5000) {
        return WaitFor(
            [&](const std::vector<GpsEvent>& events) {
                size_t n = 0;
                for (const GpsEvent& e : events) n += e == event ? 1 : 0;
                return n >= count;
            },
            ms);
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<GpsEvent> events_;
};

inline constexpr GpsEvent kFixEvent{GpsEventType::Fix, 0};
inline constexpr GpsEvent kRejected{GpsEventType::Fix, -1};
inline constexpr GpsEvent kSourceEnded{GpsEventType::SourceState, 0};
inline constexpr GpsEvent kDataAgain{GpsEventType::SourceState, 1};
inline constexpr GpsEvent kNoData{GpsEventType::SourceState, 2};
inline constexpr GpsEvent kOverflow{GpsEventType::Overflow, 0};
