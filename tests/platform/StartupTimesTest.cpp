// The start-up milestones: each line once, pictures only with the frame that
// shows them, figures at once, and the process's age in milliseconds.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/startuptimes.h"

namespace {

TEST(StartupTimesTest, PicturesWaitForTheirFrameAndEveryLineIsWrittenOnce) {
    std::vector<std::string> lines;
    int64_t now = 100;
    int64_t cpu = 40;
    platform::StartupMilestones m([&](const std::string& line) { lines.push_back(line); },
                                  [&] { return now; }, [&] { return cpu; });
    m.Picture("start menu");
    m.Step("settings read");
    EXPECT_EQ(lines, std::vector<std::string>{"startup: settings read at 100 ms (CPU 40 ms)"})
        << "a picture waits for the frame that shows it";
    now = 250;
    cpu = 90;
    m.FramePresented();
    now = 300;
    cpu = 95;
    m.Picture("map");  // drawn again and again before it is shown
    m.Picture("map");
    m.Step("settings read");
    m.FramePresented();
    m.Picture("map");
    m.Picture("start menu");
    m.FramePresented();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "startup: settings read at 100 ms (CPU 40 ms)",
                         "startup: first frame on screen at 250 ms (CPU 90 ms)",
                         "startup: start menu on screen at 250 ms (CPU 90 ms)",
                         "startup: map on screen at 300 ms (CPU 95 ms)",
                     }));
}

TEST(StartupTimesTest, EachMilestoneSaysWhereTheMainThreadsTimeWentWhenItIsKnown) {
    std::vector<std::string> lines;
    platform::ThreadTimes main{30, 12};
    platform::StartupMilestones m([&](const std::string& line) { lines.push_back(line); },
                                  [] { return 100; }, [] { return 40; }, [&] { return main; });
    m.Step("settings read");
    m.Picture("start menu");
    main = {55, 12};
    m.FramePresented();
    main = {-1, -1};  // the system stopped saying
    m.Step("maps loaded");
    m.Figure("splash script", 60);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "startup: settings read at 100 ms (CPU 40 ms)",
                         // 100 - 30 - 12
                         "startup: main thread by settings read: ran 30 ms, queued 12 ms, "
                         "blocked 58 ms",
                         "startup: first frame on screen at 100 ms (CPU 40 ms)",
                         "startup: main thread by first frame on screen: ran 55 ms, queued 12 "
                         "ms, blocked 33 ms",
                         "startup: start menu on screen at 100 ms (CPU 40 ms)",
                         "startup: main thread by start menu on screen: ran 55 ms, queued 12 "
                         "ms, blocked 33 ms",
                         "startup: maps loaded at 100 ms (CPU 40 ms)",
                         "startup: splash script: 60 ms",
                     }));
}

TEST(StartupTimesTest, EachMilestoneSaysWhatTheProcessHoldsWhenAllThreeFiguresAreKnown) {
    std::vector<std::string> lines;
    platform::ResidentKiB held{9800, 12684, 1200, 26272};
    platform::StartupMilestones m([&](const std::string& line) { lines.push_back(line); },
                                  [] { return 100; }, [] { return 40; }, nullptr,
                                  [&] { return held; });
    m.Step("map set loaded");
    held.shared = -1;  // one figure the system did not give
    m.Step("start message on screen");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "startup: map set loaded at 100 ms (CPU 40 ms)",
                         "startup: memory by map set loaded: anonymous 9800 KiB, file 12684 "
                         "KiB, shared 1200 KiB, peak 26272 KiB",
                         "startup: start message on screen at 100 ms (CPU 40 ms)",
                     }));
}

TEST(StartupTimesTest, TheResidentFiguresAreReadFromTheStatusLines) {
    struct Case {
        const char* name;
        std::string status;
        int64_t anonymous, file, shared, peak;
    };
    const Case cases[] = {
        {"a kernel's status",
         "Name:\ttrovika4\nVmRSS:\t   23684 kB\nRssAnon:\t    9800 kB\n"
         "RssFile:\t   12684 kB\nRssShmem:\t    1200 kB\nVmHWM:\t   26272 kB\n",
         9800, 12684, 1200, 26272},
        {"first line, no newline at the end",
         "RssAnon: 5 kB\nRssShmem: 0 kB\nRssFile: 7 kB\nVmHWM: 9 kB", 5, 7, 0, 9},
        // "RssAnonX" is not RssAnon, and a key inside a line is no key.
        {"look-alike keys", "RssAnonX: 3 kB\nName: RssFile: 4 kB\nRssShmem: 2 kB\n", -1, -1, 2, -1},
        {"an old kernel without them", "Name:\tx\nVmRSS:\t 10 kB\n", -1, -1, -1, -1},
        {"no number", "RssAnon:\t kB\nRssFile:\t-\nRssShmem:\nVmHWM: x", -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::ResidentKiB r = platform::ParseResidentKiB(c.status);
        EXPECT_EQ(r.anonymous, c.anonymous);
        EXPECT_EQ(r.file, c.file);
        EXPECT_EQ(r.shared, c.shared);
        EXPECT_EQ(r.peak, c.peak);
    }
    const platform::ResidentKiB own = platform::ProcessResidentKiB();
    EXPECT_GT(own.anonymous, 0);
    EXPECT_GT(own.file, 0);
    EXPECT_GE(own.shared, 0);
    EXPECT_GE(own.peak, own.anonymous + own.file + own.shared);
}

TEST(StartupTimesTest, AFigureIsWrittenOnceAtOnceWithoutTheClock) {
    std::vector<std::string> lines;
    platform::StartupMilestones m([&](const std::string& line) { lines.push_back(line); },
                                  [] { return 100; }, [] { return 40; });
    m.Figure("splash script", 200);
    m.Figure("splash script", 200);
    EXPECT_EQ(lines, std::vector<std::string>{"startup: splash script: 200 ms"});
}

TEST(StartupTimesTest, TheProcessAgeRunsInMillisecondsFromTheStart) {
    const auto before = std::chrono::steady_clock::now();
    const int64_t first = platform::ProcessAgeMs();
    ASSERT_GE(first, 0);
    // The test program has run for less than a minute when it gets here.
    EXPECT_LT(first, 60000);
    // Polled until it has moved on 200 ms, which the steady clock must
    // confirm, within the kernel's 10 ms ticks and a busy machine's delays.
    int64_t age = first;
    while (age - first < 200 &&
           std::chrono::steady_clock::now() - before < std::chrono::seconds(5)) {
        age = platform::ProcessAgeMs();
    }
    const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - before)
                               .count();
    ASSERT_GE(age - first, 200) << "the age stood still";
    EXPECT_GE(elapsedMs, 185);
    EXPECT_LT(elapsedMs, 500);
}

TEST(StartupTimesTest, TheProcessorTimeGrowsWithWorkAndNotWithWaiting) {
    const int64_t start = platform::ProcessCpuMs();
    ASSERT_GE(start, 0);
    // Waiting uses no processor: 200 ms of it add far less than 200 ms.
    std::mutex lock;
    std::condition_variable never;
    {
        std::unique_lock<std::mutex> hold(lock);
        never.wait_for(hold, std::chrono::milliseconds(200), [] { return false; });
    }
    const int64_t afterWaiting = platform::ProcessCpuMs();
    EXPECT_LT(afterWaiting - start, 100);
    // Work does: spinning reaches 50 ms more, however busy the machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int64_t used = afterWaiting;
    while (used - afterWaiting < 50 && std::chrono::steady_clock::now() < deadline) {
        used = platform::ProcessCpuMs();
    }
    EXPECT_GE(used - afterWaiting, 50) << "no processor time counted in 20 s of spinning";
}

TEST(StartupTimesTest, TheMainThreadRunsWhileItWorksAndNotWhileItWaits) {
    // gtest runs the tests on the process's main thread, whose times these are.
    const platform::ThreadTimes start = platform::MainThreadTimes();
    ASSERT_GE(start.runMs, 0);
    ASSERT_GE(start.queuedMs, 0);
    const auto before = std::chrono::steady_clock::now();
    std::mutex lock;
    std::condition_variable never;
    {
        std::unique_lock<std::mutex> hold(lock);
        never.wait_for(hold, std::chrono::milliseconds(200), [] { return false; });
    }
    const platform::ThreadTimes waited = platform::MainThreadTimes();
    const int64_t waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - before)
                                 .count();
    EXPECT_LT(waited.runMs - start.runMs, 100);
    // Blocked, it was neither running nor queued for most of the wait.
    EXPECT_LT((waited.runMs - start.runMs) + (waited.queuedMs - start.queuedMs), waitedMs - 100);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    platform::ThreadTimes spun = waited;
    while (spun.runMs - waited.runMs < 50 && std::chrono::steady_clock::now() < deadline) {
        spun = platform::MainThreadTimes();
    }
    EXPECT_GE(spun.runMs - waited.runMs, 50) << "no time on a processor in 20 s of spinning";
}

}  // namespace
