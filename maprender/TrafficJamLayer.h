// The map's window onto the traffic data: the overlay layer
// "traffic_jam_layer" that shows traffic events and road blockades as point
// symbols, the renderer's traffic source (which roads carry traffic, where
// along them and which an event marks) and the thin forwards the traffic
// information manager uses (time, date, the user's blockade edits).
//
// The layer owns the three engine objects behind it: the event store, the
// blockade store and the worker thread. They belong to the traffic engine
// above map rendering, so the layer sees them only through the interfaces
// below and gets them from a TrafficEngineFactory; every forward answers
// 0, false or nothing when the object it needs is missing.
//
// Ids: bits 30..31 of the low word and bits 0..1 of the high word form a
// 4-bit store key; key 14 belongs to the blockade store, every other key to
// the event store.
//
// Threads: UI thread only; the worker runs its own thread, which the layer
// starts, stops and joins through TrafficWorkerControl.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/DateTime.h"
#include "mapdata/AttributeSchema.h"
#include "mapdata/MapLayer.h"
#include "mapdata/MapObject.h"
#include "mapdata/TrafficJamOptions.h"
#include "maprender/TrafficSource.h"

class CoordinateSystem;

// What a store fills for one of its events: the 48-byte event record, 8
// further bytes and an int32 of the store's own.
struct TrafficEventData {
    static constexpr size_t kRecordBytes = 48;
    static constexpr size_t kExtraBytes = 8;
    std::array<uint8_t, kRecordBytes> record{};
    std::array<uint8_t, kExtraBytes> extra{};
    int32_t value = 0;
};

// A start or end time written into an event's record.
struct TrafficEventTime {
    int32_t year = 0;  // two digits
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    bool start = true;  // the start (record bytes 16..19), else the end (20..23)
};

// The table the two stores share; its meaning is theirs. The layer owns it
// and empties it on Suspend.
using TrafficSharedTable = std::map<int64_t, int64_t>;

// The background thread of the traffic engine.
class TrafficWorkerControl {
public:
    virtual ~TrafficWorkerControl() = default;
    // Whether the thread runs, read under the worker's own lock.
    virtual bool IsRunning() = 0;
    // Starts the thread unless it runs; false when it could not be started.
    virtual bool Start() = 0;
    // Asks the thread to stop and joins it.
    virtual void StopAndJoin() = 0;
};

// Operations both stores offer.
class TrafficEventSourceBase {
public:
    virtual ~TrafficEventSourceBase() = default;
    // Offers its events inside the area to the collector, each with its kind
    // (0..31); a non-zero result tells the layer not to ask further stores.
    virtual int Query(const Rect& area, ObjectCollector& collector) = 0;
    // Fills `out` for an id the store knows; false otherwise.
    virtual bool FindEvent(int64_t id, TrafficEventData& out) = 0;
    virtual void ReleaseData() = 0;
    virtual void LoadData() = 0;
    virtual void SetDate(int32_t year, int32_t month, int32_t day, int32_t hour) = 0;
    // Whether an event of the store lists the road object.
    virtual bool ListsRoad(int64_t roadId) = 0;
    // Writes the time into the event's record and stores it; false when the
    // event is unknown or could not be stored.
    virtual bool SetEventTime(int64_t id, const TrafficEventTime& time) = 0;
};

// Traffic events read from the downloaded event files.
class TrafficEventStore : public TrafficEventSourceBase {
public:
    // Minutes in one time slot of the store (a slot is minute of day / it).
    virtual int32_t SlotMinutes() const = 0;
    virtual void SetTimeSlot(uint8_t slot, uint8_t weekday) = 0;
    virtual bool HasTrafficForLayer(int32_t layerIndex) = 0;
    virtual int PrepareArea(const Rect& area, int32_t layerIndex) = 0;
    // The traffic segments of a road object; false when it has none. With
    // true the table holds one reference of its owner (released by the caller).
    virtual bool FindSegments(int64_t roadId, TrafficSegmentTable& table) = 0;
    virtual void RemoveEvent(int64_t id) = 0;
    // The two update operations: reload (every 15th tick) and refresh.
    virtual void Reload() = 0;
    virtual void Refresh() = 0;
    virtual DateTime GetDate() = 0;
    virtual int32_t GetState() = 0;
};

// Road blockades, editable by the user.
class BlockadeStore : public TrafficEventSourceBase {
public:
    virtual bool HasData() = 0;
    // 0 when the blockade was added.
    virtual int Add(const std::array<uint8_t, TrafficEventData::kRecordBytes>& record,
                    const std::array<uint8_t, TrafficEventData::kExtraBytes>& extra) = 0;
    virtual void Remove(int64_t id) = 0;
    virtual bool Update(int64_t id, int32_t a, int32_t b, int32_t c) = 0;
};

// Makes the engine objects when the layer is built.
class TrafficEngineFactory {
public:
    virtual ~TrafficEngineFactory() = default;
    virtual std::unique_ptr<TrafficWorkerControl> CreateWorker() = 0;
    virtual std::unique_ptr<TrafficEventStore> CreateEventStore(TrafficWorkerControl& worker,
                                                                TrafficSharedTable& table) = 0;
    // The blockade store keeps its file in `folder`, with at most `limit`
    // blockades.
    virtual std::unique_ptr<BlockadeStore> CreateBlockadeStore(TrafficSharedTable& table,
                                                               const std::string& folder,
                                                               int32_t limit) = 0;
};

// The map object of one event: a point at record bytes 0 and 4 and integer
// attributes read by fixed column numbers from the record.
class TrafficEventObject : public MapObject {
public:
    explicit TrafficEventObject(const TrafficEventData& data) : data_(data) {}

    // Columns: 1 kind byte 27; 2 byte 26 + 9999000 (the point symbol); 3
    // int32 at 12; 4..7 start year (+2000), month, day, hour; 8..11 the
    // same for the end; 12 le16 at 24; 13, 14 the extra int32s; 15 int32 at
    // 8; 16 the store's int32; 17..22 bytes 29..34; 23..26 bits 0..3 of
    // byte 35; 27, 28 and 29, 30 hours and minutes of the quarter-hour
    // counts at bytes 36 and 37; 31..33 bytes 38..40 times 5; others 0.
    int32_t GetIntAttribute(int32_t column) const override;
    int32_t GetIntAttributeAlt(int32_t) const override { return 0; }
    int64_t GetAttribute(int32_t) const override { return 0; }
    // Always empty.
    std::string& GetAttributeText(int32_t column, std::string& out) const override;
    // A new point geometry, owned by the caller.
    Geometry* GetGeometry() override;

private:
    TrafficEventData data_;
};

class TrafficJamLayer : public MapLayer, public TrafficJamOptions, public TrafficSource {
public:
    static constexpr int32_t kBlockadeKey = 14;
    static constexpr int32_t kMaxViewScale = 8000;
    static constexpr int32_t kUnitsPerDegree = 100000;
    static constexpr int32_t kDefaultBlockadeLimit = 200;

    // Without an engine the layer has no stores and answers nothing. With
    // one it creates the worker and starts it, the event store and the
    // blockade store (kept in `folder`), then takes the data up (Resume).
    TrafficJamLayer(TrafficEngineFactory* engine, const std::string& folder,
                    int32_t blockadeLimit = kDefaultBlockadeLimit);
    // Deletes the event store, stops and joins a running worker and deletes
    // it, then the coordinate system and the blockade store.
    ~TrafficJamLayer() override;

    static int32_t StoreKey(int64_t id) {
        const auto low = static_cast<uint32_t>(id);
        const auto high = static_cast<uint32_t>(static_cast<uint64_t>(id) >> 32);
        return static_cast<int32_t>(((high * 4) & 15) | (low >> 30));
    }
    static bool IsBlockadeId(int64_t id) { return StoreKey(id) == kBlockadeKey; }

    // MapObjectSource. Query offers nothing when the filter's word (the view
    // scale) is above kMaxViewScale; with events mode 2 only kinds 0..3 pass.
    // It asks the blockade store only when the event store answered 0, and
    // always returns 0.
    int Query(const Rect* area, ObjectCollector* collector, QueryFilter* filter,
              int async) override;
    // Null for ids the store of their key does not know.
    MapObject* CreateObject(int64_t id) override;
    AttributeSchema* GetSchema() override { return &schema_; }
    void Suspend() override;
    void Resume() override;
    // True without a worker or while its thread is not running.
    bool IsSuspended() override;
    // All three engine objects exist and the blockade store holds data.
    bool HasData() override;
    // A shared default style: the renderer draws the symbol of column 2.
    const GeometryStyle* GetStyle(int32_t kind) override;

    // TrafficSource (each false/nothing while traffic is off or without an
    // event store).
    bool IsOn() const override { return trafficInfoOn != 0; }
    bool HasTrafficForLayer(int32_t layerIndex) override;
    void PrepareArea(const Rect& area, int32_t layerIndex) override;
    bool FindSegments(int64_t objectId, TrafficSegmentTable& table) override;
    // Whether the event store or the blockade store lists the road.
    bool HasEvent(int64_t objectId) override;

    // The current time for the stores. False (nothing changed) for a
    // negative hour or minute or a weekday above 7. With `withDate` both
    // stores get (year, month, day, hour). The event store gets the time
    // slot of the minute of the day and the weekday only when either
    // changed. False without an event store.
    bool SetTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                 int32_t weekday, bool withDate);
    // True when the blockade store added it.
    bool AddBlockade(const std::array<uint8_t, TrafficEventData::kRecordBytes>& record,
                     const std::array<uint8_t, TrafficEventData::kExtraBytes>& extra);
    void RemoveEvent(int64_t id);
    bool SetEventTime(int64_t id, const TrafficEventTime& time);
    // Blockade ids only.
    bool UpdateBlockade(int64_t id, int32_t a, int32_t b, int32_t c);
    void ReloadEvents();
    void RefreshEvents();
    // The event store's date, or an invalid DateTime without one.
    DateTime GetEventDate();
    int32_t GetEventState();

    TrafficSharedTable& SharedTable() { return sharedTable_; }

private:
    uint8_t cachedSlot_ = 0;
    uint8_t cachedWeekday_ = 0;
    std::unique_ptr<TrafficWorkerControl> worker_;
    std::unique_ptr<TrafficEventStore> events_;
    std::unique_ptr<BlockadeStore> blockades_;
    std::unique_ptr<CoordinateSystem> coordinateSystem_;
    AttributeColumns schema_{0};
    TrafficSharedTable sharedTable_;
};
