#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/TimerQueue.h"
#include "platform/clock.h"

namespace {

// Records every firing as "name@tick" and runs an optional action inside OnTimer.
struct Recorder : TimerClient {
    Recorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    void OnTimer() override {
        log.push_back(name + "@" + std::to_string(GetTickCountMs()));
        if (action) action();
    }
    std::vector<std::string>& log;
    std::string name;
    std::function<void()> action;
};

class TimerQueueTest : public ::testing::Test {
protected:
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    TimerQueue queue;
    std::vector<std::string> log;

    void At(uint32_t tick) {
        clock.SetTick(tick);
        queue.Dispatch();
    }
};

TEST_F(TimerQueueTest, FiresOnlyAfterTheDueTickAndRearmsFromDispatchTime) {
    Recorder a(log, "a");
    queue.Start(&a, 100);  // due 1100
    At(1100);              // due exactly now: waits
    EXPECT_TRUE(log.empty());
    At(1101);
    At(1201);  // re-armed at 1101 + 100 = 1201: not yet
    At(1250);
    EXPECT_EQ(log, (std::vector<std::string>{"a@1101", "a@1250"}));
}

TEST_F(TimerQueueTest, PeriodZeroFiresAtMostOncePerDispatch) {
    Recorder a(log, "a");
    queue.Start(&a, 0);
    At(1000);
    EXPECT_TRUE(log.empty());
    At(1001);
    queue.Dispatch();  // same tick: the re-armed entry is due exactly now
    At(1002);
    EXPECT_EQ(log, (std::vector<std::string>{"a@1001", "a@1002"}));
}

TEST_F(TimerQueueTest, ClientStoppingItselfIsNotCalledAgainAndItsStateIsGone) {
    Recorder a(log, "a");
    a.action = [&] { queue.Stop(&a); };
    queue.Start(&a, 10);
    At(1011);
    EXPECT_FALSE(queue.HasState(&a));
    At(5000);
    EXPECT_EQ(log, (std::vector<std::string>{"a@1011"}));
}

TEST_F(TimerQueueTest, RestartInsideOnTimerUsesTheDispatchTickAndTheNewPeriod) {
    Recorder a(log, "a");
    a.action = [&] {
        clock.Advance(40);  // a slow handler does not move the re-arm point
        queue.Start(&a, 300);
    };
    queue.Start(&a, 10);
    At(1011);  // re-armed at 1011 + 300 = 1311
    At(1311);
    EXPECT_EQ(log.size(), 1u);
    At(1312);
    EXPECT_EQ(log, (std::vector<std::string>{"a@1011", "a@1312"}));
}

TEST_F(TimerQueueTest, StopThenStartBeforeDueKeepsTheOldDueTickAndFiresOnce) {
    Recorder a(log, "a");
    queue.Start(&a, 100);  // due 1100
    clock.SetTick(1050);
    queue.Stop(&a);
    queue.Start(&a, 500);  // still queued: keeps 1100
    At(1101);
    At(1102);
    EXPECT_EQ(log, (std::vector<std::string>{"a@1101"}));
    At(1601);  // then the new period applies: due 1101 + 500
    At(1602);
    EXPECT_EQ(log, (std::vector<std::string>{"a@1101", "a@1602"}));
}

TEST_F(TimerQueueTest, TimersDueInOneStepFireInDueOrder) {
    Recorder a(log, "a"), b(log, "b"), c(log, "c");
    queue.Start(&a, 300);
    queue.Start(&b, 100);
    queue.Start(&c, 200);
    At(2000);
    EXPECT_EQ(log, (std::vector<std::string>{"b@2000", "c@2000", "a@2000"}));
}

TEST_F(TimerQueueTest, StartingATimerTwiceKeepsOneEntryAndStoppingAnUnknownOneDoesNothing) {
    Recorder a(log, "a"), stranger(log, "x");
    queue.Stop(&stranger);
    queue.Start(&a, 100);
    queue.Start(&a, 100);
    At(1200);
    EXPECT_EQ(log, (std::vector<std::string>{"a@1200"}));
    EXPECT_FALSE(queue.HasState(&stranger));
}

TEST_F(TimerQueueTest, TimerStoppedPurgedAndStartedAgainFiresOncePerPeriod) {
    Recorder a(log, "a");
    queue.Start(&a, 100);  // entry due 1100
    clock.SetTick(1010);
    queue.Stop(&a);
    Recorder other(log, "o");
    queue.Start(&other, 1);
    At(1020);  // dispatches "o" and purges the stopped state of "a"
    EXPECT_FALSE(queue.HasState(&a));
    queue.Stop(&other);
    queue.Start(&a, 200);  // new entry due 1220; the old 1100 entry is stale
    log.clear();
    At(1150);
    At(1221);
    At(1422);
    EXPECT_EQ(log, (std::vector<std::string>{"a@1221", "a@1422"}));
}

TEST_F(TimerQueueTest, KeepsWorkingAcrossTheTickWrap) {
    Recorder before(log, "before"), after(log, "after");
    clock.SetTick(0xFFFFFF00u);
    queue.Start(&after, 0x200);  // due 0x100, past the wrap
    queue.Start(&before, 0x80);  // due 0xFFFFFF80
    At(0xFFFFFFF0u);
    EXPECT_EQ(log, (std::vector<std::string>{"before@4294967280"}));
    At(0x50);  // wrapped; "before" is due again at 0x70, "after" at 0x100
    EXPECT_EQ(log.size(), 1u);
    At(0x101);
    EXPECT_EQ(log, (std::vector<std::string>{"before@4294967280", "before@257", "after@257"}));
}

TEST_F(TimerQueueTest, NestedDispatchInsideOnTimerIsSafe) {
    Recorder a(log, "a"), b(log, "b");
    // "a" stops itself and runs a nested main-loop step, as a timer that opens
    // a message box does.
    a.action = [&] {
        queue.Stop(&a);
        clock.Advance(100);
        queue.Dispatch();
    };
    queue.Start(&a, 10);
    queue.Start(&b, 50);
    At(1011);
    EXPECT_EQ(log, (std::vector<std::string>{"a@1011", "b@1111"}));
    EXPECT_FALSE(queue.HasState(&a));
    EXPECT_TRUE(queue.IsActive(&b));
}

}  // namespace

// The main loop sleeps exactly as long as MsUntilNextDue says: a wait that
// ends at the due tick itself would find nothing to fire (a timer due
// exactly now waits for the next step) and spin until the tick moves on.
TEST_F(TimerQueueTest, TheWaitUntilTheNextTimerEndsOnTheFirstTickThatFiresIt) {
    EXPECT_EQ(queue.MsUntilNextDue(1000), -1);  // nothing pending
    Recorder a(log, "a"), b(log, "b");
    queue.Start(&a, 100);  // due 1100
    queue.Start(&b, 40);   // due 1040, the earliest
    struct Case {
        uint32_t now;
        int64_t wait;
    };
    for (const Case& c : {Case{1000, 41}, Case{1039, 2}, Case{1040, 1}, Case{1041, 0}, Case{1500, 0}}) {
        EXPECT_EQ(queue.MsUntilNextDue(c.now), c.wait) << "at " << c.now;
    }
    // Waiting that long and dispatching fires the timer.
    At(1000 + uint32_t(queue.MsUntilNextDue(1000)));
    EXPECT_EQ(log, (std::vector<std::string>{"b@1041"}));
    // Across the wrap of the tick counter.
    TimerQueue wrapped;
    clock.SetTick(0xFFFFFFF0u);
    wrapped.Start(&a, 32);  // due 0x10
    EXPECT_EQ(wrapped.MsUntilNextDue(0xFFFFFFF0u), 33);
    EXPECT_EQ(wrapped.MsUntilNextDue(0x10u), 1);
    // A stopped timer whose entry still waits may end a wait once; nothing
    // fires then, and afterwards nothing is pending.
    wrapped.Stop(&a);
    clock.SetTick(0x11u);
    wrapped.Dispatch();
    EXPECT_EQ(wrapped.MsUntilNextDue(0x11u), -1);
}

// A timer with slack waits for a wake-up that comes anyway: beside a
// 3 s tick, a 10 s and an 8 s check with half their period as slack never
// wake the loop on their own, and each still fires no earlier than its
// period and no later than its period plus its slack.
TEST_F(TimerQueueTest, TimersWithSlackRideOnAnotherTimersWakeUp) {
    Recorder tick(log, "tick"), battery(log, "battery"), check(log, "check");
    queue.Start(&tick, 3000);
    queue.Start(&battery, 10000, 5000);
    queue.Start(&check, 8000, 4000);
    std::vector<std::pair<std::string, uint32_t>> fired;
    uint32_t now = 1000;
    int wakes = 0;
    while (now < 61000) {
        now += uint32_t(queue.MsUntilNextDue(now));
        const size_t before = log.size();
        At(now);
        ++wakes;
        bool ticked = false;
        for (size_t i = before; i < log.size(); ++i) {
            const std::string who = log[i].substr(0, log[i].find('@'));
            ticked = ticked || who == "tick";
            if (who != "tick") fired.emplace_back(who, now);
        }
        ASSERT_TRUE(ticked) << "a wake-up of its own at " << now;
    }
    EXPECT_EQ(wakes, 20);  // the tick's alone: one every 3001 ms
    for (const auto& [name, period, slack] : {std::tuple{"battery", 10000u, 5000u},
                                              std::tuple{"check", 8000u, 4000u}}) {
        uint32_t last = 1000;
        int count = 0;
        for (const auto& [who, at] : fired) {
            if (who != name) continue;
            EXPECT_GT(at - last, period) << name << " at " << at;
            EXPECT_LE(at - last, period + slack + 1) << name << " at " << at;
            last = at;
            ++count;
        }
        EXPECT_GE(count, 60000 / int(period + slack)) << name;
    }
    // Alone, a timer with slack fires at the end of its slack.
    TimerQueue alone;
    clock.SetTick(1000);
    alone.Start(&battery, 10000, 5000);
    EXPECT_EQ(alone.MsUntilNextDue(1000), 15001);
    EXPECT_EQ(alone.MsUntilNextDue(12000), 4001);
}
