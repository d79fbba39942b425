/*
 * Keeps traffic events in a paged file of equal slots, with a parallel table of road entries, a
 * free list threaded through the unused slots and a separate position index. Opening checks the
 * header or formats an empty file, then links events to the current map and publishes their
 * closures to the blocked road map; closing withdraws them. Changes to an event go through the
 * slot helpers, and the current date decides whether it is pending, in force or expired. SetMap
 * has to come before Open, because events are relinked only there.
 */
#include "routing/UserTrafficStore.h"

#include <cstring>
#include <vector>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "base/PagedFile.h"
#include "base/Path.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/GeometryMeasurements.h"
#include "mapdata/LayerAccess.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/QueryFilter.h"
#include "platform/files.h"

namespace {

constexpr char kBaseName[] = "tj";
constexpr char kDataExtension[] = ".usr";
constexpr char kIndexExtension[] = ".usr1";
// Appended to the whole data file name: "tj.usr.damaged", then "tj.usr.damaged2" and so on.
constexpr char kDamagedSuffix[] = ".damaged";
constexpr int kMaxDamagedNames = 100;
constexpr char kEdgeColumn[] = "mescal_id";
constexpr int32_t kUnitsPerDegree = 100000;

// The key used in blockedElements_: area in the high word, road object in the low one. Area 5 with
// object 0x1234 gives 0x500001234. IsBlockedElement builds its key the same way, so the two must
// change together.
uint64_t UserTrafficStoreElementOf(const UserEventRecord& r) {
    return uint64_t(r.area & 63) << 32 | r.event.roadObject;
}

// The year is cut to two digits to fit its byte: 2031 becomes 31.
TrafficDate DateOf(int32_t year, int32_t month, int32_t day, int32_t hour) {
    return TrafficDate{static_cast<uint8_t>(year % 100), static_cast<uint8_t>(month),
                       static_cast<uint8_t>(day), static_cast<uint8_t>(hour)};
}

// Undoes the packing done in Query: the low 32 bits come first, the high 32 bits second.
TrafficObjectId IdOf(int64_t id) {
    const auto u = static_cast<uint64_t>(id);
    return TrafficObjectId{static_cast<uint32_t>(u), static_cast<uint32_t>(u >> 32)};
}

// Lets a unique_ptr release a geometry through Geometry::Free, so that the early continues in
// Relink do not leak it.
struct FreeGeometry {
    void operator()(Geometry* g) const { Geometry::Free(g); }
};

bool Pending(const RoadStateEntry& e) { return (e.state & RoadStateEntry::kPending) != 0; }

}  // namespace

// The map id and the area follow the event at bytes 48 and 52. Parse and Store must keep the same
// offsets, or files already written are misread.
UserEventRecord UserEventRecord::Parse(const uint8_t* b) {
    return UserEventRecord{TrafficEventRecord::Parse(b), ReadLe32(b + 48), ReadLe32(b + 52)};
}

void UserEventRecord::Store(uint8_t* b) const {
    event.Store(b);
    StoreLe32(b + 48, mapId);
    StoreLe32(b + 52, area);
}

// The capacity given here counts only when a file is formatted; an existing file keeps the
// capacity in its header. Without a blocked road map the store works as usual but publishes no
// closures.
UserTrafficStore::UserTrafficStore(std::string folder, uint32_t capacity,
                                   std::optional<BlockedRoadMap> blocked)
    : folder_(std::move(folder)),
      path_(JoinPath(folder_, std::string(kBaseName) + kDataExtension)),
      newCapacity_(capacity),
      index_(kBaseName, kIndexExtension, kTrafficJamIndexMagic, kVersionWord, kVersionWord),
      blocked_(blocked),
      plainUnits_(std::make_unique<UnitCoordinateSystem>(kUnitsPerDegree)) {
    index_.SetFolder(folder_);
}

// The shared table may be gone already: only the files are let go.
UserTrafficStore::~UserTrafficStore() { CloseFiles(); }

// Only stores the values. Stored events are compared with the new map id at the next Open, while
// events added through Add are stamped with it at once.
void UserTrafficStore::SetMap(MapObjectSource* roads, const MapFolderSet* folders,
                              uint32_t graphMapId) {
    roads_ = roads;
    folders_ = folders;
    graphMapId_ = graphMapId;
}

void UserTrafficStore::CloseFiles() {
    index_.CloseFile();
    pages_.reset();
}

// Closures are withdrawn while the pages are still open, because PublishClosures reads every used
// slot to learn what to remove. A second Close finds no pages and withdraws nothing.
void UserTrafficStore::Close() {
    if (pages_ != nullptr) PublishClosures(false);
    CloseFiles();
    closed_ = true;
    blockedElements_.clear();
}

// Checks the header from the outside in: its first part and magic, the mark, the version, then the
// layout. The layout fields are copied to the members only once the sizes agree, and each kind of
// failure has its own code.
int UserTrafficStore::CheckHeader(const uint8_t* b, uint32_t fileSize) {
    const ContainerHeader h = ContainerHeader::Parse(b);
    char magic[ContainerHeader::kMagicSize] = {};
    std::memcpy(magic, kTrafficJamIndexMagic.data(), kTrafficJamIndexMagic.size());
    if (HeaderChecksum(b, 0, 20) != h.headerSum || std::memcmp(h.magic, magic, sizeof magic) != 0) {
        return kBadFile;
    }
    if (h.mark != ContainerHeader::kMark) return kBadMark;
    // Only the upper half of the version word is compared, so files that differ in the lower half
    // are accepted.
    if ((ReadLe32(b + 16) & 0xFFFF0000u) != kVersionWord) return kBadVersion;
    const uint32_t first = ReadLe32(b + 28);
    const uint32_t count = ReadLe32(b + 36);
    const uint32_t capacity = ReadLe32(b + 40);
    // The slots and the road table must fill the file exactly. The sum is done in 64 bits so that
    // a huge capacity cannot wrap round to a size that seems to fit.
    if (HeaderChecksum(b, 24, 44) != ReadLe32(b + 44) ||
        uint64_t(first) + uint64_t(capacity) * (kSlotBytes + kRoadStateBytes) != fileSize ||
        count > capacity) {
        return kBadFile;
    }
    const uint32_t table = ReadLe32(b + 32);
    const uint32_t head = ReadLe32(b + 24);
    // The road table must sit right after the slots, and the free list
    // start at a slot, or the store would read and write across them.
    if (first < kHeaderBytes || uint64_t(first) + uint64_t(capacity) * kSlotBytes != table) {
        return kBadFile;
    }
    // IsSlot works from firstSlot_ and roadTable_, so these are set before the free head can be
    // tested. A head of kNoSlot is valid: it means a full store.
    freeHead_ = head;
    firstSlot_ = first;
    roadTable_ = table;
    count_ = count;
    capacity_ = capacity;
    if (head != kNoSlot && !IsSlot(head)) return kBadFile;
    return 0;
}

// True only for the first byte of a slot, not for an offset inside one. Offsets read from the free
// list or taken from an id pass through here before they are used for reading or writing.
bool UserTrafficStore::IsSlot(uint32_t offset) const {
    return offset >= firstSlot_ && offset < roadTable_ && (offset - firstSlot_) % kSlotBytes == 0;
}

// An open store is closed first so that its closures are withdrawn and not published twice. Relink
// runs before PublishClosures because it can change the road ids; published first, the old ids
// would be added and the new ones removed at Close. closed_ is cleared only on success.
int UserTrafficStore::Open(bool create) {
    if (pages_ != nullptr) Close();
    const int rc = OpenFiles(create);
    if (rc != 0) return rc;
    closed_ = false;
    Relink();
    PublishClosures(true);
    return 0;
}

// A plain file handle is used first to learn the size and check the header; it is closed before
// the paged file opens the same path.
int UserTrafficStore::OpenFiles(bool create) {
    CloseFiles();
    File file;
    if (file.Open(path_, create ? File::kModeCreateAlways : File::kModeReadWrite) != File::kOk) {
        return kOpenFailed;
    }
    const uint32_t size = file.GetSize();
    bool fresh = false;
    // Creating empties the file, so a new store and an existing file of no bytes both take this
    // branch and are formatted.
    if (size == 0) {
        file.Close();
        pages_ = std::make_unique<PagedFile>(kPageBytes, kCacheBytes);
        if (pages_->Open(path_.c_str(), false) != 0) {
            pages_.reset();
            return kOpenFailed;
        }
        if (pages_->SetSize(kHeaderBytes) != 0) {
            pages_.reset();
            return kCannotSize;
        }
        // Format starts from firstSlot_ and capacity_, so both must be set before it is called; it
        // works out the road table offset and the free head itself.
        freeHead_ = kFirstSlot;
        firstSlot_ = kFirstSlot;
        roadTable_ = kFirstSlot;
        count_ = 0;
        capacity_ = newCapacity_;
        if (int rc = Format(); rc != 0) {
            pages_.reset();
            return rc;
        }
        fresh = true;
    } else {
        uint8_t header[kHeaderBytes];
        if (file.ReadAt(0, header, kHeaderBytes) != static_cast<int>(kHeaderBytes)) {
            return kShortHeader;
        }
        if (int rc = CheckHeader(header, size); rc != 0) return rc;
        file.Close();
        pages_ = std::make_unique<PagedFile>(kPageBytes, kCacheBytes);
        if (pages_->Open(path_.c_str(), false) != 0) {
            pages_.reset();
            return kOpenFailed;
        }
    }
    // The index only speeds up searches; the events stay in "tj.usr" when it
    // cannot be opened.
    const bool indexFound = IsFile(JoinPath(folder_, std::string(kBaseName) + kIndexExtension));
    // indexFound is read before this call, which may itself create the index file. An empty store
    // has nothing to rebuild, hence the test of count_.
    if (index_.Open(create || fresh, kBaseName, kCacheBytes) == 0 && !indexFound && count_ > 0) {
        // A lost index is rebuilt from the events, which could otherwise be
        // neither found nor deleted.
        ForEachUsedSlot([&](uint32_t slot) {
            UserEventRecord record;
            RoadStateEntry entry;
            if (ReadSlot(slot, record, entry) != 0) return false;
            index_.InsertAt(slot, record.event.type, record.event.x, record.event.y);
            return true;
        });
    }
    return 0;
}

// Tries the file as it is; when that fails and the file exists, it is renamed and a new one
// created, and movedTo receives the new name. If the rename fails, the first error is returned and
// the file is not replaced.
int UserTrafficStore::OpenOrReplace(std::string* movedTo) {
    if (movedTo != nullptr) movedTo->clear();
    const int first = Open(false);
    if (first == 0) return 0;
    if (IsFile(path_)) {
        int moved = -1;
        std::string target;
        // Names already taken are skipped, so earlier copies are kept. With "tj.usr.damaged"
        // present, the next target is "tj.usr.damaged2"; after 100 names the search gives up and
        // moved stays -1.
        for (int i = 1; i <= kMaxDamagedNames && moved != 0; ++i) {
            target = path_ + kDamagedSuffix + (i == 1 ? std::string() : std::to_string(i));
            if (IsFile(target)) continue;
            moved = platform::MoveFile(path_, target);
        }
        if (moved != 0) return first;
        if (movedTo != nullptr) *movedTo = target;
    }
    return Open(true);
}

// Write-through is off for the many small writes and has to be switched on again on every way out,
// the error returns included.
int UserTrafficStore::Format() {
    if (pages_ == nullptr) return kClosed;
    pages_->SetWriteThrough(false);
    freeHead_ = capacity_ == 0 ? kNoSlot : firstSlot_;
    std::vector<uint8_t> slot(kSlotBytes, 0);
    // Chains all slots into the free list: the first four bytes of each hold the offset of the
    // next. With a capacity of 3, slot 0 points to 1, 1 to 2, and 2 holds kNoSlot.
    for (uint32_t i = 0; i < capacity_; ++i) {
        const uint32_t at = firstSlot_ + i * kSlotBytes;
        StoreLe32(slot.data(), i + 1 < capacity_ ? at + kSlotBytes : kNoSlot);
        if (pages_->Write(at, slot.data(), kSlotBytes) != static_cast<int>(kSlotBytes)) {
            pages_->SetWriteThrough(true);
            return kShortWrite;
        }
    }
    roadTable_ = firstSlot_ + capacity_ * kSlotBytes;
    const uint8_t zero[kRoadStateBytes] = {};
    // A zero entry has road id 0, which AddClosure ignores, so a fresh table closes no road.
    for (uint32_t i = 0; i < capacity_; ++i) {
        if (pages_->Write(roadTable_ + i * kRoadStateBytes, zero, kRoadStateBytes) !=
            static_cast<int>(kRoadStateBytes)) {
            pages_->SetWriteThrough(true);
            return kShortWrite;
        }
    }
    count_ = 0;
    const int rc = WriteHeader();
    if (pages_->SetWriteThrough(true) != 0) return kShortWrite;
    return rc;
}

// The offsets must match those CheckHeader reads. The tail sum is taken last, as it covers the
// fields stored before it.
int UserTrafficStore::WriteHeader() {
    if (pages_ == nullptr) return kClosed;
    uint8_t header[kHeaderBytes] = {};
    WriteContainerHeader(header, kTrafficJamIndexMagic, kVersionWord);
    StoreLe32(header + 24, freeHead_);
    StoreLe32(header + 28, firstSlot_);
    StoreLe32(header + 32, roadTable_);
    StoreLe32(header + 36, count_);
    StoreLe32(header + 40, capacity_);
    WriteTailSum(header, kHeaderBytes);
    if (pages_->Write(0, header, kHeaderBytes) != static_cast<int>(kHeaderBytes)) {
        return kShortWrite;
    }
    return 0;
}

// Takes the slot at the head of the free list, writes the record and its road entry, then moves
// the head on. With free slots A, B the event goes to A and B becomes the head; when none is left
// the result is kNoRoom.
int UserTrafficStore::PutSlot(const UserEventRecord& record, const RoadStateEntry& road,
                              uint32_t& slot) {
    if (pages_ == nullptr) return kEventClosed;
    if (freeHead_ == kNoSlot || !IsSlot(freeHead_)) return kNoRoom;
    uint8_t link[4];
    if (pages_->Read(freeHead_, link, 4) != 4) return kNoRoom;
    // The link shares its bytes with the start of the record, so it must be read before the record
    // is written. A link that is no slot ends the call while the file is still unchanged.
    const uint32_t next = ReadLe32(link);
    if (next != kNoSlot && !IsSlot(next)) return kNoRoom;
    uint8_t bytes[UserEventRecord::kSize];
    record.Store(bytes);
    uint8_t roadBytes[kRoadStateBytes];
    road.Store(roadBytes);
    const uint32_t at = freeHead_;
    const uint32_t roadAt = EntryOffset(at);
    if (pages_->Write(at, bytes, sizeof bytes) != int(sizeof bytes) ||
        pages_->Write(roadAt, roadBytes, sizeof roadBytes) != int(sizeof roadBytes)) {
        return kEventShortWrite;
    }
    freeHead_ = next;
    ++count_;
    if (WriteHeader() != 0) return kEventShortWrite;
    // Without an open index the event is still stored, but Query cannot list it.
    if (index_.IsOpen()) index_.InsertAt(at, record.event.type, record.event.x, record.event.y);
    slot = at;
    return 0;
}

// Puts the slot at the head of the free list. The slot must be in use: freeing the head a second
// time would make it point to itself, so DeleteEvent asks FreeSlots first.
int UserTrafficStore::FreeSlot(uint32_t slot) {
    if (pages_ == nullptr) return kEventClosed;
    if (!IsSlot(slot)) return kNoRoom;
    uint8_t bytes[UserEventRecord::kSize];
    if (pages_->Read(slot, bytes, sizeof bytes) != int(sizeof bytes)) return kEventShortRead;
    const UserEventRecord record = UserEventRecord::Parse(bytes);
    // The index finds the entry by the event's position, so the record is read before the link
    // overwrites its start. If the removal fails, the slot stays in use.
    if (index_.IsOpen() && index_.RemoveAt(slot, record.event.x, record.event.y) != 0) {
        return kNoRoom;
    }
    uint8_t link[4];
    StoreLe32(link, freeHead_);
    // Only four bytes change and the rest of the old event stays in the slot, so its contents do
    // not show that it is free; only the free list does.
    if (pages_->Write(slot, link, 4) != 4) return kEventShortWrite;
    freeHead_ = slot;
    if (count_ > 0) --count_;
    if (WriteHeader() != 0) return kEventShortWrite;
    // A free slot carries no road: its old entry would otherwise close the
    // road again at the next Open.
    return WriteEntry(slot, RoadStateEntry{});
}

// The road entry has the same position in its table as the slot has among the slots: the third
// slot gets roadTable_ + 2 * kRoadStateBytes. The offset must already have passed IsSlot.
uint32_t UserTrafficStore::EntryOffset(uint32_t slot) const {
    return roadTable_ + (slot - firstSlot_) / kSlotBytes * kRoadStateBytes;
}

// For slots in use only, as the record would overwrite a free slot's link. Free list, count and
// index are left as they are.
int UserTrafficStore::WriteSlot(uint32_t slot, const UserEventRecord& record) {
    if (pages_ == nullptr) return kEventClosed;
    if (!IsSlot(slot)) return kNoRoom;
    uint8_t bytes[UserEventRecord::kSize];
    record.Store(bytes);
    return pages_->Write(slot, bytes, sizeof bytes) == int(sizeof bytes) ? 0 : kEventShortWrite;
}

int UserTrafficStore::WriteEntry(uint32_t slot, const RoadStateEntry& road) {
    if (pages_ == nullptr) return kEventClosed;
    if (!IsSlot(slot)) return kNoRoom;
    uint8_t bytes[kRoadStateBytes];
    road.Store(bytes);
    return pages_->Write(EntryOffset(slot), bytes, sizeof bytes) == int(sizeof bytes)
               ? 0
               : kEventShortWrite;
}

// Does not notice a free slot and would return its leftover bytes as an event, so callers rule
// that out beforehand. The outputs are set only when both reads succeed.
int UserTrafficStore::ReadSlot(uint32_t slot, UserEventRecord& record, RoadStateEntry& road) {
    if (pages_ == nullptr) return kEventClosed;
    if (!IsSlot(slot)) return kNoRoom;
    uint8_t bytes[UserEventRecord::kSize];
    uint8_t roadBytes[kRoadStateBytes];
    const uint32_t roadAt = EntryOffset(slot);
    if (pages_->Read(slot, bytes, sizeof bytes) != int(sizeof bytes) ||
        pages_->Read(roadAt, roadBytes, sizeof roadBytes) != int(sizeof roadBytes)) {
        return kEventShortRead;
    }
    record = UserEventRecord::Parse(bytes);
    road = RoadStateEntry::Parse(roadBytes);
    return 0;
}

// Follows the links from freeHead_. The walk ends at an offset that is no slot, kNoSlot included,
// after capacity_ slots, or when an offset comes up twice, so a ring in the file cannot hold it
// for ever.
std::set<uint32_t> UserTrafficStore::FreeSlots() {
    std::set<uint32_t> free;
    uint32_t at = freeHead_;
    while (pages_ != nullptr && IsSlot(at) && free.size() < capacity_ && free.insert(at).second) {
        uint8_t link[4];
        if (pages_->Read(at, link, 4) != 4) break;
        at = ReadLe32(link);
    }
    return free;
}

// Slots have no mark of their own for being used, so every slot outside the free list counts. The
// list is read once at the start, and op ends the scan by returning false.
template <typename Op>
void UserTrafficStore::ForEachUsedSlot(Op op) {
    if (pages_ == nullptr) return;
    const std::set<uint32_t> free = FreeSlots();
    for (uint32_t slot = firstSlot_; slot + kSlotBytes <= roadTable_; slot += kSlotBytes) {
        if (free.count(slot) == 0 && !op(slot)) return;
    }
}

// The entry's flags decide whether anything is published, so callers bring them up to date first.
// The low four bits of the state go along with the road id: 0x13 passes 3.
void UserTrafficStore::AddClosure(const RoadStateEntry& e) {
    if (blocked_ && e.BlocksRoad() && e.roadId != 0) blocked_->Add(e.roadId, e.state & 15);
}

// Has to see the entry as it was when published, so callers withdraw a closure before they set
// kPending or kNotClosure.
void UserTrafficStore::RemoveClosure(const RoadStateEntry& e) {
    if (blocked_ && e.BlocksRoad() && e.roadId != 0) blocked_->Remove(e.roadId, e.state & 15);
}

// Open and Close call this with opposite values, so that what one adds the other removes.
void UserTrafficStore::PublishClosures(bool add) {
    ForEachUsedSlot([&](uint32_t slot) {
        UserEventRecord record;
        RoadStateEntry entry;
        if (ReadSlot(slot, record, entry) != 0) return false;
        add ? AddClosure(entry) : RemoveClosure(entry);
        return true;
    });
}

// Moves events stored under another map id to the nearest road of the current map. It does nothing
// without a map or when the layer has no edge column. Events that are deleted, have type 0, lie in
// an area that is not there or already match the map are passed over.
void UserTrafficStore::Relink() {
    if (roads_ == nullptr || folders_ == nullptr) return;
    AttributeSchema* schema = roads_->GetSchema();
    const int32_t column = schema != nullptr ? schema->FindColumn(kEdgeColumn) : -1;
    if (column < 0) return;
    const CoordinateSystem& cs =
        roads_->GetCoordinateSystem() != nullptr ? *roads_->GetCoordinateSystem() : *plainUnits_;
    uint32_t seen = 0;
    ForEachUsedSlot([&](uint32_t slot) {
        if (seen++ >= count_) return false;
        UserEventRecord record;
        RoadStateEntry entry;
        if (ReadSlot(slot, record, entry) != 0) return false;
        const TrafficEventRecord& e = record.event;
        if (e.IsDeleted() || e.type == 0 || !folders_->HasArea(static_cast<int>(record.area)) ||
            TrafficMapIdMatches(record.mapId, graphMapId_)) {
            return true;
        }
        ObjectIdList hits;
        QueryLayer(roads_,
                   Rect{e.x - kRelinkBox, e.y - kRelinkBox, e.x + kRelinkBox, e.y + kRelinkBox},
                   hits);
        int32_t best = -1;
        int64_t bestObject = 0;
        int32_t bestEdge = 0;
        for (int32_t i = 0; i < hits.Count(); ++i) {
            std::unique_ptr<MapObject> road(roads_->CreateObject(hits.IdAt(i)));
            if (road == nullptr) continue;
            std::unique_ptr<Geometry, FreeGeometry> g(road->GetGeometry());
            if (g == nullptr) continue;
            int32_t qx = 0;
            int32_t qy = 0;
            const int32_t d = DistanceToGeometry(cs, *g, e.x, e.y, qx, qy);
            // The first of equally near roads stays.
            if (d < 0 || (best >= 0 && d >= best)) continue;
            // Distances 40, 25 and 25 leave the second road chosen. The object id goes into the
            // event, the edge id into the road entry.
            best = d;
            bestObject = hits.IdAt(i);
            bestEdge = road->GetIntAttribute(column);
        }
        if (best >= 0) {
            record.event.roadObject = static_cast<uint32_t>(bestObject);
            entry.roadId = static_cast<uint32_t>(bestEdge);
            // The entry is written before the record that carries the new map id. If this write
            // fails, the event keeps its old id and is searched again at the next Open.
            if (WriteEntry(slot, entry) != 0) return false;
        }
        // Without a road in the box the old link stays, under the new map id,
        // so the event is not searched again.
        record.mapId = graphMapId_;
        return WriteSlot(slot, record) == 0;
    });
}

// The id's key is the slot's file offset. Success does not mean that the slot is in use; callers
// check that against FreeSlots.
bool UserTrafficStore::SlotOf(const TrafficObjectId& id, uint32_t& slot) const {
    if (id.Class() != TrafficObjectId::kUserClass) return false;
    slot = id.Key();
    return IsSlot(slot);
}

// The pending and not-a-closure flags are worked out from the current date and the event type
// before the entry is stored. The closure is published only after PutSlot has succeeded, so a full
// store leaves the blocked road map unchanged.
int UserTrafficStore::AddEvent(const UserEventRecord& record, const RoadStateEntry& road) {
    if (closed_) return kEventClosed;
    if (pages_ == nullptr) return kNoRoom;
    RoadStateEntry entry = road;
    if (HasNotStarted(date_, record.event)) entry.state |= RoadStateEntry::kPending;
    if (!record.event.IsClosure()) entry.state |= RoadStateEntry::kNotClosure;
    uint32_t slot = 0;
    if (int rc = PutSlot(record, entry, slot); rc != 0) return rc;
    AddClosure(entry);
    return 0;
}

// An id of another class is not an error: it returns 0 and nothing happens. The entry is read
// before the slot is freed, because FreeSlot clears it and RemoveClosure still needs its road and
// state.
int UserTrafficStore::DeleteEvent(const TrafficObjectId& id) {
    if (id.Class() != TrafficObjectId::kUserClass) return 0;
    if (closed_) return kEventClosed;
    if (pages_ == nullptr) return kNoRoom;
    uint32_t slot = 0;
    if (!SlotOf(id, slot)) return kNoRoom;
    UserEventRecord record;
    RoadStateEntry entry;
    if (int rc = ReadSlot(slot, record, entry); rc != 0) return rc;
    if (FreeSlots().count(slot) != 0) return kNoRoom;
    if (int rc = FreeSlot(slot); rc != 0) return rc;
    RemoveClosure(entry);
    blockedElements_.erase(UserTrafficStoreElementOf(record));
    return 0;
}

// More than a read: an event that has expired is deleted here and reported as not found, although
// the outputs have been filled by then. A closure in force also puts its element into
// blockedElements_, which is how ListsRoad comes to know it.
bool UserTrafficStore::GetEvent(const TrafficObjectId& id, TrafficEventRecord& record,
                                RoadStateEntry& road, int& area) {
    uint32_t slot = 0;
    if (closed_ || !SlotOf(id, slot) || FreeSlots().count(slot) != 0) return false;
    UserEventRecord stored;
    if (ReadSlot(slot, stored, road) != 0) return false;
    record = stored.event;
    area = static_cast<int>(stored.area);
    if (HasExpired(date_, stored.event)) {
        DeleteEvent(id);
        return false;
    }
    if (stored.event.IsClosure() && !HasNotStarted(date_, stored.event)) {
        blockedElements_.insert(UserTrafficStoreElementOf(stored));
        // Revalidate brings the pending closure into force and rewrites its entry, so the slot is
        // read again to give the caller the new state.
        if (Pending(road)) {
            Revalidate();
            UserEventRecord again;
            ReadSlot(slot, again, road);
        }
    }
    return true;
}

bool UserTrafficStore::SetEventDate(const TrafficObjectId& id, const TrafficDate& date,
                                    bool start) {
    uint32_t slot = 0;
    if (closed_ || pages_ == nullptr || !SlotOf(id, slot) || FreeSlots().count(slot) != 0) {
        return false;
    }
    UserEventRecord record;
    RoadStateEntry entry;
    if (ReadSlot(slot, record, entry) != 0) return false;
    (start ? record.event.start : record.event.end) = date;
    // An end date that has already passed deletes the event; the result is then true although the
    // event is gone.
    if (HasExpired(date_, record.event)) return DeleteEvent(id) == 0;
    if (!HasNotStarted(date_, record.event)) {
        AddClosure(entry);
    } else {
        // For an event moved into the future the closure is withdrawn first, with the state it was
        // published under, and only then marked pending.
        RemoveClosure(entry);
        entry.state |= RoadStateEntry::kPending;
        blockedElements_.erase(UserTrafficStoreElementOf(record));
        if (WriteEntry(slot, entry) != 0) return false;
    }
    return WriteSlot(slot, record) == 0;
}

bool UserTrafficStore::SetEventType(const TrafficObjectId& id, uint8_t type, uint8_t category,
                                    uint32_t description) {
    uint32_t slot = 0;
    if (closed_ || pages_ == nullptr || !SlotOf(id, slot) || FreeSlots().count(slot) != 0) {
        return false;
    }
    UserEventRecord record;
    RoadStateEntry entry;
    if (ReadSlot(slot, record, entry) != 0) return false;
    const uint8_t oldType = record.event.type;
    record.event.type = type;
    record.event.category = category;
    record.event.description = description;
    // The record is stored before any closure changes, so a failed write leaves the blocked road
    // map as it was.
    if (WriteSlot(slot, record) != 0) return false;
    if (oldType == TrafficEventRecord::kTypeClosed && type != TrafficEventRecord::kTypeClosed) {
        // Only a closure in force was published; a pending one has nothing
        // to withdraw, and a remove would cancel another event's closure of
        // the same road.
        RemoveClosure(entry);
        entry.state |= RoadStateEntry::kNotClosure;
        blockedElements_.erase(UserTrafficStoreElementOf(record));
    } else if (type == TrafficEventRecord::kTypeClosed) {
        // The flag must go before AddClosure looks at the entry, or the closure would not be
        // published.
        entry.state &= ~RoadStateEntry::kNotClosure;
        AddClosure(entry);
        blockedElements_.insert(UserTrafficStoreElementOf(record));
    }
    return WriteEntry(slot, entry) == 0;
}

void UserTrafficStore::SetDate(const TrafficDate& date) {
    // The same date again costs nothing; a new one scans the whole store.
    if (date == date_) return;
    date_ = date;
    Revalidate();
}

// Every used slot, a full file included: expired events are deleted, started
// pending ones come into force.
void UserTrafficStore::Revalidate() {
    if (closed_ || pages_ == nullptr) return;
    // Deleting changes the free list, which the scan has copied at its start, so expired slots are
    // collected and deleted once it is over.
    std::vector<uint32_t> expired;
    ForEachUsedSlot([&](uint32_t slot) {
        UserEventRecord record;
        RoadStateEntry entry;
        if (ReadSlot(slot, record, entry) != 0) return false;
        if (HasExpired(date_, record.event)) {
            expired.push_back(slot);
        } else if (Pending(entry) && !HasNotStarted(date_, record.event)) {
            // Pending is cleared before AddClosure tests the entry. Writing the entry back keeps
            // the next scan from publishing the same closure again.
            entry.state &= ~RoadStateEntry::kPending;
            AddClosure(entry);
            WriteEntry(slot, entry);
        }
        return true;
    });
    for (uint32_t slot : expired) DeleteEvent(TrafficObjectId::User(slot));
}

// A closed store is an error, but a missing index or a filter above kMaxEventScale just yields no
// events.
int UserTrafficStore::Query(const Rect& rect, ObjectCollector& collector, const QueryFilter* filter,
                            uint32_t kindMask) {
    if (closed_) return kEventClosed;
    if (pages_ == nullptr || !index_.IsOpen()) return 0;
    if (filter != nullptr && filter->CategoryBits() > kMaxEventScale) return 0;
    index_.Search(
        rect, kindMask,
        [](int64_t id, uint32_t kind, int32_t x0, int32_t y0, int32_t x1, int32_t y1, void* user) {
            // The index holds bare slot offsets. They are turned into user ids and packed with the
            // high word on top, the form IdOf takes apart. The function captures nothing, so the
            // collector arrives through the user pointer.
            const TrafficObjectId user_id = TrafficObjectId::User(static_cast<uint32_t>(id));
            const Rect bounds{x0, y0, x1, y1};
            static_cast<ObjectCollector*>(user)->Add(
                &bounds, static_cast<int64_t>(uint64_t(user_id.hi) << 32 | user_id.lo),
                static_cast<int32_t>(kind));
        },
        &collector);
    return 0;
}

// hi is the area and lo the road object. Stored keys keep only six bits of the area, so a hi above
// 63 is not found.
bool UserTrafficStore::IsBlockedElement(uint32_t lo, uint32_t hi) const {
    return blockedElements_.count(uint64_t(hi) << 32 | lo) != 0;
}

int UserTrafficStore::Query(const Rect& area, ObjectCollector& collector) {
    return Query(area, collector, nullptr, 0xFFFFFFFFu);
}

// Goes through GetEvent, so asking for an expired event deletes it. out is written only on
// success.
bool UserTrafficStore::FindEvent(int64_t id, TrafficEventData& out) {
    TrafficEventRecord record;
    RoadStateEntry road;
    int area = 0;
    if (!GetEvent(IdOf(id), record, road, area)) return false;
    record.Store(out.record.data());
    road.Store(out.extra.data());
    out.value = area;
    return true;
}

void UserTrafficStore::SetDate(int32_t year, int32_t month, int32_t day, int32_t hour) {
    SetDate(DateOf(year, month, day, hour));
}

// Expects an element id, with the area in the high word, not the edge id kept in a road entry.
bool UserTrafficStore::ListsRoad(int64_t roadId) {
    const TrafficObjectId id = IdOf(roadId);
    return IsBlockedElement(id.lo, id.hi);
}

bool UserTrafficStore::SetEventTime(int64_t id, const TrafficEventTime& time) {
    return SetEventDate(IdOf(id), DateOf(time.year, time.month, time.day, time.hour), time.start);
}

int UserTrafficStore::Add(const std::array<uint8_t, TrafficEventData::kRecordBytes>& record,
                          const std::array<uint8_t, TrafficEventData::kExtraBytes>& extra) {
    UserEventRecord stored;
    stored.event = TrafficEventRecord::Parse(record.data());
    // Stamped with the current map id, so Relink passes over the event until the map changes.
    stored.mapId = graphMapId_;
    return AddEvent(stored, RoadStateEntry::Parse(extra.data()));
}

void UserTrafficStore::Remove(int64_t id) { DeleteEvent(IdOf(id)); }

// The three values are type, category and description. The first two are cut to a byte: 258
// becomes 2.
bool UserTrafficStore::Update(int64_t id, int32_t a, int32_t b, int32_t c) {
    return SetEventType(IdOf(id), static_cast<uint8_t>(a), static_cast<uint8_t>(b),
                        static_cast<uint32_t>(c));
}
