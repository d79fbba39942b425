// A Thread whose callback does its work in items and checks between them
// whether its owner asked it to stop.
#pragma once

#include <atomic>

#include "base/Thread.h"

class Worker : public Thread {
public:
    bool IsStopRequested() const { return stopRequested_.load(std::memory_order_acquire); }
    // Lets a joined worker be started again.
    void ClearStopRequest() { stopRequested_.store(false, std::memory_order_release); }
    // The flag itself, for an item that can end early when it is set (a
    // network transfer polls it).
    const std::atomic<bool>& StopFlag() const { return stopRequested_; }

protected:
    // Told (on the asking thread) after a stop was asked for: a worker
    // asleep until its next item wakes itself here to see the request.
    virtual void OnStopRequested() {}

private:
    friend void RequestWorkerStop(Worker& worker);
    std::atomic<bool> stopRequested_{false};
};

// Asks the worker to stop after its current item; the caller then joins it.
inline void RequestWorkerStop(Worker& worker) {
    worker.stopRequested_.store(true, std::memory_order_release);
    worker.OnStopRequested();
}
