// The user's traffic events over "tj.usr" in a temporary device root: the
// pending and no-closure bits an event gets, its closure following dates and
// type changes, deletion freeing the slot and its closure for good, a full
// file re-validated, the closed state, and re-linking to the nearest road
// after a map update.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "mapdata/MapFolderSet.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/QueryFilter.h"
#include "routing/BlockedRoadMap.h"
#include "routing/UserTrafficStore.h"
#include "support/FakeRoadLayer.h"
#include "support/TempDeviceRoot.h"
#include "tools/TrafficFileWriter.h"

namespace {

// Map ids are compared by their upper 24 bits: 0x00ABCD7F counts as this map, while kOldMapId,
// 0x00ABCC00, is a different one.
constexpr uint32_t kUserTrafficEventsMapId = 0x00ABCD00;
constexpr uint32_t kOldMapId = 0x00ABCC00;
// The two flag bits share a word with the small number that forms the second half of a road key. A
// closure of (road, 1) that is not yet in force is stored as kPending | 1, while the closure log
// is still asked for (road, 1).
constexpr uint32_t kPending = RoadStateEntry::kPending;
constexpr uint32_t kNotClosure = RoadStateEntry::kNotClosure;
constexpr uint32_t kPol = 1;  // area index of "pol"

std::string UserTrafficEventsStr(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Road object 900 is the same in each event, so a test can ask for it by number with
// IsBlockedElement, and can tell from an unchanged 900 that re-linking left the event on its old
// road.
TrafficEventRecord Event(int32_t x, int32_t y, uint8_t type, TrafficDate start, TrafficDate end) {
    TrafficEventRecord r;
    r.x = x;
    r.y = y;
    r.roadObject = 900;
    r.type = type;
    r.start = start;
    r.end = end;
    return r;
}

UserEventRecord User(const TrafficEventRecord& event, uint32_t area = kPol) {
    return UserEventRecord{event, kUserTrafficEventsMapId, area};
}

// "Now" is 13 Dec 2026 10:00.
constexpr TrafficDate kNow{26, 12, 13, 10};

class UserTrafficEventsTest : public ::testing::Test {
protected:
    void SetUp() override { root_.MakeDir("\\addins"); }

    // The date is set once the store is open; from then on an event starting after 13 Dec 10:00 is
    // pending and one that ended before it is over. A failed Open is reported with EXPECT, because
    // ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<UserTrafficStore> OpenStore(uint32_t capacity = 200) {
        auto store = std::make_unique<UserTrafficStore>("\\addins", capacity, blocked_);
        EXPECT_EQ(store->Open(false), 0);
        store->SetDate(kNow);
        return store;
    }

    static RoadStateEntry Entry(UserTrafficStore& store, uint32_t slot) {
        UserEventRecord record;
        RoadStateEntry road;
        EXPECT_EQ(store.ReadSlot(slot, record, road), 0);
        return road;
    }

    // The rectangle covers the coordinates of the events in the tests that call this, so a missing
    // id means the index lost the event or dropped it on purpose. A set makes the comparison
    // independent of the order of the hits.
    static std::set<int64_t> Found(UserTrafficStore& store) {
        ObjectIdList hits;
        store.Query(Rect{-100000, -100000, 100000, 100000}, hits, nullptr, 0xFFFFFFFFu);
        std::set<int64_t> out;
        for (int i = 0; i < hits.Count(); ++i) out.insert(hits.IdAt(i));
        return out;
    }
    // Builds the id in the form IdAt returns it, hi in the upper 32 bits and lo in the lower. The
    // widening has to come before the shift, or the bits of hi would be shifted out of a 32-bit
    // value.
    static int64_t Id64(uint32_t slot) {
        const TrafficObjectId id = TrafficObjectId::User(slot);
        return static_cast<int64_t>(uint64_t(id.hi) << 32 | id.lo);
    }

    TempDeviceRoot root_;
    // Must be declared before blocked_, which is built on it. Tests clear it to see just the
    // changes that follow. An addition and a removal of the same road cancel out: a withdrawal
    // shows as kRemoved if the table was cleared after the addition, and as no entry (-1) if it
    // was not.
    TrafficSharedTable table_;
    BlockedRoadMap blocked_{table_};
};

// The four cases share one store, so their events stay side by side in slots 48, 104, 160 and 216
// on roads 11 to 14; the date change at the end relies on that.
TEST_F(UserTrafficEventsTest, AnEventsEntryFollowsItsStartAndType) {
    auto store = OpenStore();
    struct Case {
        const char* name;
        uint8_t type;
        TrafficDate start;
        uint32_t state;  // as stored
        int closure;     // the log for (road, 1) after adding
    };
    const Case cases[] = {
        {"closure in force", 1, {26, 12, 13, 8}, 1, BlockedRoadMap::kAdded},
        {"closure from tomorrow", 1, {26, 12, 14, 0}, kPending | 1, -1},
        {"incident", 9, {26, 12, 13, 8}, kNotClosure | 1, -1},
        {"incident from tomorrow", 9, {26, 12, 14, 0}, kNotClosure | kPending | 1, -1},
    };
    uint32_t road = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read before adding: the head of the free list is the slot the next event takes.
        const uint32_t slot = store->FreeHead();
        // The caller passes the bare number 1; the pending and no-closure bits expected below are
        // added by the store from the event's type and start.
        ASSERT_EQ(store->AddEvent(User(Event(100, 100, c.type, c.start, {26, 12, 20, 0})),
                                  RoadStateEntry{++road, 1}),
                  0);
        EXPECT_EQ(Entry(*store, slot), (RoadStateEntry{road, c.state}));
        EXPECT_EQ(blocked_.StateOf(road, 1), c.closure);
        EXPECT_EQ(Found(*store).count(Id64(slot)), 1u);
        TrafficEventRecord record;
        RoadStateEntry entry;
        int area = 0;
        // Unlike a downloaded event, one not started yet is answered.
        EXPECT_TRUE(store->GetEvent(TrafficObjectId::User(slot), record, entry, area));
        EXPECT_EQ(area, int(kPol));
    }
    // The next day brings the pending closure into force, never the incident.
    table_.clear();
    // One hour into the 14th both events that started at midnight lose kPending. Road 12, the
    // closure, is the only change logged; road 14 keeps kNotClosure and so stays out of the log.
    store->SetDate({26, 12, 14, 1});
    EXPECT_EQ(table_, (TrafficSharedTable{{int64_t(12) << 32 | 1, BlockedRoadMap::kAdded}}));
    EXPECT_EQ(Entry(*store, 48 + 56), (RoadStateEntry{12, 1}));
    EXPECT_EQ(Entry(*store, 48 + 3 * 56), (RoadStateEntry{14, kNotClosure | 1}));
}

// Type 1 is the closure here, while 9 and 5 are not. The change has to reach three places at once:
// the stored bits, the closure log and the lookup by road object.
TEST_F(UserTrafficEventsTest, ChangingTheTypeMakesAndUnmakesTheClosure) {
    auto store = OpenStore();
    ASSERT_EQ(store->AddEvent(User(Event(0, 0, 9, {26, 12, 13, 0}, {26, 12, 20, 0})), {77, 2}), 0);
    const TrafficObjectId id = TrafficObjectId::User(48);
    EXPECT_EQ(blocked_.StateOf(77, 2), -1);
    ASSERT_TRUE(store->SetEventType(id, 1, 40, 1234));
    EXPECT_EQ(blocked_.StateOf(77, 2), BlockedRoadMap::kAdded);
    EXPECT_EQ(Entry(*store, 48), (RoadStateEntry{77, 2}));
    EXPECT_TRUE(store->IsBlockedElement(900, kPol));
    UserEventRecord record;
    RoadStateEntry road;
    store->ReadSlot(48, record, road);
    EXPECT_EQ(record.event.category, 40);
    EXPECT_EQ(record.event.description, 1234u);
    ASSERT_TRUE(store->SetEventType(id, 5, 40, 1234));
    // The addition is still in the table, so withdrawing it leaves no entry rather than kRemoved.
    EXPECT_EQ(blocked_.StateOf(77, 2), -1);
    EXPECT_FALSE(store->IsBlockedElement(900, kPol));
    EXPECT_EQ(Entry(*store, 48), (RoadStateEntry{77, kNotClosure | 2}));

    // A pending closure turned into an incident withdraws nothing: another
    // event's closure of the same road stays.
    ASSERT_EQ(store->AddEvent(User(Event(0, 0, 1, {26, 12, 13, 0}, {26, 12, 20, 0})), {88, 0}), 0);
    ASSERT_EQ(store->AddEvent(User(Event(0, 0, 1, {26, 12, 15, 0}, {26, 12, 20, 0})), {88, 0}), 0);
    // Slot 160 holds the third event, after road 77's in 48 and the active closure of road 88 in
    // 104. It starts on the 15th, so it had published nothing; a withdrawal here would cancel the
    // addition made by the event in slot 104.
    ASSERT_TRUE(store->SetEventType(TrafficObjectId::User(48 + 2 * 56), 9, 0, 0));
    EXPECT_EQ(blocked_.StateOf(88, 0), BlockedRoadMap::kAdded);
}

TEST_F(UserTrafficEventsTest, ADeletedClosureFreesItsSlotAndStaysGoneAfterReopening) {
    auto store = OpenStore();
    ASSERT_EQ(store->AddEvent(User(Event(5, 5, 1, {26, 12, 13, 0}, {26, 12, 20, 0})), {61, 1}), 0);
    ASSERT_EQ(store->AddEvent(User(Event(6, 6, 1, {26, 12, 13, 0}, {26, 12, 20, 0})), {62, 1}), 0);
    // With the additions cleared away, deleting the first closure shows up as kRemoved.
    table_.clear();
    // Moving the first one's end into the past deletes it.
    ASSERT_TRUE(store->SetEventDate(TrafficObjectId::User(48), {26, 12, 13, 9}, false));
    // The freed slot goes to the head of the free list, ahead of the unused slot 160.
    EXPECT_EQ(store->FreeHead(), 48u);
    EXPECT_EQ(store->Count(), 1u);
    EXPECT_EQ(blocked_.StateOf(61, 1), BlockedRoadMap::kRemoved);
    EXPECT_EQ(Found(*store), std::set<int64_t>{Id64(104)});
    // The second one by hand.
    ASSERT_EQ(store->DeleteEvent(TrafficObjectId::User(104)), 0);
    EXPECT_EQ(store->Count(), 0u);
    // An empty slot answers kNoRoom, whereas an id of another class is passed over with 0, as it
    // is not this store's to delete.
    EXPECT_EQ(store->DeleteEvent(TrafficObjectId::User(104)), UserTrafficStore::kNoRoom);
    EXPECT_EQ(store->DeleteEvent(TrafficObjectId::Event(104, 1)), 0) << "another class";
    EXPECT_EQ(Entry(*store, 104), (RoadStateEntry{}));
    TrafficEventRecord record;
    RoadStateEntry road;
    int area = 0;
    EXPECT_FALSE(store->GetEvent(TrafficObjectId::User(104), record, road, area));

    // The table is cleared after closing, so whatever it holds afterwards was published by Open
    // from the file. A deletion made only in memory would show up here.
    store->Close();
    table_.clear();
    ASSERT_EQ(store->Open(false), 0);
    EXPECT_TRUE(table_.empty()) << "a deleted closure came back";
}

// The ends are midnight on the 14th, 15th and 16th. At noon on the 15th the first two are over and
// their roads 50 and 51 are withdrawn, which leaves one event.
TEST_F(UserTrafficEventsTest, AFullFileIsRevalidatedToo) {
    std::vector<UserEvent> events;
    for (uint32_t i = 0; i < 3; ++i) {
        events.push_back(
            UserEvent{Event(10 * i, 0, 1, {26, 12, 13, 0}, {26, 12, uint8_t(14 + i), 0}), kUserTrafficEventsMapId,
                      kPol, RoadStateEntry{50 + i, 0}});
    }
    // Only the event file is written, with no index beside it, and its three events fill its
    // capacity of three. Finding them below therefore needs an index built from the records.
    root_.WriteFile("\\addins\\tj.usr", UserTrafficEventsStr(WriteUserEventFile(3, events)));
    auto store = OpenStore(3);
    EXPECT_EQ(store->AddEvent(User(events[0].record), {1, 0}), UserTrafficStore::kNoRoom);
    EXPECT_EQ(Found(*store).size(), 3u) << "the lost index is rebuilt";
    table_.clear();
    store->SetDate({26, 12, 15, 12});
    EXPECT_EQ(store->Count(), 1u);
    EXPECT_EQ(table_, (TrafficSharedTable{{int64_t(50) << 32, BlockedRoadMap::kRemoved},
                                          {int64_t(51) << 32, BlockedRoadMap::kRemoved}}));
}

TEST_F(UserTrafficEventsTest, AClosedStoreRefusesEverythingAndWithdrawsItsClosures) {
    auto store = OpenStore();
    ASSERT_EQ(store->AddEvent(User(Event(5, 5, 1, {26, 12, 13, 0}, {26, 12, 20, 0})), {61, 1}), 0);
    table_.clear();
    store->Close();
    EXPECT_EQ(blocked_.StateOf(61, 1), BlockedRoadMap::kRemoved);
    // The id of the event added above, so the refusals below come from the closed state and not
    // from an unknown id.
    const TrafficObjectId id = TrafficObjectId::User(48);
    ObjectIdList hits;
    TrafficEventRecord record;
    RoadStateEntry road;
    int area = 0;
    EXPECT_EQ(store->Query(Rect{0, 0, 10, 10}, hits, nullptr, 0xFFFFFFFFu),
              UserTrafficStore::kEventClosed);
    EXPECT_EQ(store->AddEvent(User(Event(5, 5, 1, {}, {})), {1, 1}),
              UserTrafficStore::kEventClosed);
    EXPECT_EQ(store->DeleteEvent(id), UserTrafficStore::kEventClosed);
    EXPECT_FALSE(store->GetEvent(id, record, road, area));
    EXPECT_FALSE(store->SetEventDate(id, {26, 12, 30, 0}, false));
    EXPECT_FALSE(store->SetEventType(id, 9, 0, 0));
    // Opening again publishes it again.
    ASSERT_EQ(store->Open(false), 0);
    // The removal logged by Close and the addition made by Open cancel out, so an empty table
    // means the closure is in force again.
    EXPECT_TRUE(table_.empty());
    QueryFilter wide;
    wide.word = 8001;
    // The return value is a status, not a count: it is 0 both here, where the filter lets nothing
    // through, and below, where the event at (5, 5) is found.
    EXPECT_EQ(store->Query(Rect{0, 0, 10, 10}, hits, &wide, 0xFFFFFFFFu), 0);
    EXPECT_EQ(hits.Count(), 0);
    EXPECT_EQ(store->Query(Rect{0, 0, 10, 10}, hits, nullptr, 0xFFFFFFFFu), 0);
    EXPECT_EQ(hits.Count(), 1);
}

// Events of map kOldMapId; the loaded map is kUserTrafficEventsMapId. Roads by edge id.
TEST_F(UserTrafficEventsTest, AfterAMapUpdateEventsMoveToTheNearestRoadInTheBox) {
    // Roads get their object numbers from the order they are added, starting at 1, which is why
    // edge 502 is expected as object 2 and edge 504 as object 4.
    FakeRoadLayer roads;
    auto road = [&](int32_t edge, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        roads.Add(FakeRoadLayer::Road{0, edge, 6, 0, 0, {{x0, y0}, {x1, y1}}});
    };
    road(501, 970, 900, 970, 1100);     // 30 left of (1000, 1000)
    road(502, 1010, 900, 1010, 1100);   // 10 right of it: nearest
    road(503, 2060, 1900, 2060, 2100);  // 60 from (2000, 2000): outside the box
    road(504, 2980, 2900, 2980, 3100);  // 20 either side of (3000, 3000): the first stays
    road(505, 3020, 2900, 3020, 3100);
    road(506, 4000, 3900, 4000, 4100);  // on top of the events that must not move
    struct Case {
        const char* name;
        int32_t at;
        uint32_t mapId, area;
        uint8_t type;
        uint32_t edge;    // road id of the entry afterwards
        uint32_t object;  // road object afterwards
        uint32_t mapIdAfter;
    };
    // An event that qualifies gets the new map id even if no road is near, as at 2000, where road
    // 7 and object 900 stay. The last three rows keep their map id as well as their road, although
    // road 506 runs right through them.
    const Case cases[] = {
        {"nearest of two", 1000, kOldMapId, kPol, 1, 502, 2, kUserTrafficEventsMapId},
        {"no road in the box", 2000, kOldMapId, kPol, 1, 7, 900, kUserTrafficEventsMapId},
        {"equal distances", 3000, kOldMapId, kPol, 9, 504, 4, kUserTrafficEventsMapId},
        {"same map in the upper 24 bits", 4000, kUserTrafficEventsMapId | 0x7F, kPol, 1, 7, 900, kUserTrafficEventsMapId | 0x7F},
        {"area not in the map set", 4000, kOldMapId, 5, 1, 7, 900, kOldMapId},
        {"no type", 4000, kOldMapId, kPol, 0, 7, 900, kOldMapId},
    };
    std::vector<UserEvent> events;
    for (const Case& c : cases) {
        events.push_back(UserEvent{Event(c.at, c.at, c.type, {26, 12, 1, 0}, {26, 12, 31, 0}),
                                   c.mapId, c.area,
                                   RoadStateEntry{7, c.type == 1 ? 0 : kNotClosure}});
    }
    root_.WriteFile("\\addins\\tj.usr", UserTrafficEventsStr(WriteUserEventFile(8, events)));
    root_.MakeDir("\\maps\\pol");
    root_.MakeDir("\\maps\\deu");
    MapFolderSet folders;
    folders.Scan("\\maps");
    // Built here rather than by OpenStore because the map has to be set before Open, which does
    // the re-linking. It is declared after roads and folders, so it is destroyed before the
    // objects it was given pointers to.
    UserTrafficStore store("\\addins", 8, blocked_);
    store.SetMap(&roads, &folders, kUserTrafficEventsMapId);
    ASSERT_EQ(store.Open(false), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        UserEventRecord record;
        RoadStateEntry entry;
        ASSERT_EQ(store.ReadSlot(48 + 56 * uint32_t(i), record, entry), 0);
        EXPECT_EQ(entry.roadId, c.edge);
        EXPECT_EQ(record.event.roadObject, c.object);
        EXPECT_EQ(record.mapId, c.mapIdAfter);
    }
    // The closures are published under the new roads (the incident and the
    // typeless event publish none).
    std::set<uint32_t> closed;
    for (const auto& [key, mode] : blocked_.Take()) {
        EXPECT_EQ(mode, BlockedRoadMap::kAdded);
        closed.insert(key.edge);
    }
    // Edge 7 comes from the three closures that kept their old road. Edge 506 would appear if one
    // of the events at 4000 had moved.
    EXPECT_EQ(closed, (std::set<uint32_t>{502, 7}));
    // Linked events are not searched again.
    store.Close();
    // The count must not grow for any of the six: the event without a road nearby already carries
    // the new map id, and the two still on the old id are ruled out by area or type before the
    // road layer is asked.
    const int queries = roads.queries;
    ASSERT_EQ(store.Open(false), 0);
    EXPECT_EQ(roads.queries, queries);
}

}  // namespace
