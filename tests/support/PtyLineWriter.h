// Keeps a little of what `bytes(baud)` says waiting in a pseudo-terminal, as
// a device would send it, until destroyed: whenever fewer than 100 bytes
// wait unread, the next text is written. `bytes` runs on the writer's own
// thread, one call at a time. The count of waiting bytes lags behind the
// writes on a busy system, so the terminal may fill up once nobody reads
// it: the writer then waits for room without blocking its end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "support/PseudoTerminal.h"

class PtyLineWriter {
public:
    PtyLineWriter(PseudoTerminal& pty, std::function<std::string(int baud)> bytes)
        : pty_(pty), bytes_(std::move(bytes)), thread_([this] { Run(); }) {}
    ~PtyLineWriter() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    PtyLineWriter(const PtyLineWriter&) = delete;
    PtyLineWriter& operator=(const PtyLineWriter&) = delete;

private:
    void Run() {
        std::unique_lock<std::mutex> hold(lock_);
        std::string unwritten;
        while (!stop_) {
            if (unwritten.empty() && pty_.Pending() < 100) unwritten = bytes_(pty_.Baud());
            const int n = unwritten.empty() ? 0 : pty_.Offer(unwritten);
            if (n > 0) unwritten.erase(0, size_t(n));
            wake_.wait_for(hold, std::chrono::milliseconds(2));
        }
    }

    PseudoTerminal& pty_;
    std::function<std::string(int)> bytes_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};
