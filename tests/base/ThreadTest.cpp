#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Event.h"
#include "base/MethodCallback.h"
#include "base/Thread.h"
#include "base/Worker.h"
#include "platform/threads.h"

namespace {

// Counts its deletions through a shared counter that outlives it.
class CountingCallback : public Callback {
public:
    CountingCallback(std::atomic<int>* invoked, std::atomic<int>* deleted)
        : invoked_(invoked), deleted_(deleted) {}
    ~CountingCallback() override { ++*deleted_; }
    int Invoke() override {
        ++*invoked_;
        return 7;
    }

private:
    std::atomic<int>* invoked_;
    std::atomic<int>* deleted_;
};

// Blocks until released, so a test can look at a thread while it runs.
class GateCallback : public Callback {
public:
    int Invoke() override {
        entered.Set();
        release.WaitForever();
        finished = true;
        return 0;
    }
    Event entered{false};
    Event release{false};
    std::atomic<bool> finished{false};
};

TEST(ThreadTest, RunsTheCallbackAndJoinWaitsForIt) {
    GateCallback gate;
    Thread thread;
    ASSERT_TRUE(thread.Start(&gate, false));
    ASSERT_TRUE(gate.entered.Wait(5000));
    EXPECT_TRUE(thread.IsRunning());
    gate.release.Set();
    EXPECT_TRUE(thread.Join(0));
    EXPECT_TRUE(gate.finished);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(ThreadTest, StartReportsThatNoThreadCouldBeCreated) {
    std::atomic<int> invoked{0}, deleted{0};
    {
        Thread thread;
        platform::FailNextThreadCreations(1);
        EXPECT_FALSE(thread.Start(new CountingCallback(&invoked, &deleted), true));
        // Nothing to wait for; the owned callback still goes with the Thread.
        EXPECT_TRUE(thread.Join(0));
        EXPECT_FALSE(thread.IsRunning());
    }
    EXPECT_EQ(invoked, 0);
    EXPECT_EQ(deleted, 1);
}

TEST(ThreadTest, TimedJoinThatRunsOutLeavesTheThreadRunning) {
    GateCallback gate;
    Thread thread;
    ASSERT_TRUE(thread.Start(&gate, false));
    ASSERT_TRUE(gate.entered.Wait(5000));
    EXPECT_FALSE(thread.Join(50));
    EXPECT_TRUE(thread.IsRunning());

    // The default time-out applies when Join is given 0.
    thread.SetDefaultJoinTimeout(20);
    EXPECT_FALSE(thread.Join(0));
    EXPECT_TRUE(thread.IsRunning());

    // The thread was not harmed: it finishes its work and can be joined.
    gate.release.Set();
    EXPECT_TRUE(thread.Join(10000));
    EXPECT_TRUE(gate.finished);
}

// An owned callback that logs when its work ends and when it is deleted.
class LoggingGate : public Callback {
public:
    explicit LoggingGate(std::vector<std::string>* log) : log_(log) {}
    ~LoggingGate() override { Add("deleted"); }
    int Invoke() override {
        entered.Set();
        release.WaitForever();
        Add("finished");
        return 0;
    }
    Event entered{false};
    Event release{false};

private:
    void Add(const char* what) {
        std::lock_guard<std::mutex> hold(lock_);
        log_->push_back(what);
    }
    std::vector<std::string>* log_;
    std::mutex lock_;
};

TEST(ThreadTest, DeletingAThreadWhoseJoinGaveUpWaitsForItsRun) {
    std::vector<std::string> log;
    auto* gate = new LoggingGate(&log);
    auto thread = std::make_unique<Thread>();
    ASSERT_TRUE(thread->Start(gate, true));
    ASSERT_TRUE(gate->entered.Wait(5000));
    ASSERT_FALSE(thread->Join(10));
    // Released only once the deletion has begun: a destructor that freed the
    // callback at once would log its deletion before the work ended.
    Event deleting{false};
    std::thread releaser([&] {
        deleting.WaitForever();
        gate->release.Set();
    });
    deleting.Set();
    thread.reset();
    releaser.join();
    EXPECT_EQ(log, (std::vector<std::string>{"finished", "deleted"}));
}

TEST(ThreadTest, OwnedCallbacksAreDeletedExactlyOnce) {
    std::atomic<int> invoked{0}, deleted{0};
    {
        Thread thread;
        auto* first = new CountingCallback(&invoked, &deleted);
        ASSERT_TRUE(thread.Start(first, true));
        ASSERT_TRUE(thread.Join());
        EXPECT_EQ(deleted, 0);
        // A second start on the same object replaces the first owned callback.
        ASSERT_TRUE(thread.Start(new CountingCallback(&invoked, &deleted), true));
        EXPECT_EQ(deleted, 1);
        ASSERT_TRUE(thread.Join());
    }
    EXPECT_EQ(invoked, 2);
    EXPECT_EQ(deleted, 2);

    // A callback that is not owned is left alone.
    CountingCallback kept(&invoked, &deleted);
    {
        Thread thread;
        ASSERT_TRUE(thread.Start(&kept, false));
        ASSERT_TRUE(thread.Join());
    }
    EXPECT_EQ(deleted, 2);
}

TEST(ThreadTest, StartWhileTheFirstRunIsBusyChangesNothing) {
    GateCallback gate;
    std::atomic<int> invoked{0}, deleted{0};
    Thread thread;
    ASSERT_TRUE(thread.Start(&gate, false));
    ASSERT_TRUE(gate.entered.Wait(5000));
    auto* second = new CountingCallback(&invoked, &deleted);
    EXPECT_FALSE(thread.Start(second, true));
    gate.release.Set();
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ(invoked, 0);
    delete second;
}

class Counter {
public:
    int Count() {
        ++calls;
        return calls * 10;
    }
    int calls = 0;
};

TEST(ThreadTest, MethodCallbackCallsTheMemberAndReturnsItsResult) {
    Counter counter;
    MethodCallback<Counter> callback(&counter, &Counter::Count);
    EXPECT_EQ(callback.Invoke(), 10);
    EXPECT_EQ(callback.Invoke(), 20);

    Thread thread;
    ASSERT_TRUE(thread.Start(new MethodCallback<Counter>(&counter, &Counter::Count), true));
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ(counter.calls, 3);
}

// A worker that takes items until its owner asks it to stop.
class ItemLoop {
public:
    explicit ItemLoop(Worker* worker) : worker_(worker) {}
    int Loop() {
        while (!worker_->IsStopRequested()) {
            ++items;
            wake.Wait(1);
        }
        return 0;
    }
    std::atomic<int> items{0};
    Event wake{true};

private:
    Worker* worker_;
};

TEST(ThreadTest, RequestWorkerStopEndsTheLoopBetweenItems) {
    Worker worker;
    ItemLoop loop(&worker);
    ASSERT_TRUE(worker.Start(new MethodCallback<ItemLoop>(&loop, &ItemLoop::Loop), true));
    while (loop.items < 3) SleepMs(1);
    RequestWorkerStop(worker);
    EXPECT_TRUE(worker.Join(0));
    EXPECT_TRUE(worker.IsStopRequested());
}

// Workers that hand work back and forth with auto-reset events. A lost
// wake-up would leave a wait to run out, which the test reports instead of
// hanging.
class PingPong {
public:
    PingPong(Event* go, Event* done, std::atomic<int>* served, std::atomic<int>* failures)
        : go_(go), done_(done), served_(served), failures_(failures) {}
    int Serve() {
        for (;;) {
            if (!go_->Wait(20000)) {
                ++*failures_;
                return 1;
            }
            if (stop) {
                done_->Set();
                return 0;
            }
            ++*served_;
            done_->Set();
        }
    }
    std::atomic<bool> stop{false};

private:
    Event* go_;
    Event* done_;
    std::atomic<int>* served_;
    std::atomic<int>* failures_;
};

TEST(ThreadTest, WorkersStartSignalAndJoinWithoutLostWakeUps) {
    constexpr int kRounds = 300;
    constexpr int kWorkers = 4;
    constexpr int kItemsPerRound = 12;
    int lost = 0;
    for (int round = 0; round < kRounds && lost == 0; ++round) {
        Event go(true), done(true);
        std::atomic<int> served{0}, failures{0};
        std::vector<std::unique_ptr<PingPong>> tasks;
        std::vector<std::unique_ptr<Worker>> workers;
        for (int i = 0; i < kWorkers; ++i) {
            tasks.push_back(std::make_unique<PingPong>(&go, &done, &served, &failures));
            workers.push_back(std::make_unique<Worker>());
            ASSERT_TRUE(workers.back()->Start(
                new MethodCallback<PingPong>(tasks.back().get(), &PingPong::Serve), true));
        }
        // Each Set lets exactly one waiting worker through.
        for (int item = 0; item < kItemsPerRound; ++item) {
            go.Set();
            if (!done.Wait(20000)) ++lost;
        }
        for (auto& task : tasks) task->stop = true;
        for (int i = 0; i < kWorkers; ++i) {
            go.Set();
            if (!done.Wait(20000)) ++lost;
        }
        for (auto& worker : workers) EXPECT_TRUE(worker->Join(0));
        EXPECT_EQ(served, kItemsPerRound);
        EXPECT_EQ(failures, 0);
    }
    EXPECT_EQ(lost, 0);
}

}  // namespace
