/*
 * Answers the map's queries for traffic events and road blockades by forwarding them to two
 * stores, and turns a stored record into a point object with numbered integer columns. A query
 * gives ids to the collector; CreateObject later reads the key bits of such an id to pick the
 * store that can fill the record. Both stores are built on one shared table, and the event store
 * also on a worker thread. Suspend releases the data and stops that thread, Resume loads the data
 * and starts it again. Calls that need a missing store do nothing or give an empty answer.
 */
#include "maprender/TrafficJamLayer.h"

#include "base/ByteOrder.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/GeometryStyle.h"
#include "mapdata/ObjectCollector.h"
#include "mapdata/QueryFilter.h"

namespace {

constexpr int32_t kSymbolBase = 9999000;
constexpr int32_t kEventsKindsZeroToThree = 2;

int32_t ReadInt32(const uint8_t* p) { return static_cast<int32_t>(ReadLe32(p)); }

// Passes on the hits whose kind meets the mask, so that the stores need not
// know about the display mode.
class KindMaskCollector : public ObjectCollector {
public:
    KindMaskCollector(ObjectCollector& inner, int32_t mask) : inner_(inner), mask_(mask) {}

    void Clear() override { inner_.Clear(); }
    int32_t Count() const override { return inner_.Count(); }
    int64_t IdAt(int32_t i) const override { return inner_.IdAt(i); }
    int32_t KindAt(int32_t i) const override { return inner_.KindAt(i); }
    const Rect* BoundsAt(int32_t i) const override { return inner_.BoundsAt(i); }
    // A dropped hit answers 0 and never reaches the inner collector, so it takes no index in IdAt,
    // KindAt or BoundsAt.
    int Add(const Rect* bounds, int64_t id, int32_t kind) override {
        if (!KindPasses(mask_, kind)) return 0;
        return inner_.Add(bounds, id, kind);
    }

private:
    ObjectCollector& inner_;
    int32_t mask_;
};

}  // namespace

// --- TrafficEventObject ------------------------------------------------------

int32_t TrafficEventObject::GetIntAttribute(int32_t column) const {
    const uint8_t* r = data_.record.data();
    switch (column) {
        case 1:
            return r[27];
        case 2:
            return r[26] + kSymbolBase;
        case 3:
            return ReadInt32(r + 12);
        case 4:
            return r[16] + 2000;
        case 5:
        case 6:
        case 7:
            return r[17 + (column - 5)];
        case 8:
            return r[20] + 2000;
        case 9:
        case 10:
        case 11:
            return r[21 + (column - 9)];
        case 12:
            return ReadLe16(r + 24);
        case 13:
            return ReadInt32(data_.extra.data());
        case 14:
            return ReadInt32(data_.extra.data() + 4);
        case 15:
            return ReadInt32(r + 8);
        case 16:
            return data_.value;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
            return r[29 + (column - 17)];
        case 23:
        case 24:
        case 25:
        case 26:
            return (r[35] >> (column - 23)) & 1;
        // One flag per column: a byte 35 of 5 (binary 0101) gives 1, 0, 1, 0 for columns 23 to 26.
        case 27:
            // The byte counts quarter hours: 35 gives 8 here and 45 in column 28, that is 8:45.
            return r[36] / 4;
        case 28:
            return (r[36] % 4) * 15;
        case 29:
            return r[37] / 4;
        case 30:
            return (r[37] % 4) * 15;
        case 31:
        case 32:
        case 33:
            return r[38 + (column - 31)] * 5;
        default:
            return 0;
    }
}

std::string& TrafficEventObject::GetAttributeText(int32_t, std::string& out) const {
    out.clear();
    return out;
}

Geometry* TrafficEventObject::GetGeometry() {
    return new PointGeometry(ReadInt32(data_.record.data()), ReadInt32(data_.record.data() + 4));
}

// --- TrafficJamLayer ---------------------------------------------------------

TrafficJamLayer::TrafficJamLayer(TrafficEngineFactory* engine, const std::string& folder,
                                 int32_t blockadeLimit) {
    if (engine != nullptr) {
        // The worker comes first because the event store is built with a reference to it; without
        // a worker there is no event store, while the blockade store is still made.
        worker_ = engine->CreateWorker();
        if (worker_) worker_->Start();
        if (worker_) events_ = engine->CreateEventStore(*worker_, sharedTable_);
        blockades_ = engine->CreateBlockadeStore(sharedTable_, folder, blockadeLimit);
        // Loads the data of both stores and tries to start the worker once more if the first Start
        // failed.
        Resume();
    }
    coordinateSystem_ = std::make_unique<UnitCoordinateSystem>(kUnitsPerDegree);
    SetCoordinateSystem(coordinateSystem_.get());
}

TrafficJamLayer::~TrafficJamLayer() {
    // The event store holds a reference to the worker from its creation, so it must be gone before
    // the worker is deleted.
    events_.reset();
    if (worker_ && worker_->IsRunning()) worker_->StopAndJoin();
    worker_.reset();
    // Detach the coordinate system before deleting it, so that the base class is not left with a
    // dangling pointer.
    SetCoordinateSystem(nullptr);
    coordinateSystem_.reset();
    blockades_.reset();
}

int TrafficJamLayer::Query(const Rect* area, ObjectCollector* collector, QueryFilter* filter, int) {
    if (area == nullptr || collector == nullptr) return 0;
    // The limit itself still shows symbols: 8000 passes, 8001 offers nothing. Without a filter
    // there is no limit.
    if (filter != nullptr && filter->CategoryBits() > kMaxViewScale) return 0;
    // Mask 15 has bits 0 to 3 set, so kind 3 passes and kind 4 is dropped; -1 has all bits set.
    KindMaskCollector masked(*collector, showTrafficEvents == kEventsKindsZeroToThree ? 15 : -1);
    int answer = 0;
    if (events_) answer = events_->Query(*area, masked);
    if (answer == 0 && blockades_) blockades_->Query(*area, masked);
    return 0;
}

MapObject* TrafficJamLayer::CreateObject(int64_t id) {
    TrafficEventData data;
    // For id 0x380000000 the high word is 3 and the top two bits of the low word are 2, so the key
    // is 12 | 2 = 14 and the blockade store is asked. The cast gives both branches a common
    // pointer type.
    TrafficEventSourceBase* store =
        IsBlockadeId(id) ? static_cast<TrafficEventSourceBase*>(blockades_.get()) : events_.get();
    if (store == nullptr || !store->FindEvent(id, data)) return nullptr;
    return NewOwnedObject<TrafficEventObject>(ObjectAllocator(), data);
}

void TrafficJamLayer::Suspend() {
    if (events_) events_->ReleaseData();
    if (worker_ && worker_->IsRunning()) worker_->StopAndJoin();
    if (blockades_) blockades_->ReleaseData();
    cachedSlot_ = 0;
    cachedWeekday_ = 0;
    // Emptied last, after both stores have released their data, because they share this table.
    sharedTable_.clear();
}

void TrafficJamLayer::Resume() {
    if (events_) events_->LoadData();
    if (worker_ && !worker_->IsRunning()) worker_->Start();
    if (blockades_) blockades_->LoadData();
    cachedSlot_ = 0;
    cachedWeekday_ = 0;
}

// The layer keeps no flag of its own; the worker's state alone decides.
bool TrafficJamLayer::IsSuspended() { return !worker_ || !worker_->IsRunning(); }

bool TrafficJamLayer::HasData() {
    return events_ && worker_ && blockades_ && blockades_->HasData();
}

const GeometryStyle* TrafficJamLayer::GetStyle(int32_t) {
    static const GeometryStyle kDefault;
    return &kDefault;
}

bool TrafficJamLayer::HasTrafficForLayer(int32_t layerIndex) {
    return IsOn() && events_ && events_->HasTrafficForLayer(layerIndex);
}

void TrafficJamLayer::PrepareArea(const Rect& area, int32_t layerIndex) {
    if (IsOn() && events_) events_->PrepareArea(area, layerIndex);
}

bool TrafficJamLayer::FindSegments(int64_t objectId, TrafficSegmentTable& table) {
    // Cleared before any return, so the caller never reads values of an earlier road; cleared
    // again below in case the store filled part of it before failing.
    table = TrafficSegmentTable{};
    if (!IsOn() || !events_) return false;
    if (events_->FindSegments(objectId, table)) return true;
    table = TrafficSegmentTable{};
    return false;
}

bool TrafficJamLayer::HasEvent(int64_t objectId) {
    // Unlike the lookups above, this does not depend on IsOn.
    return (events_ && events_->ListsRoad(objectId)) ||
           (blockades_ && blockades_->ListsRoad(objectId));
}

bool TrafficJamLayer::SetTime(int32_t year, int32_t month, int32_t day, int32_t hour,
                              int32_t minute, int32_t weekday, bool withDate) {
    // Checked before anything is passed on, so a refused time leaves both stores as they were.
    if (hour < 0 || minute < 0 || weekday > 7) return false;
    if (withDate) {
        if (blockades_) blockades_->SetDate(year, month, day, hour);
        if (events_) events_->SetDate(year, month, day, hour);
    }
    // The blockade store may already have its date by now, although the answer is false.
    if (!events_) return false;
    const int32_t slotMinutes = events_->SlotMinutes();
    // Hour 24 wraps to 0. With 15-minute slots, 13:50 is minute 830 and falls into slot 55.
    const int32_t minuteOfDay = (hour % 24) * 60 + minute % 60;
    // A store without a slot length has one slot for the whole day.
    const auto slot = static_cast<uint8_t>(slotMinutes > 0 ? minuteOfDay / slotMinutes : 0);
    const auto day7 = static_cast<uint8_t>(weekday < 0 ? 0 : weekday);
    // The store is told only of changes, so calls within one slot and weekday cost nothing there.
    // Suspend and Resume set the remembered pair back to 0.
    if (slot != cachedSlot_ || day7 != cachedWeekday_) {
        cachedSlot_ = slot;
        cachedWeekday_ = day7;
        events_->SetTimeSlot(slot, day7);
    }
    return true;
}

bool TrafficJamLayer::AddBlockade(const std::array<uint8_t, TrafficEventData::kRecordBytes>& record,
                                  const std::array<uint8_t, TrafficEventData::kExtraBytes>& extra) {
    return blockades_ && blockades_->Add(record, extra) == 0;
}

void TrafficJamLayer::RemoveEvent(int64_t id) {
    // The key in the id alone picks the store; there is no second try in the other one.
    if (IsBlockadeId(id)) {
        if (blockades_) blockades_->Remove(id);
    } else if (events_) {
        events_->RemoveEvent(id);
    }
}

bool TrafficJamLayer::SetEventTime(int64_t id, const TrafficEventTime& time) {
    if (IsBlockadeId(id)) return blockades_ && blockades_->SetEventTime(id, time);
    return events_ && events_->SetEventTime(id, time);
}

bool TrafficJamLayer::UpdateBlockade(int64_t id, int32_t a, int32_t b, int32_t c) {
    // The key check comes first, so an event's id never reaches the blockade store.
    return IsBlockadeId(id) && blockades_ && blockades_->Update(id, a, b, c);
}

void TrafficJamLayer::ReloadEvents() {
    if (events_) events_->Reload();
}

void TrafficJamLayer::RefreshEvents() {
    if (events_) events_->Refresh();
}

DateTime TrafficJamLayer::GetEventDate() { return events_ ? events_->GetDate() : DateTime(); }

int32_t TrafficJamLayer::GetEventState() { return events_ ? events_->GetState() : 0; }
