#include "platform/threads.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

namespace {

std::atomic<int> g_failCreations{0};

}  // namespace

// The record is shared by the owner and the thread, so that an owner that
// gives up waiting can drop its side while the thread still runs.
struct NativeThread {
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        void (*entry)(void*) = nullptr;
        void* arg = nullptr;
    };
    std::shared_ptr<State> state;
    pthread_t id{};
    bool joined = false;
};

namespace {

struct StartBlock {
    std::shared_ptr<NativeThread::State> state;
};

void* ThreadMain(void* param) {
    std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(param));
    std::shared_ptr<NativeThread::State> state = block->state;
    state->entry(state->arg);
    {
        std::lock_guard<std::mutex> guard(state->mutex);
        state->done = true;
    }
    state->ended.notify_all();
    return nullptr;
}

}  // namespace

NativeThread* CreateNativeThread(void (*entry)(void*), void* arg) {
    int expected = g_failCreations.load();
    while (expected > 0 && !g_failCreations.compare_exchange_weak(expected, expected - 1)) {
    }
    if (expected > 0) return nullptr;

    auto thread = std::make_unique<NativeThread>();
    thread->state = std::make_shared<NativeThread::State>();
    thread->state->entry = entry;
    thread->state->arg = arg;
    auto* block = new StartBlock{thread->state};
    if (pthread_create(&thread->id, nullptr, ThreadMain, block) != 0) {
        delete block;
        return nullptr;
    }
    return thread.release();
}

bool WaitNativeThread(NativeThread* thread, uint32_t timeoutMs) {
    if (thread == nullptr || thread->joined) return true;
    {
        std::unique_lock<std::mutex> lock(thread->state->mutex);
        auto done = [&] { return thread->state->done; };
        if (timeoutMs == kWaitForever) {
            thread->state->ended.wait(lock, done);
        } else if (!thread->state->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                                  done)) {
            return false;
        }
    }
    // The thread has finished its work; reap it.
    pthread_join(thread->id, nullptr);
    thread->joined = true;
    return true;
}

void CloseNativeThread(NativeThread* thread) {
    if (thread == nullptr) return;
    if (!thread->joined) pthread_detach(thread->id);
    delete thread;
}

bool IsCurrentNativeThread(const NativeThread* thread) {
    return thread != nullptr && !thread->joined && pthread_equal(thread->id, pthread_self());
}

void FailNextThreadCreations(int count) { g_failCreations.store(count); }

}  // namespace platform
