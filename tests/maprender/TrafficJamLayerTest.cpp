/*
 * Checks how the traffic-jam layer passes questions on to a worker, an event store and a blockade
 * store. A fake engine creates all three and keeps plain pointers to them, so a test can plant
 * events and answers. The fakes write most of their calls into one shared log, which makes the
 * order of calls across objects testable. Ids carry a key that selects the store. The last tests
 * cover a layer without an engine and the decoding of an event record into numbered columns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/QueryFilter.h"
#include "maprender/TrafficJamLayer.h"

namespace {

// What the engine objects were asked, in order, by all of them.
using CallLog = std::vector<std::string>;

// Puts a 4-bit key into bits 30 to 33 of the id: its low two bits top the low word and the rest go
// into the high word. Key 14 is binary 1110, so with offset 5 the low word is 0x80000005 and the
// high word is 3. The offset must stay below 2^30 or it runs into the key.
int64_t IdWithKey(int32_t key, uint32_t offset) {
    const uint32_t low = (static_cast<uint32_t>(key) << 30) | offset;
    const uint32_t high = static_cast<uint32_t>(key) >> 2;
    return static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
}

// One entry serves both ways into a store: Query passes on the id and kind, FindEvent hands back
// the data.
struct FakeEvent {
    int64_t id = 0;
    int32_t kind = 0;
    TrafficEventData data;
};

// Records start, stop and deletion, and keeps a flag in place of a thread. The destructor logs
// too, so tests can see when the worker goes relative to the stores.
class FakeWorker : public TrafficWorkerControl {
public:
    explicit FakeWorker(CallLog& log) : log_(log) {}
    ~FakeWorker() override { log_.push_back("worker deleted"); }
    bool IsRunning() override { return running; }
    bool Start() override {
        log_.push_back("worker start");
        running = true;
        return true;
    }
    void StopAndJoin() override {
        log_.push_back("worker stop+join");
        running = false;
    }
    bool running = false;

private:
    CallLog& log_;
};

// Holds what both stores have in common, written once over either interface. The name given by the
// derived fake prefixes the log lines, which is how a test tells an "events find" from a
// "blockades find".
template <class Base>
class FakeStore : public Base {
public:
    FakeStore(CallLog& log, std::string name) : log_(log), name_(std::move(name)) {}
    ~FakeStore() override { log_.push_back(name_ + " deleted"); }

    // Offers every planted event whatever the area, so what is missing from a result was left out
    // by the layer or the collector. The answer returned is set separately and does not depend on
    // the events.
    int Query(const Rect& area, ObjectCollector& collector) override {
        log_.push_back(name_ + " query");
        for (const FakeEvent& e : events) {
            collector.Add(&area, e.id, e.kind);
        }
        return queryAnswer;
    }
    bool FindEvent(int64_t id, TrafficEventData& out) override {
        // Logged before the search, so a look-up that finds nothing shows in the log as well.
        log_.push_back(name_ + " find");
        for (const FakeEvent& e : events) {
            if (e.id == id) {
                out = e.data;
                return true;
            }
        }
        return false;
    }
    void ReleaseData() override { log_.push_back(name_ + " release"); }
    void LoadData() override { log_.push_back(name_ + " load"); }
    void SetDate(int32_t y, int32_t m, int32_t d, int32_t h) override {
        log_.push_back(name_ + " date " + std::to_string(y) + "-" + std::to_string(m) + "-" +
                       std::to_string(d) + " " + std::to_string(h));
    }
    // Writes nothing to the log, unlike most of the calls around it.
    bool ListsRoad(int64_t roadId) override {
        for (int64_t r : roads) {
            if (r == roadId) return true;
        }
        return false;
    }
    bool SetEventTime(int64_t, const TrafficEventTime&) override {
        log_.push_back(name_ + " time");
        return true;
    }

    std::vector<FakeEvent> events;
    std::vector<int64_t> roads;
    int queryAnswer = 0;

protected:
    CallLog& log_;
    std::string name_;
};

class FakeEvents : public FakeStore<TrafficEventStore> {
public:
    explicit FakeEvents(CallLog& log) : FakeStore(log, "events") {}
    int32_t SlotMinutes() const override { return 15; }
    // std::to_string receives the uint8_t values as integers, so slot 39 is logged as "39" and not
    // as a character.
    void SetTimeSlot(uint8_t slot, uint8_t weekday) override {
        log_.push_back("slot " + std::to_string(slot) + " day " + std::to_string(weekday));
    }
    bool HasTrafficForLayer(int32_t layerIndex) override { return layerIndex == 1; }
    int PrepareArea(const Rect&, int32_t layerIndex) override {
        log_.push_back("prepare " + std::to_string(layerIndex));
        return 0;
    }
    // Knows road 7 alone and leaves the table untouched for the others, so a table that is empty
    // after a miss was emptied by the layer.
    bool FindSegments(int64_t roadId, TrafficSegmentTable& table) override {
        if (roadId != 7) return false;
        table.count = 1;
        table.entries = segment_;
        return true;
    }
    void RemoveEvent(int64_t) override { log_.push_back("events remove"); }
    void Reload() override { log_.push_back("events reload"); }
    void Refresh() override { log_.push_back("events refresh"); }
    DateTime GetDate() override { return DateTime(2026, 12, 13, 3, 0, 0); }
    int32_t GetState() override { return 5; }

private:
    uint8_t segment_[3] = {0, 255, 2};
};

// Adds the calls that exist for blockades alone. The two public fields let a test switch off the
// data or make Add report an error.
class FakeBlockades : public FakeStore<BlockadeStore> {
public:
    explicit FakeBlockades(CallLog& log) : FakeStore(log, "blockades") {}
    bool HasData() override { return hasData; }
    int Add(const std::array<uint8_t, 48>&, const std::array<uint8_t, 8>&) override {
        log_.push_back("blockades add");
        return addResult;
    }
    void Remove(int64_t) override { log_.push_back("blockades remove"); }
    bool Update(int64_t, int32_t, int32_t, int32_t) override {
        log_.push_back("blockades update");
        return true;
    }
    bool hasData = true;
    int addResult = 0;
};

// Gives ownership of each object to the layer and keeps a plain pointer for the test. Those
// pointers are valid while the layer lives. The table addresses, folder and limit are kept so that
// a test can compare what the layer passed in.
class FakeEngine : public TrafficEngineFactory {
public:
    explicit FakeEngine(CallLog& log) : log_(log) {}
    std::unique_ptr<TrafficWorkerControl> CreateWorker() override {
        auto w = std::make_unique<FakeWorker>(log_);
        // The plain pointer has to be taken before the return moves ownership out.
        worker = w.get();
        return w;
    }
    std::unique_ptr<TrafficEventStore> CreateEventStore(TrafficWorkerControl&,
                                                        TrafficSharedTable& table) override {
        auto e = std::make_unique<FakeEvents>(log_);
        events = e.get();
        eventsTable = &table;
        return e;
    }
    std::unique_ptr<BlockadeStore> CreateBlockadeStore(TrafficSharedTable& table,
                                                       const std::string& folder,
                                                       int32_t limit) override {
        auto b = std::make_unique<FakeBlockades>(log_);
        blockades = b.get();
        blockadesTable = &table;
        blockadeFolder = folder;
        blockadeLimit = limit;
        return b;
    }
    FakeWorker* worker = nullptr;
    FakeEvents* events = nullptr;
    FakeBlockades* blockades = nullptr;
    TrafficSharedTable* eventsTable = nullptr;
    TrafficSharedTable* blockadesTable = nullptr;
    std::string blockadeFolder;
    int32_t blockadeLimit = 0;

private:
    CallLog& log_;
};

class TrafficJamLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        layer_ = std::make_unique<TrafficJamLayer>(&engine_, "\\Addins", 200);
        // Construction already logs a start and two loads; clearing them lets each test expect
        // just its own calls.
        log_.clear();
    }

    // Runs a query at the given scale and returns the ids in the order in which they were
    // collected. It also expects the layer to answer 0, which holds even in the test where the
    // event store answers 1.
    std::vector<int64_t> QueryIds(int32_t viewScale) {
        ObjectIdList hits;
        QueryFilter filter;
        filter.word = viewScale;
        Rect area{0, 0, 100, 100};
        EXPECT_EQ(layer_->Query(&area, &hits, &filter, 0), 0);
        std::vector<int64_t> ids;
        for (int32_t i = 0; i < hits.Count(); ++i) ids.push_back(hits.IdAt(i));
        return ids;
    }

    // The order of these members matters. They are destroyed from last to first, so the layer goes
    // while the engine and the log, which the fakes' destructors still write to, exist.
    CallLog log_;
    FakeEngine engine_{log_};
    std::unique_ptr<TrafficJamLayer> layer_;
};

// Builds its own log and engine, because the fixture has already cleared the construction calls
// from its log. Both stores must receive the layer's own shared table, compared here by address.
TEST_F(TrafficJamLayerTest, ConstructionStartsWorkerSharesOneTableAndTakesDataUp) {
    CallLog log;
    FakeEngine engine(log);
    TrafficJamLayer layer(&engine, "\\Addins", 200);
    EXPECT_EQ(log, (CallLog{"worker start", "events load", "blockades load"}));
    EXPECT_EQ(engine.eventsTable, &layer.SharedTable());
    EXPECT_EQ(engine.blockadesTable, &layer.SharedTable());
    EXPECT_EQ(engine.blockadeFolder, "\\Addins");
    EXPECT_EQ(engine.blockadeLimit, 200);
    ASSERT_NE(layer.GetCoordinateSystem(), nullptr);
    EXPECT_EQ(layer.GetCoordinateSystem()->GetUnitsPerDegree(), 100000);
}

// The event store goes first, while the worker it was created with still exists. The worker is
// stopped and joined before it is deleted.
TEST_F(TrafficJamLayerTest, DestructionOrder) {
    layer_.reset();
    EXPECT_EQ(log_, (CallLog{"events deleted", "worker stop+join", "worker deleted",
                             "blockades deleted"}));
}

// Hits from the event store come before those from the blockade store. Mode 2 drops kinds 4 and 9
// and also the blockade, whose kind is 7. Scale 8000 still gives hits and 8001 gives none.
TEST_F(TrafficJamLayerTest, QueryByEventsModeAndViewScale) {
    engine_.events->events = {{IdWithKey(15, 1), 0, {}},
                              {IdWithKey(15, 2), 3, {}},
                              {IdWithKey(15, 3), 4, {}},
                              {IdWithKey(15, 4), 9, {}}};
    engine_.blockades->events = {{IdWithKey(14, 5), 7, {}}};
    struct Case {
        const char* name;
        int32_t mode;
        int32_t scale;
        std::vector<int64_t> ids;
    } cases[] = {
        {"all kinds",
         1,
         8000,
         {IdWithKey(15, 1), IdWithKey(15, 2), IdWithKey(15, 3), IdWithKey(15, 4),
          IdWithKey(14, 5)}},
        {"mode 2: kinds 0..3", 2, 100, {IdWithKey(15, 1), IdWithKey(15, 2)}},
        {"above the largest scale", 1, 8001, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer_->SetOptions(1, c.mode, 0, 0);
        EXPECT_EQ(QueryIds(c.scale), c.ids);
    }
}

TEST_F(TrafficJamLayerTest, BlockadesAskedOnlyWhenTheEventStoreAnsweredZero) {
    // A non-zero answer ends the query before the blockade store is asked, so its planted entry
    // must not appear in the result or in the log.
    engine_.events->queryAnswer = 1;
    engine_.blockades->events = {{IdWithKey(14, 5), 0, {}}};
    EXPECT_TRUE(QueryIds(100).empty());
    EXPECT_EQ(log_, (CallLog{"events query"}));
}

// Key 14 leads to the blockade store, while 13 and 15 both lead to the event store. The same
// offset 9 is planted in both stores, so the key alone tells the two apart.
TEST_F(TrafficJamLayerTest, IdsGoToTheStoreOfTheirKey) {
    TrafficEventData data;
    data.record[27] = 6;
    engine_.events->events = {{IdWithKey(13, 9), 0, data}};
    engine_.blockades->events = {{IdWithKey(14, 9), 0, data}};

    std::unique_ptr<MapObject> blockade(layer_->CreateObject(IdWithKey(14, 9)));
    ASSERT_NE(blockade, nullptr);
    // Column 1 reads byte 27 of the record, set to 6 above.
    EXPECT_EQ(blockade->GetIntAttribute(1), 6);
    EXPECT_EQ(log_, (CallLog{"blockades find"}));

    log_.clear();
    EXPECT_NE(std::unique_ptr<MapObject>(layer_->CreateObject(IdWithKey(13, 9))), nullptr);
    // The event store holds no such id, so the look-up is made and logged but gives no object.
    EXPECT_EQ(std::unique_ptr<MapObject>(layer_->CreateObject(IdWithKey(15, 8))), nullptr);
    EXPECT_EQ(log_, (CallLog{"events find", "events find"}));

    log_.clear();
    layer_->RemoveEvent(IdWithKey(14, 9));
    layer_->RemoveEvent(IdWithKey(13, 9));
    EXPECT_TRUE(layer_->SetEventTime(IdWithKey(14, 9), {}));
    EXPECT_TRUE(layer_->UpdateBlockade(IdWithKey(14, 9), 1, 2, 3));
    // An id that is not a blockade's is refused before any store is called, so this leaves no line
    // in the log below.
    EXPECT_FALSE(layer_->UpdateBlockade(IdWithKey(13, 9), 1, 2, 3));
    EXPECT_EQ(log_,
              (CallLog{"blockades remove", "events remove", "blockades time", "blockades update"}));
    // The high word's low two bits are the key's upper half.
    EXPECT_EQ(TrafficJamLayer::StoreKey(int64_t{0x3} << 32 | 0x80000000u), 14);
    // Bits above the key do not count: 7 and 3 share their low two bits, so this is still key 14.
    EXPECT_TRUE(TrafficJamLayer::IsBlockadeId(int64_t{0x7} << 32 | 0x80000000u));
}

// With 15-minute slots, 9:46 gives 9 * 4 + 46 / 15 = 36 + 3 = slot 39. Hour 34 wraps to 10 and
// minute 75 to 15, which gives slot 41. The cases depend on their order, since a slot and weekday
// equal to the last ones are accepted without telling the store again.
TEST_F(TrafficJamLayerTest, SetTime) {
    struct Case {
        const char* name;
        int32_t hour, minute, weekday;
        bool result;
        CallLog log;
    } cases[] = {
        {"first time: slot given", 9, 46, 3, true, {"slot 39 day 3"}},
        {"same slot and day again", 9, 50, 3, true, {}},
        {"next slot", 10, 0, 3, true, {"slot 40 day 3"}},
        {"weekday 8 changes nothing", 12, 0, 8, false, {}},
        {"negative minute", 12, -1, 3, false, {}},
        {"hour and minute wrap: 10:15", 34, 75, 3, true, {"slot 41 day 3"}},
        {"other weekday", 34, 75, 4, true, {"slot 41 day 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        EXPECT_EQ(layer_->SetTime(26, 12, 13, c.hour, c.minute, c.weekday, false), c.result);
        EXPECT_EQ(log_, c.log);
    }
    log_.clear();
    // With true as the last argument the date goes to both stores, blockades first. No slot line
    // appears, because 10:20 is still slot 41 on day 4, as in the last case.
    EXPECT_TRUE(layer_->SetTime(26, 12, 13, 10, 20, 4, true));
    EXPECT_EQ(log_, (CallLog{"blockades date 26-12-13 10", "events date 26-12-13 10"}));
    // Suspending forgets the cached slot: the store is told again.
    layer_->Suspend();
    // Drops the lines logged by Suspend, so the slot line is the only one expected.
    log_.clear();
    EXPECT_TRUE(layer_->SetTime(26, 12, 13, 10, 20, 4, false));
    EXPECT_EQ(log_, (CallLog{"slot 41 day 4"}));
}

TEST_F(TrafficJamLayerTest, SuspendStopsAndJoinsTheWorkerAndResumeStartsIt) {
    // Puts an entry into the shared table so that finding it empty later shows that Suspend
    // cleared it.
    layer_->SharedTable()[1] = 2;
    EXPECT_FALSE(layer_->IsSuspended());
    layer_->Suspend();
    // The event store releases its data before the worker is stopped and joined, the blockade
    // store after it.
    EXPECT_EQ(log_, (CallLog{"events release", "worker stop+join", "blockades release"}));
    EXPECT_TRUE(layer_->SharedTable().empty());
    EXPECT_TRUE(layer_->IsSuspended());
    log_.clear();
    layer_->Suspend();  // a stopped worker is not stopped again
    EXPECT_EQ(log_, (CallLog{"events release", "blockades release"}));
    log_.clear();
    layer_->Resume();
    // Here the event store loads before the worker starts, whereas construction starts the worker
    // first.
    EXPECT_EQ(log_, (CallLog{"events load", "worker start", "blockades load"}));
    EXPECT_FALSE(layer_->IsSuspended());
}

// With the first option at 0 the layer answers by itself: even layer 1 and road 7, which the fake
// store knows, get a no, and PrepareArea does not reach the store.
TEST_F(TrafficJamLayerTest, RendererQuestionsOnlyWhileTrafficIsOn) {
    engine_.events->roads = {3};
    engine_.blockades->roads = {4};
    TrafficSegmentTable table;
    layer_->SetOptions(0, 0, 0, 0);
    EXPECT_FALSE(layer_->HasTrafficForLayer(1));
    EXPECT_FALSE(layer_->FindSegments(7, table));
    layer_->PrepareArea(Rect{0, 0, 1, 1}, 1);
    EXPECT_TRUE(log_.empty());

    layer_->SetOptions(1, 0, 0, 0);
    EXPECT_TRUE(layer_->HasTrafficForLayer(1));
    EXPECT_FALSE(layer_->HasTrafficForLayer(2));
    layer_->PrepareArea(Rect{0, 0, 1, 1}, 1);
    EXPECT_EQ(log_, (CallLog{"prepare 1"}));
    ASSERT_TRUE(layer_->FindSegments(7, table));
    EXPECT_EQ(table.count, 1);
    // The table still holds the hit for road 7, so this miss must reset it; otherwise the caller
    // would be left with the old entries.
    EXPECT_FALSE(layer_->FindSegments(8, table));
    EXPECT_EQ(table.count, 0);
    EXPECT_EQ(table.entries, nullptr);
    // An event marks a road whether or not traffic colours are on.
    EXPECT_TRUE(layer_->HasEvent(3));
    // Road 3 is listed by the event store and road 4 by the blockade store, so a yes from either
    // one is enough.
    EXPECT_TRUE(layer_->HasEvent(4));
    EXPECT_FALSE(layer_->HasEvent(5));
}

TEST_F(TrafficJamLayerTest, DataAndBlockadeEdits) {
    EXPECT_TRUE(layer_->HasData());
    engine_.blockades->hasData = false;
    // Switching off the blockade store's data is enough for the layer to report none.
    EXPECT_FALSE(layer_->HasData());
    EXPECT_TRUE(layer_->AddBlockade({}, {}));
    engine_.blockades->addResult = -22;
    // The store's integer result becomes a bool: 0 above counts as success, -22 as failure.
    EXPECT_FALSE(layer_->AddBlockade({}, {}));
    EXPECT_EQ(layer_->GetEventState(), 5);
    EXPECT_EQ(layer_->GetEventDate().seconds, DateTime(2026, 12, 13, 3, 0, 0).seconds);
    log_.clear();
    layer_->ReloadEvents();
    layer_->RefreshEvents();
    EXPECT_EQ(log_, (CallLog{"events reload", "events refresh"}));
}

// Without an engine there is no worker and no store, so each call has to fall back to a fixed
// answer: false, 0, null or, for the event date, -1 seconds. The layer then counts as suspended
// but still has its coordinate system. Traffic is switched on first, so the refusals do not come
// from the option being off.
TEST(TrafficJamLayerNoEngine, EveryForwardAnswersNothing) {
    TrafficJamLayer layer(nullptr, "", 200);
    layer.SetOptions(1, 0, 1, 1);
    ObjectIdList hits;
    Rect area{0, 0, 10, 10};
    TrafficSegmentTable table;
    // The filter may be null here; the query still answers 0 and adds no hits.
    EXPECT_EQ(layer.Query(&area, &hits, nullptr, 0), 0);
    EXPECT_EQ(hits.Count(), 0);
    EXPECT_EQ(layer.CreateObject(IdWithKey(14, 1)), nullptr);
    EXPECT_EQ(layer.CreateObject(IdWithKey(15, 1)), nullptr);
    EXPECT_TRUE(layer.IsSuspended());
    EXPECT_FALSE(layer.HasData());
    EXPECT_FALSE(layer.SetTime(26, 1, 1, 10, 0, 1, true));
    EXPECT_FALSE(layer.HasTrafficForLayer(0));
    EXPECT_FALSE(layer.FindSegments(1, table));
    EXPECT_FALSE(layer.HasEvent(1));
    EXPECT_FALSE(layer.AddBlockade({}, {}));
    EXPECT_FALSE(layer.SetEventTime(IdWithKey(14, 1), {}));
    EXPECT_FALSE(layer.SetEventTime(IdWithKey(15, 1), {}));
    EXPECT_FALSE(layer.UpdateBlockade(IdWithKey(14, 1), 0, 0, 0));
    EXPECT_EQ(layer.GetEventState(), 0);
    EXPECT_EQ(layer.GetEventDate().seconds, -1);
    ASSERT_NE(layer.GetCoordinateSystem(), nullptr);
}

// Fills a record byte by byte with values that show where a column reads from, then compares the
// columns with the table below. Multi-byte numbers are little-endian: 0x10, 0x01 and two zero
// bytes give 0x110.
TEST(TrafficEventObject, ColumnsReadTheRecord) {
    TrafficEventData data;
    auto& r = data.record;
    r[0] = 0x10;  // x = 0x00000110 - with byte 1 below
    r[1] = 0x01;
    r[4] = 0xFF, r[5] = 0xFF, r[6] = 0xFF, r[7] = 0xFF;  // y = -1
    r[8] = 0x2A;
    r[12] = 0xFE, r[13] = 0xFF, r[14] = 0xFF, r[15] = 0xFF;  // -2
    // Two groups of year, month, day and hour. Years count from 2000, so 26 reads as 2026 in
    // column 4 and 27 as 2027 in column 8.
    r[16] = 26, r[17] = 12, r[18] = 13, r[19] = 3;
    r[20] = 27, r[21] = 1, r[22] = 2, r[23] = 23;
    r[24] = 0x34, r[25] = 0x12;
    // Column 2 adds byte 26 to 9999000, which gives 9999200. Byte 27 is column 1.
    r[26] = 200, r[27] = 5;
    // Bytes 29 to 34 become columns 17 to 22, so the values 100 to 105 show a shift by one at
    // once.
    for (int i = 0; i < 6; ++i) r[static_cast<size_t>(29 + i)] = static_cast<uint8_t>(100 + i);
    r[35] = 0x0A;  // bits 1 and 3
    // Quarter hours since midnight: 39 / 4 = 9 hours with 3 quarters left, 45 minutes. They fill
    // columns 27 and 28, the next byte columns 29 and 30.
    r[36] = 39;    // 9 h 45
    r[37] = 96;    // 24 h 0
    // Columns 31 to 33 are these bytes times 5: 1 gives 5, 51 gives 255 and 255 gives 1275, so the
    // result must not be cut to a byte.
    r[38] = 1, r[39] = 51, r[40] = 255;
    // Two little-endian 32-bit numbers, 7 and -10, read as columns 13 and 14.
    data.extra = {7, 0, 0, 0, 0xF6, 0xFF, 0xFF, 0xFF};
    data.value = 77;
    TrafficEventObject object(data);
    // The last entries, 0, 34 and -1, lie outside the columns that exist and must read as 0.
    const std::pair<int32_t, int32_t> expected[] = {
        {1, 5},     {2, 9999200}, {3, -2},   {4, 2026}, {5, 12},      {6, 13}, {7, 3},
        {8, 2027},  {9, 1},       {10, 2},   {11, 23},  {12, 0x1234}, {13, 7}, {14, -10},
        {15, 0x2A}, {16, 77},     {17, 100}, {22, 105}, {23, 0},      {24, 1}, {25, 0},
        {26, 1},    {27, 9},      {28, 45},  {29, 24},  {30, 0},      {31, 5}, {32, 255},
        {33, 1275}, {0, 0},       {34, 0},   {-1, 0},
    };
    for (auto [column, value] : expected) {
        SCOPED_TRACE(column);
        EXPECT_EQ(object.GetIntAttribute(column), value);
    }
    std::unique_ptr<Geometry> point(object.GetGeometry());
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->Kind(), kGeometryPoint);
    EXPECT_EQ(point->X(0), 0x110);
    EXPECT_EQ(point->Y(0), -1);
    // Starts non-empty, so the check shows that the call clears the text rather than leaving it
    // alone.
    std::string text = "x";
    EXPECT_EQ(object.GetAttributeText(2, text), "");
}

}  // namespace
