#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "base/StorageVolumes.h"
#include "platform/clock.h"
#include "platform/threads.h"
#include "support/TempDeviceRoot.h"

namespace {

class RecordingPoster : public MessagePoster {
public:
    void PostMsg(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
        std::lock_guard<std::mutex> guard(mutex_);
        posted_.push_back({message, wparam, lparam});
    }
    struct Posted {
        uint32_t message;
        uintptr_t wparam;
        intptr_t lparam;
    };
    // Waits for the next message (up to 5 s).
    bool Next(Posted& out) {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard<std::mutex> guard(mutex_);
                if (taken_ < posted_.size()) {
                    out = posted_[taken_++];
                    return true;
                }
            }
            SleepMs(10);
        }
        return false;
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(mutex_);
        return posted_.size();
    }

private:
    std::mutex mutex_;
    std::vector<Posted> posted_;
    size_t taken_ = 0;
};

void ExpectStorageMessage(RecordingPoster& poster, intptr_t lparam) {
    RecordingPoster::Posted p{};
    ASSERT_TRUE(poster.Next(p)) << "no message";
    EXPECT_EQ(p.message, 1026u);
    EXPECT_EQ(p.wparam, 0u);
    EXPECT_EQ(p.lparam, lparam);
}

TEST(StorageVolumesTest, CardRemovedAndInsertedAgain) {
    TempDeviceRoot root;
    root.MakeDir("\\SDMMC\\Trovika\\Europe");
    RecordingPoster window, second;
    StorageVolumes volumes;
    ASSERT_TRUE(volumes.IsStarted());
    volumes.AddListener(&window);
    volumes.AddListener(&second);
    volumes.AddListener(&window);  // once only
    ASSERT_TRUE(volumes.AddWatch("\\SDMMC\\Trovika\\Europe", "\\", 3));
    SleepMs(250);  // let the monitor take the watch

    // The card goes away: its volume folder leaves the root.
    std::filesystem::rename(root.HostPath("\\SDMMC"), root.HostPath("\\SDMMC.out"));
    ExpectStorageMessage(window, 1);
    ExpectStorageMessage(second, 1);

    std::filesystem::rename(root.HostPath("\\SDMMC.out"), root.HostPath("\\SDMMC"));
    ExpectStorageMessage(window, 0);
    ExpectStorageMessage(second, 0);

    // Any change of names in the root reports the unchanged state.
    root.WriteFile("\\unrelated.txt", "");
    ExpectStorageMessage(window, 0);

    // Changes below the watched folder are not watched.
    size_t before = window.Count();
    root.WriteFile("\\SDMMC\\Trovika\\Europe\\new.txt", "");
    SleepMs(400);
    EXPECT_EQ(window.Count(), before);
}

TEST(StorageVolumesTest, AtMostFiveWatchesOfExistingFolders) {
    TempDeviceRoot root;
    StorageVolumes volumes;
    for (int i = 0; i < 6; ++i) root.MakeDir("\\d" + std::to_string(i));
    EXPECT_FALSE(volumes.AddWatch("\\x", "\\missing", 3));
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(volumes.AddWatch("\\x", "\\d" + std::to_string(i), 3)) << i;
    }
    EXPECT_FALSE(volumes.AddWatch("\\x", "\\d5", 3));
}

TEST(StorageVolumesTest, NothingIsWatchedWithoutTheThread) {
    TempDeviceRoot root;
    platform::FailNextThreadCreations(1);
    StorageVolumes volumes;
    EXPECT_FALSE(volumes.IsStarted());
    EXPECT_FALSE(volumes.AddWatch("\\x", "\\", 3));
}

TEST(StorageVolumesTest, TheMonitorDoesNotMoveATestClock) {
    TempDeviceRoot root;
    platform::ManualClock clock;
    platform::ScopedClock scoped(clock);
    {
        StorageVolumes volumes;
        ASSERT_TRUE(volumes.AddWatch("\\x", "\\", 3));
        Event never(false);
        never.Wait(350);  // real time: several rounds of the monitor
    }
    EXPECT_EQ(clock.SleptMs(), 0u);
}

}  // namespace
