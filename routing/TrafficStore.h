// The downloaded traffic of the loaded map set: the pattern file "ti.2" (time
// windows and the traffic level per road class) and the road event file
// "tj.1" of every area folder. The traffic-jam layer reaches it as its event
// store: pattern elements in a rectangle for the current time of week and
// their road-piece items (payloads read from "ti.1" by the traffic worker),
// events in a rectangle and one event's record, the dialogs' changes of an
// event (delete, new start or end date), and which road elements an event in
// force closes.
//
// From the current date it decides which events are pending, in force or
// expired, and publishes the closures of events in force to the
// BlockedRoadMap. A deleted or expired event has its road state entry marked
// as no closure in "tj.1", so its closure does not come back at the next
// Load. After a date change the event areas are re-validated one per SetDate
// or Query call. Day index 0 is Sunday (the first level column of a window),
// 6 Saturday; 7 changes no level.
//
// Spatial-index pages, payloads and event records live in fixed caches
// (51200, 65536 and 49152 bytes); nothing else is allocated per query.
//
// Threads: the UI thread only. The worker's lists are its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/File.h"
#include "maprender/TrafficJamLayer.h"
#include "routing/BlockedRoadMap.h"
#include "routing/TrafficFiles.h"
#include "routing/TrafficSpatialIndex.h"

class MapFolderSet;
class QueryFilter;
class SlotCache;
class TrafficWorker;
struct TrafficJob;

class TrafficStore : public TrafficEventStore {
public:
    static constexpr size_t kPageCacheBytes = 51200;
    static constexpr size_t kPageSlotBytes = 512;
    static constexpr size_t kPayloadCacheBytes = 65536;
    static constexpr size_t kPayloadSlotBytes = 1024;
    static constexpr size_t kEventCacheBytes = 49152;
    static constexpr size_t kEventSlotBytes = 48;
    // Views whose category bits pass this see no events.
    static constexpr int32_t kMaxEventScale = 8000;
    static constexpr uint8_t kNoWeekday = 7;

    // folders and worker are borrowed and may be null (no areas; no payloads
    // and no "ti.1" check). The closures go to `blocked`.
    TrafficStore(const MapFolderSet* folders, TrafficWorker* worker, BlockedRoadMap blocked,
                 uint32_t graphMapId);
    ~TrafficStore() override;
    TrafficStore(const TrafficStore&) = delete;
    TrafficStore& operator=(const TrafficStore&) = delete;

    // Closes, then loads the area files that pass their checks and adds the
    // closures of the entries in force. 0, or kTrafficNoAreas when the folder
    // set has no area folders. Files that fail are simply absent.
    int Load();
    // Withdraws the closures Load added, closes every file, frees the caches.
    // The date, slot and day index stay.
    int Close();

    // Stores both and sets every pattern area's level from the window that
    // holds the slot (the cached window first); no window: the level stays.
    void SetTimeSlot(uint8_t slot, uint8_t dayIndex) override;
    // A date that differs (to the hour) queues every event area for
    // re-validation; then one queued area is validated.
    void SetDate(int32_t year, int32_t month, int32_t day, int32_t hour) override;

    // Moves finished payloads into the cache and asks the worker for the
    // elements of the class in the rectangle not cached yet. 0; -1 when an
    // index offset cannot be read or an index cannot be opened (elements
    // found before stay requested). Nothing without a payload cache.
    int RequestObjects(const Rect& rect, int classCode);
    // The items of element reference (lo = key * 256 + sub-key, hi = area |
    // class << 6) at the area's current level: the first 3-byte item and
    // their count, or null when the payload is not cached or does not list
    // the sub-key.
    const uint8_t* GetItems(uint32_t lo, uint32_t hi, int& count);
    bool HasClass(int classCode) const;
    bool IsBlockedElement(uint32_t lo, uint32_t hi) const;

    // Validates one queued area, then hands every live event in the
    // rectangle whose kind is in the mask to the collector (id: record
    // offset | area << 24 | class 15). Nothing when the filter's category
    // bits exceed kMaxEventScale. Always 0.
    int Query(const Rect& rect, ObjectCollector& collector, const QueryFilter* filter,
              uint32_t kindMask);
    // The record, its road state entry and area of an event of class 15.
    // True when it exists, is not deleted and has started. A cached record
    // found expired is deleted on the way.
    bool GetEvent(uint32_t lo, uint32_t hi, TrafficEventRecord& record, RoadStateEntry& road,
                  int& area);
    // Marks the record deleted, its leaf entry deleted and its road state
    // entry as no closure, and withdraws its closure. False for another
    // class, a missing area or cache, an event already deleted, a failed
    // read or write, or a leaf entry that could not be marked.
    bool DeleteEvent(uint32_t lo, uint32_t hi);
    // New start (start set) or end date. An event now expired is deleted;
    // one started adds its closure when its entry is in force; one not
    // started withdraws its closure and becomes pending. False as for
    // DeleteEvent.
    bool SetEventDate(uint32_t lo, uint32_t hi, const TrafficDate& date, bool start);

    // For the layer and tests.
    const TrafficDate& CurrentDate() const { return date_; }
    uint8_t CurrentSlot() const { return slot_; }
    uint8_t DayIndex() const { return dayIndex_; }
    // -1 for an area without pattern data.
    int CurrentLevel(int area) const;
    int WindowPosition(int area) const;
    std::vector<int> PatternAreas() const;
    std::vector<int> EventAreas() const;
    size_t AreasToValidate() const { return toValidate_.size(); }
    const std::set<uint64_t>& BlockedElements() const { return blockedElements_; }
    bool HasPageCache() const { return pageCache_ != nullptr; }
    bool HasPayloadCache() const { return payloadCache_ != nullptr; }
    bool HasEventCache() const { return eventCache_ != nullptr; }

    // TrafficEventStore, for the layer (ids as lo | hi << 32).
    int Query(const Rect& area, ObjectCollector& collector) override;
    bool FindEvent(int64_t id, TrafficEventData& out) override;
    void ReleaseData() override { Close(); }
    void LoadData() override { Load(); }
    bool ListsRoad(int64_t roadId) override;
    bool SetEventTime(int64_t id, const TrafficEventTime& time) override;
    // The first pattern area's slot length, 0 without one.
    int32_t SlotMinutes() const override;
    bool HasTrafficForLayer(int32_t classCode) override { return HasClass(classCode); }
    int PrepareArea(const Rect& area, int32_t classCode) override {
        return RequestObjects(area, classCode);
    }
    // GetItems with one reference on the payload, released by the caller.
    bool FindSegments(int64_t reference, TrafficSegmentTable& table) override;
    void RemoveEvent(int64_t id) override;
    // The online update: Reload requests one, Refresh applies the finished
    // downloads; GetState is the online state.
    void Reload() override { RequestOnlineUpdate(); }
    void Refresh() override { TakeDownloads(); }
    DateTime GetDate() override;
    int32_t GetState() override { return onlineState_; }

    // Online states.
    static constexpr int32_t kOnlineNone = 0;     // nothing yet, or an unexpected status
    static constexpr int32_t kOnlineOk = 1;       // checked; newer files installed if any
    static constexpr int32_t kOnlinePending = 2;  // requested, results pending
    static constexpr int32_t kOnlineNoService = 3;
    static constexpr int32_t kOnlineBadReply = 4;
    static constexpr int32_t kOnlineBusy = 5;     // the service answered -2
    static constexpr int32_t kOnlineRefused = 6;  // the service answered -1

    // State pending, and one download job per area: every loaded road event
    // file with its map id and data version, then every other area folder
    // with the graph's map id and version 0, each aimed at "tj.1.new" in its
    // folder. Without a worker only the state changes.
    void RequestOnlineUpdate();
    // Takes the worker's finished downloads and applies them.
    void TakeDownloads();
    // Nothing for an empty list. Otherwise closes, records each job's
    // outcome in list order (the last decides the state; a success also
    // sets the last online date to now), puts each downloaded "tj.1.new"
    // that still passes every check in place of its "tj.1" in one step and
    // deletes any other, then loads again and re-applies slot and day. A
    // file that fails its checks gives state 4; one that cannot be put in
    // place gives state 0 and leaves the old "tj.1".
    void ApplyDownloads(const std::vector<TrafficJob>& jobs);
    int32_t OnlineState() const { return onlineState_; }
    // Invalid until a check succeeded during this run.
    const DateTime& LastOnlineDate() const { return lastOnline_; }

private:
    struct PatternArea;
    struct EventArea;
    struct EventRef;

    void LoadPatternArea(const std::string& folder);
    void LoadEventArea(const std::string& folder);
    // Calls op(entry) for every entry of the area's road state table.
    template <typename Op>
    void ForEachRoadEntry(EventArea& area, Op op);
    void ValidateNext();
    void ValidateArea(int areaNumber);
    // The event an id names, or false.
    bool Resolve(uint32_t lo, uint32_t hi, EventRef& ref);
    // The record from the event cache, or the file (not cached then).
    bool ReadRecord(EventRef& ref);
    bool WriteRecord(EventRef& ref);
    bool ReadEntry(EventArea& area, uint32_t recordOffset, RoadStateEntry& entry);
    bool WriteEntry(EventArea& area, uint32_t recordOffset, const RoadStateEntry& entry);
    // State + 2, record written, leaf marked, closure withdrawn and entry
    // marked as no closure, road element no longer blocked.
    bool Retire(EventRef& ref);
    void TakePayloads();
    // The ids of the pattern elements of the class in the rectangle at each
    // area's level, sorted, each once. 0, or -1 as for RequestObjects.
    int FindElements(const Rect& rect, int classCode, std::vector<uint64_t>& ids);

    const MapFolderSet* folders_;
    TrafficWorker* worker_;
    BlockedRoadMap blocked_;
    uint32_t graphMapId_;
    std::unique_ptr<SlotCache> pageCache_;
    std::unique_ptr<SlotCache> payloadCache_;
    std::unique_ptr<SlotCache> eventCache_;
    std::map<int, std::unique_ptr<PatternArea>> patterns_;
    std::map<int, std::unique_ptr<EventArea>> events_;
    std::set<uint64_t> blockedElements_;
    std::set<int> toValidate_;
    // Elements asked of the worker whose answer has not been taken yet.
    std::set<uint64_t> requested_;
    // The cached payload GetItems parsed last and its view; -1 after any
    // change of the payload cache.
    int parsedSlot_ = -1;
    TrafficPayload parsed_;
    // The elements RequestObjects found last (sorted), valid for its
    // rectangle and class until the levels change or the files close.
    std::vector<uint64_t> requestIds_;
    bool requestValid_ = false;
    int requestClass_ = 0;
    Rect requestRect_;
    std::vector<uint32_t> requestKeys_;
    TrafficDate date_;
    uint8_t slot_ = 0;
    uint8_t dayIndex_ = 0;
    int32_t onlineState_ = kOnlineNone;
    DateTime lastOnline_;
};
