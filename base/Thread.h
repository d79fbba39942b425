// A worker thread that runs one Callback. Stopping is cooperative: the owner
// tells its callback to stop (through an Event or a flag), then joins. No
// thread is ever killed.
#pragma once

#include <cstdint>

#include "base/Callback.h"
#include "base/CriticalSection.h"

namespace platform {
struct NativeThread;
}

// Suspends the calling thread for `ms` milliseconds.
void SleepMs(uint32_t ms);

class Thread {
public:
    Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Waits, without limit, for a run that has not ended (one whose timed
    // Join gave up), since that run uses this object and its callback; then
    // deletes an owned callback and releases the handle. Owners tell the
    // callback to stop first. Called on the thread itself (a callback
    // deleting its own Thread) it cannot wait and leaves the thread detached.
    // A subclass overriding Run joins in its own destructor.
    virtual ~Thread();

    // Runs `callback` on a new thread; the thread deletes it later when
    // `ownsCallback`. False when no thread could be created (the callback is
    // kept as for a success, so an owned one is still deleted with the
    // Thread) or when the previous run of this Thread has not ended yet (then
    // nothing changes).
    bool Start(Callback* callback, bool ownsCallback);

    // Waits for the thread to end: `timeoutMs` 0 takes the default time-out,
    // and a default of 0 waits without limit. True when the thread has ended
    // (or never ran); false when the time ran out, the thread then still runs
    // and may be joined again.
    bool Join(uint32_t timeoutMs = 0);

    // Whether the callback is executing right now.
    bool IsRunning();

    void SetDefaultJoinTimeout(uint32_t ms) { defaultJoinTimeoutMs_ = ms; }
    uint32_t GetDefaultJoinTimeout() const { return defaultJoinTimeoutMs_; }

protected:
    // Runs on the new thread: calls the callback with `running` set.
    virtual void Run();

private:
    static void Entry(void* self);

    Callback* callback_ = nullptr;
    bool ownsCallback_ = false;
    bool running_ = false;
    CriticalSection lock_;
    platform::NativeThread* handle_ = nullptr;
    uint32_t defaultJoinTimeoutMs_ = 0;
};
