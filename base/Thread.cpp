#include "base/Thread.h"

#include "platform/clock.h"
#include "platform/threads.h"

// Through the program's clock, so that a test clock can take the time.
void SleepMs(uint32_t ms) { platform::CurrentClock().Sleep(ms); }

Thread::Thread() = default;

Thread::~Thread() {
    // Waiting rather than detaching: a detached run would still use this
    // object, and a borrowed callback that its owner frees next.
    if (handle_ != nullptr && !platform::IsCurrentNativeThread(handle_)) {
        platform::WaitNativeThread(handle_, platform::kWaitForever);
    }
    if (ownsCallback_) delete callback_;
    callback_ = nullptr;
    platform::CloseNativeThread(handle_);
    handle_ = nullptr;
}

bool Thread::Start(Callback* callback, bool ownsCallback) {
    if (handle_ != nullptr) {
        // The callback of a run that has not ended is still in use.
        if (!platform::WaitNativeThread(handle_, 0)) return false;
        platform::CloseNativeThread(handle_);
        handle_ = nullptr;
    }
    if (ownsCallback_ && callback_ != callback) delete callback_;
    callback_ = callback;
    ownsCallback_ = ownsCallback;
    handle_ = platform::CreateNativeThread(&Thread::Entry, this);
    return handle_ != nullptr;
}

void Thread::Entry(void* self) { static_cast<Thread*>(self)->Run(); }

void Thread::Run() {
    lock_.Enter();
    running_ = true;
    lock_.Leave();
    if (callback_ != nullptr) callback_->Invoke();
    lock_.Enter();
    running_ = false;
    lock_.Leave();
}

bool Thread::Join(uint32_t timeoutMs) {
    if (handle_ == nullptr) return true;
    if (platform::IsCurrentNativeThread(handle_)) return false;
    uint32_t limit = timeoutMs != 0 ? timeoutMs : defaultJoinTimeoutMs_;
    if (!platform::WaitNativeThread(handle_, limit == 0 ? platform::kWaitForever : limit)) {
        return false;
    }
    platform::CloseNativeThread(handle_);
    handle_ = nullptr;
    return true;
}

bool Thread::IsRunning() {
    lock_.Enter();
    bool running = running_;
    lock_.Leave();
    return running;
}
