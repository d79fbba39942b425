#pragma once
// Periodic timers run from the main loop on the UI thread, without any
// operating-system timer: MainWindow::Idle calls Dispatch at the start of every
// step, which fires each timer whose due tick has passed.

#include <cstdint>
#include <map>
#include <vector>

class TimerClient {
public:
    virtual ~TimerClient() = default;
    virtual void OnTimer() = 0;
};

class TimerQueue {
public:
    TimerQueue() = default;
    // Frees the queue; clients are not told.
    ~TimerQueue() = default;
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;

    // Starts or restarts the client's periodic timer. A client that is still
    // queued keeps its due tick (the new period and slack apply from its next
    // re-arm). A timer with slack may fire up to slackMs after its due tick,
    // so that it shares a wake-up of the loop with another timer instead of
    // waking it on its own: a check or indicator that repeats every few
    // seconds then costs an idle program no wake-ups of its own.
    void Start(TimerClient* client, int periodMs, int slackMs = 0);
    // Stops the client's timer; nothing when it has none.
    void Stop(TimerClient* client);
    // Fires every timer whose due tick lies before the current tick.
    void Dispatch();
    // Erases the states of inactive timers.
    void Purge();

    // How long from tick `now` until the next step that Dispatch must fire
    // a timer in, in ms (0: one is due already); -1 when no timer is
    // pending. A timer with slack counts at the end of its slack; an earlier
    // step fires it with the others once it is due. A stopped timer whose
    // entry still waits may count: waking for it once costs a step that
    // fires nothing.
    int64_t MsUntilNextDue(uint32_t now) const;

    // Whether the client has an active timer.
    bool IsActive(TimerClient* client) const;
    // Whether the queue still keeps a state for the client (active or not).
    bool HasState(TimerClient* client) const { return states_.count(client) != 0; }

private:
    struct Entry {
        TimerClient* client;
        uint32_t due;
        uint32_t latest;  // due plus the timer's slack
        uint64_t serial;
    };
    // Orders the heap so that the earliest due tick is on top. Due ticks are
    // compared by their signed difference, so the order survives the 32-bit
    // tick wrap as long as pending timers lie within 24 days of each other.
    struct LaterDue {
        bool operator()(const Entry& a, const Entry& b) const { return int32_t(a.due - b.due) > 0; }
    };
    struct State {
        int period = 0;
        int slack = 0;
        bool active = false;
        bool firing = false;
        bool queued = false;
        bool stopRequested = false;
        uint64_t entry = 0;  // serial of the client's pending heap entry
    };

    void Push(TimerClient* client, State& state, uint32_t due);

    std::vector<Entry> heap_;
    uint64_t nextSerial_ = 1;
    std::map<TimerClient*, State> states_;
    // Set when a state may have become inactive, so that a step with nothing
    // to purge costs nothing.
    bool purgeNeeded_ = false;
};
