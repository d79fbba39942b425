// The user's own traffic events: the paged file "tj.usr" in the add-ins
// folder (48-byte header, capacity slots of 56 bytes, then one 8-byte road
// state entry per slot) and its R-tree "tj.usr1" over the events' points.
// The traffic-jam layer reaches it as its blockade store (ids of class 14:
// slot offset | 0x80000000, high word 3).
//
// Header: magic "VELMOR_TJ_RT", mark, version word 0x00060000, header sum at
// 20; u32 free-list head (slot offset, or 0xFFFFFFFF) at 24, first slot (48)
// at 28, road state table at 32, events in use at 36, capacity at 40, sum of
// bytes 24..43 at 44. A free slot holds the offset of the next free one in
// its first 4 bytes; a used slot a UserEventRecord. A freed slot's road
// state entry is cleared, so a deleted closure does not return at the next
// Open.
//
// Events follow the same date rules as downloaded ones (pending, in force,
// expired) and publish their closures to the BlockedRoadMap; a date change
// re-validates every used slot, a full file included. After a map update
// (map id changed in its upper 24 bits) Open links each event to the
// nearest road of the all-roads layer within kRelinkBox units.
//
// A damaged file is never thrown away: OpenOrReplace moves it aside under a
// new name before it starts an empty one.
//
// Threads: the owner's thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mapdata/RTreeIndex.h"
#include "maprender/TrafficJamLayer.h"
#include "routing/BlockedRoadMap.h"
#include "routing/TrafficFiles.h"

class CoordinateSystem;
class MapFolderSet;
class MapObjectSource;
class PagedFile;
class QueryFilter;

// A used slot: the event, and the map and area its road fields belong to.
struct UserEventRecord {
    static constexpr size_t kSize = 56;
    TrafficEventRecord event;
    uint32_t mapId = 0;
    uint32_t area = 0;

    static UserEventRecord Parse(const uint8_t* bytes);
    void Store(uint8_t* bytes) const;
    friend bool operator==(const UserEventRecord&, const UserEventRecord&) = default;
};

class UserTrafficStore : public BlockadeStore {
public:
    static constexpr uint32_t kHeaderBytes = 48;
    static constexpr uint32_t kFirstSlot = 48;
    static constexpr uint32_t kSlotBytes = 56;
    static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
    static constexpr uint32_t kVersionWord = 0x00060000;
    static constexpr uint32_t kDefaultCapacity = 200;
    static constexpr int kPageBytes = 4096;
    static constexpr int kCacheBytes = 16384;
    // Half the side of the box searched for a road when re-linking.
    static constexpr int32_t kRelinkBox = 50;
    static constexpr int32_t kMaxEventScale = 8000;

    // Results of Open, Format and header writes.
    static constexpr int kOpenFailed = 1;
    static constexpr int kShortHeader = 2;
    static constexpr int kShortWrite = 3;
    static constexpr int kCannotSize = 4;
    static constexpr int kBadVersion = 5;
    static constexpr int kBadFile = 6;
    static constexpr int kClosed = 20;
    static constexpr int kBadMark = 21;
    // Results of the event operations.
    static constexpr int kEventShortRead = -2;
    static constexpr int kEventShortWrite = -3;
    static constexpr int kEventClosed = -20;
    static constexpr int kNoRoom = -22;

    // The files live in `folder` (the add-ins folder); new files get
    // `capacity` slots. Without `blocked` closures are published nowhere.
    explicit UserTrafficStore(std::string folder, uint32_t capacity = kDefaultCapacity,
                              std::optional<BlockedRoadMap> blocked = std::nullopt);
    ~UserTrafficStore() override;
    UserTrafficStore(const UserTrafficStore&) = delete;
    UserTrafficStore& operator=(const UserTrafficStore&) = delete;

    // The loaded map for re-linking: its all-roads layer (with "mescal_id"),
    // folder set and routing graph's map id, all borrowed; null roads or
    // folders: no re-linking.
    void SetMap(MapObjectSource* roads, const MapFolderSet* folders, uint32_t graphMapId);

    // Closes first when open. Opens "tj.usr" (created when missing; with
    // `create` emptied first), formats an empty file, checks an existing
    // one, then opens "tj.usr1"; re-links the events of another map and
    // publishes the closures in force. 0; kOpenFailed; kCannotSize or
    // kShortWrite for a new file; kShortHeader; kBadFile (header sum or
    // magic, tail sum, size or count); kBadMark; kBadVersion. A failed check
    // leaves the file as it was.
    int Open(bool create);
    // Open(false), and when that fails with a file in place, moves the file
    // to the first free name "tj.usr.damaged", "tj.usr.damaged2", ... (set
    // in `movedTo`, which is emptied otherwise) and opens a new empty file.
    // The result of the last Open; the first failure's code when the file
    // could not be moved (then nothing is created).
    int OpenOrReplace(std::string* movedTo = nullptr);
    // Lays out capacity free slots and zeroed road entries and rewrites the
    // header: 0, kShortWrite or kClosed.
    int Format();
    // Recomputes the tail sum and writes the header: 0, kShortWrite, kClosed.
    int WriteHeader();
    // Withdraws the published closures, closes both files and refuses every
    // event operation (kEventClosed) until the next Open.
    void Close();
    bool IsOpen() const { return pages_ != nullptr; }
    bool IsClosed() const { return closed_; }

    // The event operations, ids of class 14 (TrafficObjectId::User).
    //
    // Stores the event in the head free slot; its entry pending when it has
    // not started, no closure unless its type is 1. 0, kEventClosed, kNoRoom
    // (not open, or full), kEventShortWrite.
    int AddEvent(const UserEventRecord& record, const RoadStateEntry& road);
    // Frees the slot and withdraws its closure. 0 (also for an id of another
    // class), kEventClosed, kNoRoom (not open, no slot, or its index entry
    // not found), kEventShortRead, kEventShortWrite.
    int DeleteEvent(const TrafficObjectId& id);
    // The record, entry and area of a used slot; false when closed, for
    // another class, a free slot or an expired event (deleted on the way).
    // True also for an event not started yet.
    bool GetEvent(const TrafficObjectId& id, TrafficEventRecord& record, RoadStateEntry& road,
                  int& area);
    // New start (start set) or end date, as for downloaded events; an event
    // now expired is deleted.
    bool SetEventDate(const TrafficObjectId& id, const TrafficDate& date, bool start);
    // New type, category and description code; the closure follows the type.
    bool SetEventType(const TrafficObjectId& id, uint8_t type, uint8_t category,
                      uint32_t description);
    // A date that differs (to the hour) re-validates every used slot.
    void SetDate(const TrafficDate& date);
    // Hands every event in the rectangle whose kind is in the mask to the
    // collector. kEventClosed while closed; 0 otherwise (nothing when not
    // open or when the filter's category bits exceed kMaxEventScale).
    int Query(const Rect& rect, ObjectCollector& collector, const QueryFilter* filter,
              uint32_t kindMask);
    bool IsBlockedElement(uint32_t lo, uint32_t hi) const;
    const TrafficDate& CurrentDate() const { return date_; }

    // The file layer under the operations; offsets are slot offsets.
    //
    // Puts the event in the head slot of the free list; its offset in `slot`.
    // 0, kEventClosed, kNoRoom (no free slot, or its link unreadable),
    // kEventShortRead or kEventShortWrite.
    int PutSlot(const UserEventRecord& record, const RoadStateEntry& road, uint32_t& slot);
    // Takes the slot's index entry out, pushes it back on the free list and
    // clears its road state entry. 0, kEventClosed, kNoRoom for an offset
    // that is no slot or an index entry not found, short read/write codes.
    int FreeSlot(uint32_t slot);
    // 0, kEventClosed, kNoRoom for an offset that is no slot, kEventShortRead.
    int ReadSlot(uint32_t slot, UserEventRecord& record, RoadStateEntry& road);
    int WriteSlot(uint32_t slot, const UserEventRecord& record);
    int WriteEntry(uint32_t slot, const RoadStateEntry& road);

    // BlockadeStore, for the layer (ids as lo | hi << 32).
    int Query(const Rect& area, ObjectCollector& collector) override;
    bool FindEvent(int64_t id, TrafficEventData& out) override;
    void ReleaseData() override { Close(); }
    // Open(false); a damaged file is moved aside and a new one started.
    void LoadData() override { OpenOrReplace(); }
    void SetDate(int32_t year, int32_t month, int32_t day, int32_t hour) override;
    bool ListsRoad(int64_t roadId) override;
    bool SetEventTime(int64_t id, const TrafficEventTime& time) override;
    bool HasData() override { return IsOpen(); }
    // The record and its road state entry; the map id is the graph's and the
    // area 0 (the layer gives none).
    int Add(const std::array<uint8_t, TrafficEventData::kRecordBytes>& record,
            const std::array<uint8_t, TrafficEventData::kExtraBytes>& extra) override;
    void Remove(int64_t id) override;
    // SetEventType(id, type a, category b, description code c).
    bool Update(int64_t id, int32_t a, int32_t b, int32_t c) override;

    uint32_t FreeHead() const { return freeHead_; }
    uint32_t RoadTable() const { return roadTable_; }
    uint32_t Count() const { return count_; }
    uint32_t Capacity() const { return capacity_; }
    const std::string& Path() const { return path_; }
    RTreeIndex& Index() { return index_; }

private:
    int CheckHeader(const uint8_t* bytes, uint32_t fileSize);
    bool IsSlot(uint32_t offset) const;
    uint32_t EntryOffset(uint32_t slot) const;
    int OpenFiles(bool create);
    void CloseFiles();
    // The free slots, following the list at most capacity links.
    std::set<uint32_t> FreeSlots();
    // Calls op(slot) for every used slot until op answers false.
    template <typename Op>
    void ForEachUsedSlot(Op op);
    void Relink();
    void Revalidate();
    // Closures of the entries in force: added (add) or withdrawn.
    void PublishClosures(bool add);
    // The slot of a class-14 id, or false.
    bool SlotOf(const TrafficObjectId& id, uint32_t& slot) const;
    void AddClosure(const RoadStateEntry& e);
    void RemoveClosure(const RoadStateEntry& e);

    std::string folder_;
    std::string path_;
    uint32_t newCapacity_;
    std::unique_ptr<PagedFile> pages_;
    RTreeIndex index_;
    uint32_t freeHead_ = kNoSlot;
    uint32_t firstSlot_ = kFirstSlot;
    uint32_t roadTable_ = kFirstSlot;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;

    std::optional<BlockedRoadMap> blocked_;
    MapObjectSource* roads_ = nullptr;
    const MapFolderSet* folders_ = nullptr;
    uint32_t graphMapId_ = 0;
    std::unique_ptr<CoordinateSystem> plainUnits_;
    bool closed_ = false;
    TrafficDate date_;
    std::set<uint64_t> blockedElements_;
};
