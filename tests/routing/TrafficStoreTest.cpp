// The traffic store over area files written by the traffic writer in a
// temporary device root: loading and closing with the closures they publish,
// time windows, pattern payloads through the worker, events in a rectangle,
// reading, deleting and re-dating events, and a date moving over several
// days. Also the closure log against a plain model of closed roads.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "base/SlotCache.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/MapObject.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/QueryFilter.h"
#include "routing/BlockedRoadMap.h"
#include "routing/TrafficEngine.h"
#include "routing/TrafficStore.h"
#include "routing/TrafficWorker.h"
#include "routing/UserTrafficStore.h"
#include "support/TempDeviceRoot.h"
#include "tools/TrafficFileWriter.h"

namespace {

constexpr uint32_t kTrafficStoreMapId = 0x00ABCD00;
constexpr int kClass = 6;
constexpr int kArea = 1;  // "pol"

std::string TrafficStoreStr(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

TrafficEventRecord Event(int32_t x, int32_t y, uint32_t roadObject, uint8_t type, TrafficDate start,
                         TrafficDate end) {
    TrafficEventRecord r;
    r.x = x;
    r.y = y;
    r.roadObject = roadObject;
    r.type = type;
    r.start = start;
    r.end = end;
    return r;
}

constexpr uint32_t kPending = RoadStateEntry::kPending;
constexpr uint32_t kNotClosure = RoadStateEntry::kNotClosure;

// Record offsets of the events of PolEvents.
constexpr uint32_t kInForce = 48;
constexpr uint32_t kLater = 96;
constexpr uint32_t kIncident = 144;
constexpr uint32_t kEndsToday = 192;

// Dates are 2026; "now" is 13 Dec 10:00.
EventFileContents PolEvents() {
    EventFileContents c;
    c.area = kArea;
    c.mapId = kTrafficStoreMapId;
    c.events = {
        // A closure in force until tomorrow evening.
        {Event(100, 100, 5001, 1, {26, 12, 13, 8}, {26, 12, 14, 18}), {101, 1}},
        // A closure from the 15th; pending.
        {Event(200, 200, 5002, 1, {26, 12, 15, 6}, {26, 12, 16, 6}), {102, kPending | 1}},
        // An incident, never a closure.
        {Event(300, 300, 5003, 9, {26, 12, 1, 0}, {26, 12, 31, 0}), {103, kNotClosure}},
        // A closure ending today at noon.
        {Event(400, 400, 5004, 1, {26, 12, 12, 0}, {26, 12, 13, 12}), {104, 2}},
    };
    return c;
}

// Windows of 15 minutes: slots 0..56, 56..60 and 60..96; the middle one has
// level d + 1 on day index d except level 2 on day index 3.
PatternFileContents PolPattern() {
    PatternFileContents c;
    c.area = kArea;
    c.mapId = kTrafficStoreMapId;
    c.levels = 2;
    c.slotMinutes = 15;
    c.classes = {2, kClass};
    c.windows = {TrafficWindow{0, 56, {1, 1, 1, 1, 1, 1, 1}},
                 TrafficWindow{56, 60, {1, 2, 3, 2, 5, 6, 7}},
                 TrafficWindow{60, 96, {2, 2, 2, 2, 2, 2, 2}}};
    c.indexes[{1, 1}] = {TrafficIndexEntry{Rect{10, 20, 10, 20}, 7, 3}};
    c.indexes[{1, 2}] = {TrafficIndexEntry{Rect{10, 20, 10, 20}, 7, 3},
                         TrafficIndexEntry{Rect{500, 500, 600, 600}, 8, 3}};
    return c;
}

DetailFileContents PolDetail() {
    DetailFileContents c;
    c.area = kArea;
    c.mapId = kTrafficStoreMapId;
    c.levels = 2;
    c.classes = {2, kClass};
    // Key 7 at level 2: sub-keys 3 (two items) and 5 (one item).
    c.payloads[{1, 2}] = {
        {7, EncodeTrafficPayload({{3, {{1, 2, 3}, {4, 5, 6}}}, {5, {{9, 9, 9}}}})},
        {8, EncodeTrafficPayload({{1, {{7, 7, 7}}}})}};
    return c;
}

class TrafficStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* area : {"eu", "pol"}) root_.MakeDir(std::string("\\maps\\") + area);
        WriteArea("pol", PolEvents());
        root_.WriteFile("\\maps\\pol\\ti.2", TrafficStoreStr(WritePatternFile(PolPattern())));
        root_.WriteFile("\\maps\\pol\\ti.1", TrafficStoreStr(WriteDetailFile(PolDetail())));
        // "eu" is never loaded, whatever it holds.
        EventFileContents eu = PolEvents();
        eu.area = 9;
        root_.WriteFile("\\maps\\eu\\tj.1", TrafficStoreStr(WriteEventFile(eu)));
        folders_.Scan("\\maps");
    }

    void WriteArea(const std::string& folder, const EventFileContents& events) {
        root_.WriteFile("\\maps\\" + folder + "\\tj.1", TrafficStoreStr(WriteEventFile(events)));
    }

    // The road state entry of the record at `offset` as the file holds it.
    RoadStateEntry EntryOnDisk(const std::string& folder, uint32_t offset) {
        const std::string bytes = root_.ReadFile("\\maps\\" + folder + "\\tj.1");
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
        const uint32_t table = ReadLe32(b + 36);
        return RoadStateEntry::Parse(b + table + (offset - 48) / 48 * 8);
    }

    static TrafficObjectId Id(uint32_t offset, int area = kArea) {
        return TrafficObjectId::Event(offset, area);
    }

    // The ids a query of the whole plane finds.
    static std::set<int64_t> Found(TrafficStore& store, uint32_t mask = 0xFFFFFFFFu) {
        ObjectIdList hits;
        store.Query(Rect{-100000, -100000, 100000, 100000}, hits, nullptr, mask);
        std::set<int64_t> out;
        for (int i = 0; i < hits.Count(); ++i) out.insert(hits.IdAt(i));
        return out;
    }
    static int64_t Id64(uint32_t offset, int area = kArea) {
        const TrafficObjectId id = Id(offset, area);
        return static_cast<int64_t>(uint64_t(id.hi) << 32 | id.lo);
    }

    bool Get(TrafficStore& store, uint32_t offset, RoadStateEntry* entry = nullptr) {
        TrafficEventRecord record;
        RoadStateEntry road;
        int area = -1;
        const bool ok = store.GetEvent(Id(offset).lo, Id(offset).hi, record, road, area);
        if (entry != nullptr) *entry = road;
        return ok;
    }

    TempDeviceRoot root_;
    MapFolderSet folders_;
    TrafficSharedTable table_;
    BlockedRoadMap blocked_{table_};
};

TEST(BlockedRoadMapTest, AnAddAndARemoveOfOneKeyCancel) {
    struct Case {
        const char* name;
        std::vector<char> ops;  // 'a' add, 'r' remove of (7, 1)
        int state;              // -1: nothing logged
    };
    const Case cases[] = {
        {"add", {'a'}, BlockedRoadMap::kAdded},
        {"add then remove", {'a', 'r'}, -1},
        {"remove then add", {'r', 'a'}, -1},
        {"remove", {'r'}, BlockedRoadMap::kRemoved},
        {"add twice, remove once", {'a', 'a', 'r'}, -1},
        {"remove twice, add once", {'r', 'r', 'a'}, -1},
        {"add, remove, remove", {'a', 'r', 'r'}, BlockedRoadMap::kRemoved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrafficSharedTable table;
        BlockedRoadMap map(table);
        for (char op : c.ops) op == 'a' ? map.Add(7, 1) : map.Remove(7, 1);
        EXPECT_EQ(map.StateOf(7, 1), c.state);
        // Another direction of the same road is another key.
        EXPECT_EQ(map.StateOf(7, 2), -1);
    }
}

// Stores add a closure only when the road is not closed by them and remove
// it only when it is; whenever the controller takes the log and applies it,
// its view of the closed roads must equal the truth.
TEST(BlockedRoadMapTest, RandomSequencesKeepTheRoutersViewEqualToTheClosedRoads) {
    std::mt19937 random(78);
    for (int round = 0; round < 200; ++round) {
        TrafficSharedTable table;
        BlockedRoadMap map(table);
        std::set<RoadKey> closed;
        std::set<RoadKey> routerView;
        for (int step = 0; step < 60; ++step) {
            // Road ids at both ends of the 32-bit range, directions 0..2.
            const uint32_t road = uint32_t(random() % 5) + (random() % 2 ? 0xFFFFFFF0u : 0u);
            const RoadKey key{road, uint32_t(random() % 3)};
            if (random() % 7 == 0) {
                for (const auto& [k, mode] : map.Take()) {
                    if (mode == BlockedRoadMap::kAdded) {
                        ASSERT_FALSE(routerView.count(k)) << "added twice";
                        routerView.insert(k);
                    } else {
                        ASSERT_TRUE(routerView.count(k)) << "removed while open";
                        routerView.erase(k);
                    }
                }
                ASSERT_EQ(routerView, closed) << "round " << round << " step " << step;
                ASSERT_EQ(map.Size(), 0u);
            } else if (closed.count(key)) {
                map.Remove(key.edge, key.second);
                closed.erase(key);
            } else {
                map.Add(key.edge, key.second);
                closed.insert(key);
            }
        }
    }
}

TEST_F(TrafficStoreTest, LoadNeedsAreaFoldersAndSkipsTheEuropeFolder) {
    MapFolderSet none;
    TrafficStore empty(&none, nullptr, blocked_, kTrafficStoreMapId);
    EXPECT_EQ(empty.Load(), kTrafficNoAreas);

    MapFolderSet onlyEu;
    onlyEu.Scan("\\maps");
    onlyEu.SetFolders({"eu"});
    TrafficStore eu(&onlyEu, nullptr, blocked_, kTrafficStoreMapId);
    EXPECT_EQ(eu.Load(), 0);
    EXPECT_TRUE(eu.EventAreas().empty());
    EXPECT_FALSE(eu.HasPageCache());
    EXPECT_FALSE(eu.HasPayloadCache());
    EXPECT_FALSE(eu.HasEventCache());
    EXPECT_EQ(table_.size(), 0u);
}

TEST_F(TrafficStoreTest, LoadPublishesTheClosuresInForceAndCloseWithdrawsThem) {
    TrafficStore store(&folders_, nullptr, blocked_, kTrafficStoreMapId);
    ASSERT_EQ(store.Load(), 0);
    EXPECT_EQ(store.EventAreas(), std::vector<int>{kArea});
    EXPECT_EQ(store.PatternAreas(), std::vector<int>{kArea});
    EXPECT_TRUE(store.HasEventCache());
    EXPECT_TRUE(store.HasPayloadCache());
    // Pending (102) and not-a-closure (103) entries add nothing.
    EXPECT_EQ(blocked_.Take(), (std::map<RoadKey, int>{{{101, 1}, BlockedRoadMap::kAdded},
                                                       {{104, 2}, BlockedRoadMap::kAdded}}));
    store.Close();
    EXPECT_EQ(blocked_.Take(), (std::map<RoadKey, int>{{{101, 1}, BlockedRoadMap::kRemoved},
                                                       {{104, 2}, BlockedRoadMap::kRemoved}}));
    EXPECT_TRUE(Found(store).empty());
    EXPECT_FALSE(Get(store, kInForce));
    // Load twice without a take in between leaves each closure logged once.
    store.Load();
    store.Load();
    EXPECT_EQ(table_.size(), 2u);
}

TEST_F(TrafficStoreTest, FilesOfAnotherMapOrDamagedAreSimplyAbsent) {
    EventFileContents other = PolEvents();
    other.mapId = kTrafficStoreMapId + 0x100;
    WriteArea("pol", other);
    root_.WriteFile("\\maps\\pol\\ti.2", "VEL_TRAFFIC but short");
    TrafficStore store(&folders_, nullptr, blocked_, kTrafficStoreMapId);
    EXPECT_EQ(store.Load(), 0);
    EXPECT_TRUE(store.EventAreas().empty());
    EXPECT_TRUE(store.PatternAreas().empty());
    EXPECT_FALSE(store.HasPageCache());
    EXPECT_EQ(table_.size(), 0u);
}

TEST_F(TrafficStoreTest, TimeSlotPicksTheWindowLevelOfTheDay) {
    TrafficStore store(&folders_, nullptr, blocked_, kTrafficStoreMapId);
    store.Load();
    EXPECT_EQ(store.SlotMinutes(), 15);
    struct Step {
        const char* name;
        uint8_t slot, day;
        int level, position;
    };
    // 14:37 with 15-minute slots is slot 58.
    const Step steps[] = {
        {"14:37 on day 3", 58, 3, 2, 1},
        {"same window, Sunday: first column", 57, 0, 1, 1},
        {"same window, Saturday", 59, 6, 7, 1},
        {"day index 7 changes no level", 58, 7, 7, 1},
        {"later window", 70, 2, 2, 2},
        {"no window holds slot 99: level stays", 99, 4, 2, 3},
        {"back into the first window", 3, 4, 1, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        store.SetTimeSlot(s.slot, s.day);
        EXPECT_EQ(store.CurrentLevel(kArea), s.level);
        EXPECT_EQ(store.WindowPosition(kArea), s.position);
    }
}

TEST_F(TrafficStoreTest, PayloadsComeThroughTheWorkerAndGiveTheItemsOfASubKey) {
    TrafficWorker worker(&folders_, kTrafficStoreMapId);
    ASSERT_TRUE(worker.Start());
    TrafficStore store(&folders_, &worker, blocked_, kTrafficStoreMapId);
    ASSERT_EQ(store.Load(), 0);
    EXPECT_TRUE(store.HasClass(kClass));
    EXPECT_FALSE(store.HasClass(3));
    store.SetTimeSlot(70, 1);  // level 2
    const uint32_t hi = kArea | kClass << 6;
    int count = -1;
    // Level 0 (before any slot) or a class not listed asks for nothing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (store.GetItems(7 * 256 + 3, hi, count) == nullptr &&
           std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(store.RequestObjects(Rect{0, 0, 50, 50}, kClass), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    struct Case {
        const char* name;
        uint32_t lo;
        int count;
        uint8_t first;
    };
    const Case cases[] = {
        {"sub-key 3", 7 * 256 + 3, 2, 1},
        {"sub-key 5", 7 * 256 + 5, 1, 9},
        {"sub-key 4 between them", 7 * 256 + 4, 0, 0},
        {"sub-key above every listed one", 7 * 256 + 200, 0, 0},
        {"key 8 lies outside the rectangle asked for", 8 * 256 + 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t* items = store.GetItems(c.lo, hi, count);
        EXPECT_EQ(count, c.count);
        if (c.count == 0) {
            EXPECT_EQ(items, nullptr);
        } else {
            ASSERT_NE(items, nullptr);
            EXPECT_EQ(items[0], c.first);
        }
    }
    // At level 1 the element is another one, not cached.
    store.SetTimeSlot(0, 1);
    EXPECT_EQ(store.GetItems(7 * 256 + 3, hi, count), nullptr);
    // The layer's form holds a reference the caller gives back.
    store.SetTimeSlot(70, 1);
    TrafficSegmentTable segments;
    ASSERT_TRUE(store.FindSegments(int64_t(hi) << 32 | (7 * 256 + 3), segments));
    EXPECT_EQ(segments.count, 2);
    ASSERT_NE(segments.owner, nullptr);
    EXPECT_TRUE(segments.owner->Release(segments.entries));
    worker.Stop();
}

// The layer asks for the same view frame after frame; when the time slot
// moves to another level, that view's elements of the new level come.
TEST_F(TrafficStoreTest, TheSameViewAtANewLevelAsksForThatLevelsElements) {
    TrafficWorker worker(&folders_, kTrafficStoreMapId);
    ASSERT_TRUE(worker.Start());
    TrafficStore store(&folders_, &worker, blocked_, kTrafficStoreMapId);
    ASSERT_EQ(store.Load(), 0);
    const uint32_t hi = kArea | kClass << 6;
    const Rect view{0, 0, 1000, 1000};
    // Asks for the view until key 8's items come or the deadline passes.
    const auto fill = [&](std::chrono::milliseconds within) {
        int count = 0;
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline) {
            EXPECT_EQ(store.RequestObjects(view, kClass), 0);
            if (store.GetItems(8 * 256 + 1, hi, count) != nullptr) return count;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return -1;
    };
    store.SetTimeSlot(0, 1);  // level 1: key 8 is not listed there
    EXPECT_EQ(fill(std::chrono::milliseconds(100)), -1);
    store.SetTimeSlot(70, 1);  // level 2
    EXPECT_EQ(fill(std::chrono::seconds(10)), 1);
    int count = 0;
    const uint8_t* items = store.GetItems(7 * 256 + 3, hi, count);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(items[0], 1);
    worker.Stop();
}

TEST_F(TrafficStoreTest, QueryHandsOutLiveEventsByKindUnlessTheViewIsTooWide) {
    TrafficStore store(&folders_, nullptr, blocked_, kTrafficStoreMapId);
    store.Load();
    const std::set<int64_t> all = {Id64(kInForce), Id64(kLater), Id64(kIncident), Id64(kEndsToday)};
    EXPECT_EQ(Found(store), all);
    EXPECT_EQ(Found(store, 1u << 9), std::set<int64_t>{Id64(kIncident)});
    ObjectIdList hits;
    store.Query(Rect{150, 150, 250, 250}, hits, nullptr, 0xFFFFFFFFu);
    ASSERT_EQ(hits.Count(), 1);
    EXPECT_EQ(hits.IdAt(0), Id64(kLater));
    EXPECT_EQ(hits.KindAt(0), 1);
    EXPECT_EQ(TrafficObjectId({uint32_t(hits.IdAt(0)), 3}).Class(), 15);
    QueryFilter wide;
    wide.word = 8001;
    hits.Clear();
    store.Query(Rect{-1000, -1000, 1000, 1000}, hits, &wide, 0xFFFFFFFFu);
    EXPECT_EQ(hits.Count(), 0);
    wide.word = 8000;
    store.Query(Rect{-1000, -1000, 1000, 1000}, hits, &wide, 0xFFFFFFFFu);
    EXPECT_EQ(hits.Count(), 4);
}

TEST_F(TrafficStoreTest, GetEventAnswersStartedLiveEventsOfItsOwnClassOnly) {
    TrafficStore store(&folders_, nullptr, blocked_, kTrafficStoreMapId);
    store.Load();
    {
        // The zero date is invalid: nothing is pending or expired yet.
        TrafficStore fresh(&folders_, nullptr, blocked_, kTrafficStoreMapId);
        fresh.Load();
        EXPECT_TRUE(Get(fresh, kLater));
    }
    store.SetDate(2026, 12, 13, 10);
    RoadStateEntry entry;
    EXPECT_TRUE(Get(store, kInForce, &entry));
    EXPECT_EQ(entry, (RoadStateEntry{101, 1}));
    EXPECT_TRUE(store.IsBlockedElement(5001, kArea));
    EXPECT_FALSE(Get(store, kLater));
    EXPECT_FALSE(store.IsBlockedElement(5002, kArea));
    EXPECT_TRUE(Get(store, kIncident));
    EXPECT_FALSE(store.IsBlockedElement(5003, kArea));

    TrafficEventRecord record;
    RoadStateEntry road;
    int area = 0;
    struct Bad {
        const char* name;
        TrafficObjectId id;
    };
    const Bad bad[] = {
        {"user class", TrafficObjectId::User(kInForce)},
        {"pattern class", TrafficObjectId::Pattern(kInForce, kArea, kClass, 1)},
        {"area without events", Id(kInForce, 2)},
        {"inside a record", Id(kInForce + 4)},
        {"header", Id(0)},
        {"past the records", Id(240)},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_FALSE(store.GetEvent(b.id.lo, b.id.hi, record, road, area));
        EXPECT_FALSE(store.DeleteEvent(b.id.lo, b.id.hi));
        EXPECT_FALSE(store.SetEventDate(b.id.lo, b.id.hi, {26, 12, 1, 0}, true));
    }
    EXPECT_TRUE(root_.ReadFile("\\maps\\pol\\tj.1") == TrafficStoreStr(WriteEventFile(PolEvents())))
        << "nothing was written";
}

TEST_F(TrafficStoreTest, ADeletedClosureStaysDeletedAcrossReloads) {
    TrafficStore store(&folders_, nullptr, blocked_, kTrafficStoreMapId);
    store.Load();
    store.SetDate(2026, 12, 13, 10);
    blocked_.Take();
    ASSERT_TRUE(Get(store, kInForce));  // cached now
    ASSERT_TRUE(store.IsBlockedElement(5001, kArea));
    ASSERT_TRUE(store.DeleteEvent(Id(kInForce).lo, Id(kInForce).hi));
    EXPECT_EQ(blocked_.Take(), (std::map<RoadKey, int>{{{101, 1}, BlockedRoadMap::kRemoved}}));
    EXPECT_FALSE(store.IsBlockedElement(5001, kArea));
    EXPECT_FALSE(Get(store, kInForce));
    EXPECT_EQ(Found(store).count(Id64(kInForce)), 0u);
    EXPECT_FALSE(store.DeleteEvent(Id(kInForce).lo, Id(kInForce).hi)) << "deleted twice";
    EXPECT_EQ(EntryOnDisk("pol", kInForce), (RoadStateEntry{101, kNotClosure | 1}));

    // Closing withdraws only what is still in force, and loading again does
    // not bring the deleted closure back.
    store.Close();
    EXPECT_EQ(blocked_.Take(), (std::map<RoadKey, int>{{{104, 2}, BlockedRoadMap::kRemoved}}));
    store.Load();
    EXPECT_EQ(blocked_.Take(), (std::map<RoadKey, int>{{{104, 2}, BlockedRoadMap::kAdded}}));
    EXPECT_FALSE(Get(store, kInForce));
    EXPECT_EQ(Found(store).count(Id64(kInForce)), 0u);
}

TEST_F(TrafficStoreTest, NewDatesMakeEventsPendingInForceOrDeleted) {
    TrafficStore store(&folders_, nullptr, blocked_, kTrafficStoreMapId);
    store.Load();
    store.SetDate(2026, 12, 13, 10);
    blocked_.Take();
    const TrafficObjectId inForce = Id(kInForce);
    // Start moved into the future: closure withdrawn, entry pending.
    ASSERT_TRUE(store.SetEventDate(inForce.lo, inForce.hi, {26, 12, 14, 0}, true));
    EXPECT_EQ(blocked_.StateOf(101, 1), BlockedRoadMap::kRemoved);
    EXPECT_EQ(EntryOnDisk("pol", kInForce), (RoadStateEntry{101, kPending | 1}));
    EXPECT_FALSE(Get(store, kInForce));
    // Back to the past: it has started, but stays pending until a new date
    // validates it.
    ASSERT_TRUE(store.SetEventDate(inForce.lo, inForce.hi, {26, 12, 13, 0}, true));
    EXPECT_EQ(blocked_.StateOf(101, 1), BlockedRoadMap::kRemoved);
    store.SetDate(2026, 12, 13, 11);
    EXPECT_EQ(blocked_.StateOf(101, 1), -1);
    EXPECT_EQ(EntryOnDisk("pol", kInForce), (RoadStateEntry{101, 1}));
    // End moved into the past: deleted, and its closure with it.
    ASSERT_TRUE(store.SetEventDate(inForce.lo, inForce.hi, {26, 12, 13, 9}, false));
    EXPECT_EQ(blocked_.StateOf(101, 1), BlockedRoadMap::kRemoved);
    EXPECT_FALSE(Get(store, kInForce));
    EXPECT_FALSE(store.SetEventDate(inForce.lo, inForce.hi, {26, 12, 20, 0}, false));
    EXPECT_EQ(EntryOnDisk("pol", kInForce).state & kNotClosure, kNotClosure);
}

// Two event areas and the user's events; the date moves from the 12th to the
// 17th. Each date change validates one event area, a query the next, and
// every user event.
TEST_F(TrafficStoreTest, ADateMovingOverSeveralDaysStartsAndExpiresEvents) {
    root_.MakeDir("\\maps\\deu");
    EventFileContents deu;
    deu.area = 3;
    deu.mapId = kTrafficStoreMapId;
    deu.events = {{Event(1000, 1000, 6001, 1, {26, 12, 14, 0}, {26, 12, 15, 0}), {201, kPending}}};
    WriteArea("deu", deu);
    folders_.Scan("\\maps");
    TrafficStore store(&folders_, nullptr, blocked_, kTrafficStoreMapId);
    store.Load();
    root_.MakeDir("\\addins");
    UserTrafficStore user("\\addins", 200, blocked_);
    ASSERT_EQ(user.Open(false), 0);
    user.SetDate({26, 12, 12, 6});
    // From the 14th to the 16th (pending now), and until the 13th 20:00.
    ASSERT_EQ(
        user.AddEvent({Event(7000, 7000, 7001, 1, {26, 12, 14, 0}, {26, 12, 16, 0}), kTrafficStoreMapId, 1},
                      {301, 0}),
        0);
    ASSERT_EQ(
        user.AddEvent({Event(7100, 7100, 7002, 1, {26, 12, 12, 0}, {26, 12, 13, 20}), kTrafficStoreMapId, 1},
                      {302, 0}),
        0);
    std::map<RoadKey, int> net;  // what the router has closed
    auto apply = [&] {
        for (const auto& [key, mode] : blocked_.Take()) {
            if (mode == BlockedRoadMap::kAdded) {
                net[key] = 1;
            } else {
                net.erase(key);
            }
        }
    };
    auto closed = [&] {
        std::set<uint32_t> roads;
        for (const auto& [key, on] : net) roads.insert(key.edge);
        return roads;
    };
    struct Day {
        int day, hour;
        std::set<uint32_t> roads;
        std::set<int64_t> live;
        uint32_t userEvents;
    };
    const int64_t deuEvent = Id64(48, 3);
    const int64_t a = Id64(kInForce), b = Id64(kLater), c = Id64(kIncident), e = Id64(kEndsToday);
    const Day days[] = {
        {12, 6, {101, 104, 302}, {a, b, c, e, deuEvent}, 2},
        {13, 13, {101, 302}, {a, b, c, deuEvent}, 2},
        {14, 12, {101, 201, 301}, {a, b, c, deuEvent}, 1},
        {15, 7, {102, 301}, {b, c}, 1},
        {17, 0, {}, {c}, 0},
    };
    for (const Day& d : days) {
        SCOPED_TRACE(d.day);
        store.SetDate(2026, 12, d.day, d.hour);
        user.SetDate(2026, 12, d.day, d.hour);
        EXPECT_EQ(user.Count(), d.userEvents);
        EXPECT_EQ(store.AreasToValidate(), 1u);
        Found(store);  // validates the other area
        EXPECT_EQ(store.AreasToValidate(), 0u);
        EXPECT_EQ(Found(store), d.live);
        apply();
        EXPECT_EQ(closed(), d.roads);
    }
    // The same hour again validates nothing.
    store.SetDate(2026, 12, 17, 0);
    EXPECT_EQ(store.AreasToValidate(), 0u);
}

}  // namespace

namespace {

// The layer over the real engine: both stores answer through it and share
// its table as their closure log.
TEST_F(TrafficStoreTest, TheTrafficLayerReachesBothStoresThroughTheEngine) {
    root_.MakeDir("\\addins");
    TrafficEngine engine(&folders_, kTrafficStoreMapId);
    TrafficJamLayer layer(&engine, "\\addins");
    layer.SetOptions(1, 0, 0, 0);
    TrafficSharedTable& table = layer.SharedTable();
    BlockedRoadMap log(table);
    EXPECT_EQ(log.StateOf(101, 1), BlockedRoadMap::kAdded);
    EXPECT_EQ(log.StateOf(104, 2), BlockedRoadMap::kAdded);
    // The date expires the event that ended at noon.
    ASSERT_TRUE(layer.SetTime(2026, 12, 13, 14, 37, 3, true));
    EXPECT_EQ(layer.GetEventDate().seconds, DateTime(2026, 12, 13, 14, 0, 0).seconds);
    EXPECT_EQ(log.StateOf(104, 2), -1);

    std::array<uint8_t, TrafficEventData::kRecordBytes> record{};
    Event(8000, 8000, 8001, 1, {26, 12, 13, 0}, {26, 12, 20, 0}).Store(record.data());
    std::array<uint8_t, TrafficEventData::kExtraBytes> extra{};
    RoadStateEntry{401, 0}.Store(extra.data());
    ASSERT_TRUE(layer.AddBlockade(record, extra));
    EXPECT_EQ(log.StateOf(401, 0), BlockedRoadMap::kAdded);

    ObjectIdList hits;
    const Rect all{-100000, -100000, 100000, 100000};
    layer.Query(&all, &hits, nullptr, 0);
    std::set<int64_t> ids;
    for (int i = 0; i < hits.Count(); ++i) ids.insert(hits.IdAt(i));
    const TrafficObjectId userId = TrafficObjectId::User(48);
    const int64_t user = static_cast<int64_t>(uint64_t(userId.hi) << 32 | userId.lo);
    EXPECT_EQ(ids, (std::set<int64_t>{Id64(kInForce), Id64(kLater), Id64(kIncident), user}));
    EXPECT_TRUE(TrafficJamLayer::IsBlockadeId(user));
    std::unique_ptr<MapObject> object(layer.CreateObject(Id64(kInForce)));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetIntAttribute(1), 1);  // the kind byte
    EXPECT_TRUE(layer.HasEvent(int64_t(kArea) << 32 | 5001));
    EXPECT_NE(std::unique_ptr<MapObject>(layer.CreateObject(user)), nullptr);
    EXPECT_TRUE(layer.HasEvent(8001));  // the layer gives user events area 0

    layer.RemoveEvent(Id64(kInForce));
    layer.RemoveEvent(user);
    EXPECT_EQ(log.StateOf(101, 1), -1);
    EXPECT_EQ(log.StateOf(401, 0), -1);
    layer.Suspend();
    EXPECT_TRUE(table.empty());
    layer.Resume();
    EXPECT_TRUE(table.empty()) << "a deleted or expired closure came back";
    EXPECT_EQ(layer.GetEventDate().seconds, DateTime(2026, 12, 13, 14, 0, 0).seconds);
}

}  // namespace

namespace {

// An area still waiting for validation: reading a cached event after its end
// deletes it there and then.
TEST_F(TrafficStoreTest, ACachedEventReadAfterItsEndIsDeletedOnTheWay) {
    root_.MakeDir("\\maps\\deu");
    EventFileContents deu;
    deu.area = 3;
    deu.mapId = kTrafficStoreMapId;
    deu.events = {{Event(1000, 1000, 6001, 1, {26, 12, 14, 0}, {26, 12, 15, 0}), {201, 0}}};
    WriteArea("deu", deu);
    folders_.Scan("\\maps");
    TrafficStore store(&folders_, nullptr, blocked_, kTrafficStoreMapId);
    store.Load();
    store.SetDate(2026, 12, 14, 12);
    Found(store);
    const TrafficObjectId id = Id(48, 3);
    TrafficEventRecord record;
    RoadStateEntry road;
    int area = 0;
    ASSERT_TRUE(store.GetEvent(id.lo, id.hi, record, road, area));
    EXPECT_EQ(area, 3);
    EXPECT_TRUE(store.IsBlockedElement(6001, 3));
    blocked_.Take();
    store.SetDate(2026, 12, 16, 0);  // validates area 1 only
    ASSERT_EQ(store.AreasToValidate(), 1u);
    EXPECT_FALSE(store.GetEvent(id.lo, id.hi, record, road, area));
    EXPECT_EQ(blocked_.StateOf(201, 0), BlockedRoadMap::kRemoved);
    EXPECT_FALSE(store.IsBlockedElement(6001, 3));
    EXPECT_EQ(EntryOnDisk("deu", 48), (RoadStateEntry{201, kNotClosure}));
    EXPECT_EQ(Found(store).count(Id64(48, 3)), 0u);
}

}  // namespace
