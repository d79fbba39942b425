#include "base/TimerQueue.h"

#include <algorithm>

#include "platform/clock.h"

void TimerQueue::Push(TimerClient* client, State& state, uint32_t due) {
    state.entry = nextSerial_++;
    state.queued = true;
    heap_.push_back({client, due, due + uint32_t(state.slack), state.entry});
    std::push_heap(heap_.begin(), heap_.end(), LaterDue());
}

void TimerQueue::Start(TimerClient* client, int periodMs, int slackMs) {
    uint32_t now = GetTickCountMs();
    slackMs = std::max(slackMs, 0);
    auto it = states_.find(client);
    if (it == states_.end()) {
        State& s = states_[client];
        s.period = periodMs;
        s.slack = slackMs;
        s.active = true;
        Push(client, s, now + uint32_t(periodMs));
        return;
    }
    State& s = it->second;
    s.period = periodMs;
    s.slack = slackMs;
    s.active = true;
    s.stopRequested = false;
    // A queued timer keeps its due tick; a firing one is re-armed when its
    // OnTimer returns.
    if (s.firing || s.queued) return;
    Push(client, s, now + uint32_t(periodMs));
}

void TimerQueue::Stop(TimerClient* client) {
    auto it = states_.find(client);
    if (it == states_.end()) return;
    State& s = it->second;
    if (s.firing) {
        s.active = false;
        s.stopRequested = true;
        purgeNeeded_ = true;
    } else if (s.queued) {
        // The heap entry stays and is skipped when it comes due.
        s.active = false;
        purgeNeeded_ = true;
    } else {
        states_.erase(it);
    }
}

int64_t TimerQueue::MsUntilNextDue(uint32_t now) const {
    if (heap_.empty()) return -1;
    // The heap is ordered by due tick, not by the end of the slack; it holds
    // a timer or two per part of the program, so all of it is looked at.
    int32_t ahead = INT32_MAX;
    for (const Entry& e : heap_) ahead = std::min(ahead, int32_t(e.latest - now));
    // Dispatch fires only a timer whose due tick lies before its now.
    return ahead < 0 ? 0 : int64_t(ahead) + 1;
}

void TimerQueue::Dispatch() {
    if (heap_.empty()) return;
    const uint32_t now = GetTickCountMs();
    // A timer due exactly now waits for the next step, so a period of 0 fires
    // at most once per call.
    while (!heap_.empty() && int32_t(heap_.front().due - now) < 0) {
        std::pop_heap(heap_.begin(), heap_.end(), LaterDue());
        const Entry entry = heap_.back();
        heap_.pop_back();
        TimerClient* client = entry.client;
        auto it = states_.find(client);
        // An entry left behind by a stopped and purged timer is dropped, also
        // when the client has started a new timer since (it has its own entry).
        if (it == states_.end() || it->second.entry != entry.serial) continue;
        it->second.queued = false;
        if (!it->second.active) continue;
        it->second.firing = true;
        client->OnTimer();
        // OnTimer may run a nested modal loop whose own Dispatch purges
        // states, so the state is looked up again.
        it = states_.find(client);
        if (it == states_.end()) continue;
        State& s = it->second;
        s.firing = false;
        if (s.stopRequested) {
            s.active = false;
            s.queued = false;
        } else if (!s.queued) {
            Push(client, s, now + uint32_t(s.period));
        }
    }
    if (purgeNeeded_) Purge();
}

void TimerQueue::Purge() {
    purgeNeeded_ = false;
    for (auto it = states_.begin(); it != states_.end();) {
        // A firing timer (a nested dispatch inside its OnTimer) is left for
        // its own dispatcher to settle.
        if (!it->second.active && !it->second.firing) {
            it = states_.erase(it);
        } else {
            // A firing one is settled by its own dispatcher, which purges again.
            if (!it->second.active) purgeNeeded_ = true;
            ++it;
        }
    }
}

bool TimerQueue::IsActive(TimerClient* client) const {
    auto it = states_.find(client);
    return it != states_.end() && it->second.active;
}
