// The traffic manager over area files in a temporary device root, with a
// hand-run clock and timer queue: when online updates are requested, the
// settings reaching the layer, the last online date and its setting, the
// local time of week through the receiver's zone time, the user event
// operations with their closures and listeners, and suspend and refresh.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/DateTime.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "gps/GpsReceiver.h"
#include "mapdata/MapFolderSet.h"
#include "maprender/TrafficJamLayer.h"
#include "platform/clock.h"
#include "routing/BlockedRoadMap.h"
#include "routing/TrafficInfoManager.h"
#include "routing/TrafficStore.h"
#include "routing/TrafficWorker.h"
#include "routing/UserTrafficStore.h"
#include "support/TempDeviceRoot.h"
#include "tools/TrafficFileWriter.h"

namespace {

// Drives a TrafficInfoManager through its public calls and observes the results in the jam layer,
// the settings, the stores and the log of blocked roads. Timer work runs when Tick moves the
// manual clock and dispatches the queue, while version queries run on a worker thread, so tests
// wait for the downloader's counter before going on. A finished query takes effect when a later
// tick or ApplyDownloads applies it. Changing a setting and announcing the change are separate
// steps, and some tests leave out the second on purpose.
constexpr uint32_t kTrafficInfoManagerMapId = 0x00ABCD00;

int64_t Ms(int year, int month, int day, int hour, int minute) {
    return DateTime(year, month, day, hour, minute, 0).seconds * 1000;
}

// Answers every version query with "nothing newer" and counts them.
class CountingDownloader : public TrafficDownloader {
public:
    // Runs on the worker thread while the test thread reads the counter, which is why calls is
    // atomic. Status 0 with a true result counts as a successful query.
    bool Download(TrafficJob& job, const std::atomic<bool>&) override {
        job.status = 0;
        ++calls;
        return true;
    }
    std::atomic<int> calls{0};
};

class TrafficInfoManagerTest : public ::testing::Test {
protected:
    // The folders and the event file are written before Scan so that it finds them. The closure on
    // road 501, direction 1, lasts from 1 Jan 2026 to 1 Jan 2027 and is thus in force at the
    // clock's start.
    void SetUp() override {
        for (const char* area : {"eu", "pol"}) root_.MakeDir(std::string("\\maps\\") + area);
        root_.MakeDir("\\addins");
        EventFileContents c;
        c.area = 1;
        c.mapId = kTrafficInfoManagerMapId;
        TrafficEventRecord r;
        r.type = TrafficEventRecord::kTypeClosed;
        r.start = {26, 1, 1, 0};
        r.end = {27, 1, 1, 0};
        c.events = {{r, {501, 1}}};
        const auto bytes = WriteEventFile(c);
        root_.WriteFile("\\maps\\pol\\tj.1", std::string(bytes.begin(), bytes.end()));
        folders_.Scan("\\maps");
        settings_.SetInt(SettingSection::Gps, SettingKey::GpsUsed, 0);
    }

    // The setup holds pointers to fixture members, so the manager must be destroyed before the
    // fixture; a unique_ptr local to the test sees to that.
    std::unique_ptr<TrafficInfoManager> Make(bool withReceiver = true) {
        TrafficManagerSetup setup;
        setup.settings = &settings_;
        setup.timers = &timers_;
        setup.receiver = withReceiver ? &receiver_ : nullptr;
        setup.folders = &folders_;
        setup.addinsFolder = "\\addins";
        setup.graphMapId = kTrafficInfoManagerMapId;
        setup.downloader = &downloader_;
        return std::make_unique<TrafficInfoManager>(setup);
    }

    void Tick() {
        // A timer due exactly now waits for the next dispatch.
        clock_.Advance(TrafficInfoManager::kTickMs + 1);
        timers_.Dispatch();
    }

    // Waits until the worker ran `calls` version queries.
    void AwaitCalls(int calls) {
        // Measured in real time, because the worker does not wait for the manual clock. The 20
        // seconds limit a stuck worker and are not a normal wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (downloader_.calls < calls && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // An extra query fails here too. A fatal failure returns from this helper, not from the
        // calling test.
        ASSERT_EQ(downloader_.calls, calls);
    }

    // SetInt alone does not update the layer; the notice for the section does.
    void SetMap(int32_t key, int32_t value) {
        settings_.SetInt(SettingSection::Map, key, value);
        settings_.NotifySectionChanged(SettingSection::Map);
    }

    TempDeviceRoot root_;
    platform::ManualClock clock_{1000, Ms(2026, 12, 13, 5, 0)};
    platform::ScopedClock useClock_{clock_};
    SettingsStore settings_{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
    TimerQueue timers_;
    // The receiver's own timer runs on a queue nobody dispatches.
    TimerQueue receiverTimers_;
    GpsReceiver receiver_{settings_, receiverTimers_};
    MapFolderSet folders_;
    CountingDownloader downloader_;
};

// Switching the setting off and on restarts the count. Requests at 1 and 16 are 15 ticks apart; 31
// would be next, but the setting is off from 20 to 24, tick 25 asks at once, and the following
// request would fall on 40, past the loop's end.
TEST_F(TrafficInfoManagerTest, OnlineUpdatesOnTheFirstTickAndEvery15thWhileTheSettingIsOn) {
    settings_.SetInt(SettingSection::Map, SettingKey::MapTrafficOnlineCheck, 1);
    auto manager = Make();
    // A tick requests when the state is pending right after it; the worker
    // finishes each request before the next tick, which applies it.
    std::vector<int> requested;
    int requests = 0;
    for (int tick = 1; tick <= 33; ++tick) {
        if (tick == 20) SetMap(SettingKey::MapTrafficOnlineCheck, 0);
        if (tick == 25) SetMap(SettingKey::MapTrafficOnlineCheck, 1);
        Tick();
        if (manager->GetOnlineState() == TrafficStore::kOnlinePending) {
            requested.push_back(tick);
            // Without this wait the query could still be running at the next tick, which would
            // then see the pending state and be recorded as another request.
            AwaitCalls(++requests);
        } else {
            EXPECT_EQ(manager->GetOnlineState(), requests ? TrafficStore::kOnlineOk : 0) << tick;
        }
    }
    EXPECT_EQ(requested, (std::vector<int>{1, 16, 25}));
}

// MapTrafficInfo reaches the layer as a switch, so 5 arrives as 1, while MapShowTrafficEvents
// keeps its value 2. The last part writes 0 but announces another section, so the layer has to
// keep its 1.
TEST_F(TrafficInfoManagerTest, MapSettingsReachTheLayerAtOnceOthersAreIgnored) {
    auto manager = Make();
    TrafficJamLayer& layer = *manager->Layer();
    EXPECT_EQ(layer.trafficInfoOn, 0);
    SetMap(SettingKey::MapTrafficInfo, 5);
    SetMap(SettingKey::MapShowTrafficEvents, 2);
    EXPECT_EQ(layer.trafficInfoOn, 1);
    EXPECT_EQ(layer.showTrafficEvents, 2);
    settings_.SetInt(SettingSection::Map, SettingKey::MapTrafficInfo, 0);
    settings_.NotifySectionChanged(SettingSection::Gps);
    EXPECT_EQ(layer.trafficInfoOn, 1);
}

// The setting is read when the date is asked for, so a new string counts without a notice. After a
// successful query the time of the check replaces it: 5:00 plus 9 minutes gives 05:09.
TEST_F(TrafficInfoManagerTest, LastOnlineDateComesFromTheSettingUntilACheckSucceeds) {
    auto manager = Make();
    EXPECT_EQ(settings_.GetString(SettingSection::Map, SettingKey::MapTrafficOnlineDate),
              "0000-00-00 00:00");
    EXPECT_FALSE(manager->GetLastOnlineDate().IsValid());
    settings_.SetString(SettingSection::Map, SettingKey::MapTrafficOnlineDate, "2026-11-02 07:45");
    EXPECT_EQ(manager->GetLastOnlineDate().seconds, DateTime(2026, 11, 2, 7, 45, 0).seconds);

    clock_.Advance(9 * 60000);  // 05:09
    manager->RequestOnlineUpdate();
    AwaitCalls(1);
    // No tick runs in this test, so the finished query has to be applied by hand.
    manager->ApplyDownloads();
    EXPECT_EQ(manager->GetOnlineState(), TrafficStore::kOnlineOk);
    EXPECT_EQ(manager->GetLastOnlineDate().seconds, DateTime(2026, 12, 13, 5, 9, 0).seconds);
    EXPECT_EQ(settings_.GetString(SettingSection::Map, SettingKey::MapTrafficOnlineDate),
              "2026-12-13 05:09");
}

// The slot is the minutes since midnight divided by 15. In July 13:20 UTC becomes 14:20, and 860 /
// 15 gives 57; in January it stays 13:20, and 800 / 15 gives 53. One zone east, 23:30 becomes 0:30
// on Monday, slot 2 of day 1. Without a receiver neither the zone setting of 1 nor summer time is
// applied.
TEST_F(TrafficInfoManagerTest, TheTimeOfWeekIsTheReceiversZoneTimeWithSundayFirst) {
    struct Case {
        const char* name;
        int64_t utcMs;
        int zoneHours;
        bool receiver;
        TrafficDate date;
        uint8_t slot;  // 15-minute slots of the pattern below
        uint8_t day;
    };
    const Case cases[] = {
        {"July: summer time", Ms(2026, 7, 12, 13, 20), 0, true, {26, 7, 12, 14}, 57, 0},
        {"January", Ms(2026, 1, 11, 13, 20), 0, true, {26, 1, 11, 13}, 53, 0},
        {"zone an hour east, past midnight",
         Ms(2026, 1, 11, 23, 30),
         1,
         true,
         {26, 1, 12, 0},
         2,
         1},
        {"without a receiver: UTC, dates all the same",
         Ms(2026, 7, 18, 13, 20),
         1,
         false,
         {26, 7, 18, 13},
         53,
         6},
    };
    PatternFileContents pattern;
    pattern.area = 1;
    pattern.mapId = kTrafficInfoManagerMapId;
    pattern.slotMinutes = 15;
    pattern.classes = {2};
    pattern.windows = {TrafficWindow{0, 96, {1, 1, 1, 1, 1, 1, 1}}};
    DetailFileContents detail;
    detail.area = 1;
    detail.mapId = kTrafficInfoManagerMapId;
    detail.classes = {2};
    const auto ti2 = WritePatternFile(pattern);
    const auto ti1 = WriteDetailFile(detail);
    root_.WriteFile("\\maps\\pol\\ti.2", std::string(ti2.begin(), ti2.end()));
    root_.WriteFile("\\maps\\pol\\ti.1", std::string(ti1.begin(), ti1.end()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock_.SetUtcMs(c.utcMs);
        settings_.SetInt(SettingSection::ZoneTime, SettingKey::ZoneTimeDiffHour, c.zoneHours);
        auto manager = Make(c.receiver);
        const TrafficStore& store = *manager->EventStore();
        EXPECT_EQ(store.CurrentDate(), c.date);
        EXPECT_EQ(store.CurrentSlot(), c.slot);
        EXPECT_EQ(store.DayIndex(), c.day);
    }
}

// The log of blocked roads nets out changes not yet taken: adding a closure and withdrawing it
// leaves no entry (-1), whereas withdrawing one that was already taken leaves kRemoved. That is
// why Take is called before the steps that expect a removal.
TEST_F(TrafficInfoManagerTest, UserEventsCarryTheirAreaAndTheirClosureFollowsTheirType) {
    auto manager = Make();
    int changes = 0;
    manager->AddChangeListener([&] { ++changes; });
    BlockedRoadMap blocked(manager->Layer()->SharedTable());
    // Drains the fixture's closure on road 501, so that its later end shows as kRemoved.
    blocked.Take();

    UserEventFields f;
    f.idLo = 0x1234;
    f.idHi = 0x40 | 5;  // area 5 in the low 6 bits
    f.x = 700;
    f.y = 800;
    f.roadId = 9001;
    f.direction = 2;
    f.type = TrafficEventRecord::kTypeClosed;
    f.start = {2026, 12, 13, 0};
    f.end = {2026, 12, 20, 0};
    ASSERT_TRUE(manager->AddUserEvent(f));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(blocked.StateOf(9001, 2), BlockedRoadMap::kAdded);
    const TrafficObjectId id = TrafficObjectId::User(UserTrafficStore::kFirstSlot);
    EXPECT_TRUE(manager->IsUserEvent(id.lo, id.hi));
    UserEventRecord stored;
    RoadStateEntry road;
    ASSERT_EQ(manager->UserStore()->ReadSlot(UserTrafficStore::kFirstSlot, stored, road), 0);
    // The area is idHi's low six bits, so the 0x40 bit must not get into it. The map id comes from
    // the manager's setup.
    EXPECT_EQ(stored.area, 5u);
    EXPECT_EQ(stored.mapId, kTrafficInfoManagerMapId);
    EXPECT_EQ(stored.event.roadObject, 0x1234u);
    EXPECT_EQ(stored.event.start, (TrafficDate{26, 12, 13, 0}));
    EXPECT_EQ(road, (RoadStateEntry{9001, 2}));

    // Not a closure any more, then a closure again.
    EXPECT_TRUE(manager->SetEventType(id.lo, id.hi, 9, 3, 77));
    EXPECT_EQ(blocked.StateOf(9001, 2), -1);
    EXPECT_TRUE(manager->SetEventType(id.lo, id.hi, 1, 3, 77));
    EXPECT_EQ(blocked.StateOf(9001, 2), BlockedRoadMap::kAdded);
    // Only user events change their type.
    const TrafficObjectId downloaded = TrafficObjectId::Event(48, 1);
    EXPECT_FALSE(manager->IsUserEvent(downloaded.lo, downloaded.hi));
    EXPECT_FALSE(manager->SetEventType(downloaded.lo, downloaded.hi, 9, 3, 77));
    // One notice for the add, two for the type changes and one for the refused change of the
    // downloaded event: a refusal is announced too.
    EXPECT_EQ(changes, 4);

    // A new end in the past ends either kind of event and its closure.
    blocked.Take();
    EXPECT_TRUE(manager->SetEventDate(id.lo, id.hi, 2026, 12, 12, 0, false));
    EXPECT_EQ(blocked.StateOf(9001, 2), BlockedRoadMap::kRemoved);
    EXPECT_TRUE(manager->SetEventDate(downloaded.lo, downloaded.hi, 2026, 12, 12, 0, false));
    EXPECT_EQ(blocked.StateOf(501, 1), BlockedRoadMap::kRemoved);
    EXPECT_EQ(changes, 6);

    // The expired user event is gone; a store that is full refuses, and the
    // listeners still hear it.
    EXPECT_EQ(manager->UserStore()->Count(), 0u);
    f.type = 9;
    for (uint32_t i = 0; i < TrafficInfoManager::kUserEventCapacity; ++i) {
        ASSERT_TRUE(manager->AddUserEvent(f)) << i;
    }
    EXPECT_FALSE(manager->AddUserEvent(f));
    // The full store uses the first slot again, so the old id names a live event, and deleting it
    // makes room for one more add.
    manager->DeleteUserEvent(id.lo, id.hi);
    EXPECT_TRUE(manager->AddUserEvent(f));
    EXPECT_EQ(changes, 6 + 200 + 3);
}

// Suspending empties the log instead of recording removals, so its size is 0 and road 501 does not
// appear as kRemoved.
TEST_F(TrafficInfoManagerTest, SuspendWithdrawsTheClosuresAndRefreshBringsThemBack) {
    auto manager = Make();
    BlockedRoadMap blocked(manager->Layer()->SharedTable());
    EXPECT_EQ(blocked.StateOf(501, 1), BlockedRoadMap::kAdded);
    blocked.Take();
    manager->Suspend();
    EXPECT_TRUE(manager->Layer()->IsSuspended());
    EXPECT_EQ(blocked.Size(), 0u);
    manager->Refresh();
    EXPECT_FALSE(manager->Layer()->IsSuspended());
    // The layer empties the log on suspend; the reload publishes it again.
    EXPECT_EQ(blocked.StateOf(501, 1), BlockedRoadMap::kAdded);
    EXPECT_EQ(manager->EventStore()->EventAreas(), std::vector<int>{1});
    // After a refresh the next tick asks online again when the check is on.
    settings_.SetInt(SettingSection::Map, SettingKey::MapTrafficOnlineCheck, 1);
    manager->Refresh();
    Tick();
    EXPECT_EQ(manager->GetOnlineState(), TrafficStore::kOnlinePending);
}

}  // namespace
