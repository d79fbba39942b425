#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "base/Event.h"
#include "base/MethodCallback.h"
#include "base/Thread.h"

namespace {

class Waiter {
public:
    explicit Waiter(Event* event, std::atomic<int>* woken) : event_(event), woken_(woken) {}
    int Wait() {
        if (event_->Wait(10000)) ++*woken_;
        return 0;
    }

private:
    Event* event_;
    std::atomic<int>* woken_;
};

// Waits until `count` reaches `value` (or gives up after a while).
bool Reaches(const std::atomic<int>& count, int value) {
    for (int i = 0; i < 5000 && count.load() < value; ++i) SleepMs(1);
    return count.load() >= value;
}

struct Crowd {
    Crowd(Event* event, int n) {
        for (int i = 0; i < n; ++i) {
            waiters.push_back(std::make_unique<Waiter>(event, &woken));
            threads.push_back(std::make_unique<Thread>());
            threads.back()->Start(new MethodCallback<Waiter>(waiters.back().get(), &Waiter::Wait),
                                  true);
        }
        SleepMs(20);  // let them reach their waits
    }
    void JoinAll() {
        for (auto& t : threads) t->Join();
    }
    std::atomic<int> woken{0};
    std::vector<std::unique_ptr<Waiter>> waiters;
    std::vector<std::unique_ptr<Thread>> threads;
};

TEST(EventTest, AutoResetWakesExactlyOneWaiterPerSet) {
    Event event(true);
    Crowd crowd(&event, 3);
    for (int expected = 1; expected <= 3; ++expected) {
        event.Set();
        ASSERT_TRUE(Reaches(crowd.woken, expected));
        SleepMs(30);
        EXPECT_EQ(crowd.woken, expected);
    }
    crowd.JoinAll();
    // The wake-up reset it.
    EXPECT_FALSE(event.Wait(0));
}

TEST(EventTest, ManualResetReleasesEveryWaiterAndStaysSignalled) {
    Event event(false);
    Crowd crowd(&event, 3);
    event.Set();
    EXPECT_TRUE(Reaches(crowd.woken, 3));
    crowd.JoinAll();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
}

TEST(EventTest, WaitPollsAndTimesOut) {
    struct Case {
        bool autoReset;
        bool signalled;
        bool firstWait;
        bool secondWait;
    };
    const Case cases[] = {
        {true, false, false, false},
        {true, true, true, false},  // taken by the first wait
        {false, false, false, false},
        {false, true, true, true},  // a poll changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "auto " << c.autoReset << " set " << c.signalled);
        Event event(c.autoReset);
        if (c.signalled) event.Set();
        EXPECT_EQ(event.Wait(0), c.firstWait);
        EXPECT_EQ(event.Wait(c.signalled ? 0 : 10), c.secondWait);
    }
}

TEST(EventTest, SetBeforeTheWaitIsNotLost) {
    Event event(true);
    event.Set();
    event.WaitForever();  // returns at once
    EXPECT_FALSE(event.Wait(0));
}

}  // namespace
