/*
 * Keeps the traffic files of the area folders open and answers from them: traffic patterns by road
 * class and time slot, and dated events with the road closures they cause. Load opens the files
 * and enters the closures in blocked_, and Close withdraws them before the files go.
 * RequestObjects finds the elements in view and has the worker read their payloads, which a later
 * call takes into the cache for GetItems. SetTimeSlot picks the level searched; SetDate decides
 * which events have begun or expired, and those changes are written back into the event file.
 * Downloads replace event files between a Close and a Load.
 */
#include "routing/TrafficStore.h"

#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"
#include "base/Path.h"
#include "base/SlotCache.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/ObjectCollector.h"
#include "mapdata/QueryFilter.h"
#include "platform/filereplace.h"
#include "platform/files.h"
#include "routing/TrafficDownload.h"
#include "routing/TrafficWorker.h"

namespace {

constexpr char kPatternFile[] = "ti.2";
constexpr char kDetailFile[] = "ti.1";
constexpr char kEventFile[] = "tj.1";
// ApplyDownloads cuts the last four characters off this name to get the file to replace.
constexpr char kNewEventFile[] = "tj.1.new";
constexpr uint32_t kWindowBytes = 9;
// Area numbers fit 6 bits of the ids; a file claiming a larger one would be
// named by the ids of another area.
constexpr uint32_t kMaxAreaNumber = 63;

uint64_t Key64(const TrafficObjectId& id) { return uint64_t(id.hi) << 32 | id.lo; }

// Has the form in which blockedElements_ is keyed and asked: area 5 with road object 0x1234 gives
// 0x500001234.
uint64_t ElementOf(const TrafficEventRecord& r, int area) {
    return uint64_t(area & 63) << 32 | r.roadObject;
}

// A half-open span of time slots with its level for each day: with first 28 and end 36, slot 35 is
// held and 36 is not.
struct Window {
    uint8_t first = 0;
    uint8_t end = 0;
    std::array<uint8_t, 7> levels{};
    bool Holds(uint8_t slot) const { return first <= slot && slot < end; }
};

}  // namespace

// One index serves every class and level of the area, so it is reopened when another pair is
// wanted; openPosition says which one it stands on, or -1. windowPosition remembers the window
// used last, and level 0 means that no pattern applies. The index refers to pageCache_, so the
// area must go before that cache does.
struct TrafficStore::PatternArea {
    explicit PatternArea(SlotCache& cache) : index(cache) {}
    PatternHeader header;
    File file;
    TrafficSpatialIndex index;
    std::vector<uint8_t> classes;
    std::vector<Window> windows;
    size_t windowPosition = 0;
    int level = 0;
    int openPosition = -1;
};

struct TrafficStore::EventArea {
    explicit EventArea(SlotCache& cache) : index(cache) {}
    EventHeader header;
    File file;
    TrafficSpatialIndex index;
};

// Filled in two steps: Resolve sets area, number and offset without reading, then ReadRecord sets
// record and slot. The slot is good only until the event cache is next allocated from.
struct TrafficStore::EventRef {
    EventArea* area = nullptr;
    int number = 0;
    uint32_t offset = 0;
    TrafficEventRecord record;
    // The cache slot holding the record, or -1 when it came from the file.
    int slot = -1;
    TrafficObjectId Id() const { return TrafficObjectId::Event(offset, number); }
};

TrafficStore::TrafficStore(const MapFolderSet* folders, TrafficWorker* worker,
                           BlockedRoadMap blocked, uint32_t graphMapId)
    : folders_(folders), worker_(worker), blocked_(blocked), graphMapId_(graphMapId) {}

// Leaves the closures in blocked_, so an owner whose closure table lives on has to call Close
// first.
TrafficStore::~TrafficStore() {
    // The shared table may already be gone; only the files are let go.
    patterns_.clear();
    events_.clear();
}

// Returns 0 even when no folder held a usable file; the caches that then stay null are what the
// other methods test. An area gets its pattern and event parts independently, so one may be there
// without the other.
int TrafficStore::Load() {
    Close();
    if (folders_ == nullptr || folders_->FolderCount() == 0) return kTrafficNoAreas;
    pageCache_ = std::make_unique<SlotCache>(kPageCacheBytes, kPageSlotBytes);
    for (const std::string& name : folders_->Folders()) {
        if (MapFolderSet::AreaCodeToIndex(name) == 0) continue;
        LoadPatternArea(JoinPath(folders_->Base(), name));
    }
    for (const std::string& name : folders_->Folders()) {
        if (MapFolderSet::AreaCodeToIndex(name) == 0) continue;
        LoadEventArea(JoinPath(folders_->Base(), name));
    }
    if (!patterns_.empty()) {
        payloadCache_ = std::make_unique<SlotCache>(kPayloadCacheBytes, kPayloadSlotBytes);
    }
    if (!events_.empty()) {
        eventCache_ = std::make_unique<SlotCache>(kEventCacheBytes, kEventSlotBytes);
    }
    if (patterns_.empty() && events_.empty()) pageCache_.reset();
    return 0;
}

void TrafficStore::LoadPatternArea(const std::string& folder) {
    const std::string path = JoinPath(folder, kPatternFile);
    PatternHeader header;
    {
        File check;
        if (CheckPatternHeader(path, graphMapId_, header, check) != 0) return;
    }
    if (header.area > kMaxAreaNumber) return;
    if (worker_ != nullptr) {
        DetailHeader detail;
        File check;
        if (CheckDetailHeader(JoinPath(folder, kDetailFile), worker_->MapId(), detail, check) !=
            0) {
            return;
        }
    }
    auto area = std::make_unique<PatternArea>(*pageCache_);
    area->header = header;
    if (area->file.Open(path, File::kModeRead) != File::kOk) return;
    // A class list or window table that cannot be read leaves the area
    // without classes or windows: it shows no pattern, and its events (in
    // "tj.1") are unaffected.
    std::vector<uint8_t> classes(header.classes);
    const int nc = static_cast<int>(classes.size());
    if (area->file.ReadAt(PatternHeader::kSize, classes.data(), nc) == nc) {
        std::vector<uint8_t> table(size_t(header.windows) * kWindowBytes);
        const int nt = static_cast<int>(table.size());
        if (area->file.ReadAt(PatternHeader::kSize + header.classes, table.data(), nt) == nt) {
            area->classes = std::move(classes);
            for (size_t i = 0; i < header.windows; ++i) {
                const uint8_t* w = table.data() + i * kWindowBytes;
                Window window{w[0], w[1], {}};
                std::copy(w + 2, w + 9, window.levels.begin());
                area->windows.push_back(window);
            }
        }
    }
    patterns_[static_cast<int>(header.area)] = std::move(area);
}

// The records run up to eventsEnd, where the spatial index begins, and the table of road states
// runs to the end of the file.
void TrafficStore::LoadEventArea(const std::string& folder) {
    const std::string path = JoinPath(folder, kEventFile);
    EventHeader header;
    {
        File check;
        if (CheckEventHeader(path, graphMapId_, header, check) != 0) return;
    }
    if (header.area > kMaxAreaNumber) return;
    const int number = static_cast<int>(header.area);
    auto area = std::make_unique<EventArea>(*pageCache_);
    area->header = header;
    if (area->file.Open(path, File::kModeReadWrite) != File::kOk) return;
    // An index that cannot be opened leaves the events unsearchable; their
    // closures still count.
    area->index.Open(&area->file, header.eventsEnd, number, TrafficObjectId::kEventClass);
    // A replaced area's closures are withdrawn before the new file's count.
    if (auto old = events_.find(number); old != events_.end()) {
        ForEachRoadEntry(*old->second, [&](uint32_t, const RoadStateEntry& e) {
            if (e.BlocksRoad()) blocked_.Remove(e.roadId, e.state & 15);
        });
    }
    // The area is a heap object, so the file pointer its index took above stays good when the
    // owner moves into the map.
    EventArea& placed = *(events_[number] = std::move(area));
    ForEachRoadEntry(placed, [&](uint32_t, const RoadStateEntry& e) {
        if (e.BlocksRoad()) blocked_.Add(e.roadId, e.state & 15);
    });
}

// Reads the table in one go and calls op with each entry's number and contents. Bytes after the
// last full entry are dropped by the division; a table that cannot be read in full, or starts at
// or past the end of the file, gives no calls.
template <typename Op>
void TrafficStore::ForEachRoadEntry(EventArea& area, Op op) {
    const int64_t size = area.file.GetSize();
    const uint32_t table = area.header.roadTable;
    if (size <= int64_t(table)) return;
    std::vector<uint8_t> bytes(size_t(size - table) / kRoadStateBytes * kRoadStateBytes);
    const int n = static_cast<int>(bytes.size());
    if (area.file.ReadAt(table, bytes.data(), n) != n) return;
    for (size_t at = 0; at < bytes.size(); at += kRoadStateBytes) {
        op(static_cast<uint32_t>(at / kRoadStateBytes), RoadStateEntry::Parse(bytes.data() + at));
    }
}

// Keeps the date, time slot and online state, which ApplyDownloads relies on when it loads again.
// The order matters: the closures are read back from the files, so they are withdrawn while
// events_ is still filled, and the areas go before the page cache their indexes refer to.
int TrafficStore::Close() {
    for (auto& [number, area] : events_) {
        ForEachRoadEntry(*area, [&](uint32_t, const RoadStateEntry& e) {
            if (e.BlocksRoad()) blocked_.Remove(e.roadId, e.state & 15);
        });
    }
    patterns_.clear();
    events_.clear();
    blockedElements_.clear();
    toValidate_.clear();
    requested_.clear();
    requestValid_ = false;
    parsedSlot_ = -1;
    pageCache_.reset();
    payloadCache_.reset();
    eventCache_.reset();
    return 0;
}

// Sets the level of each pattern area from the window that holds the slot. A day index above 6 is
// stored but changes no level, as it would run past the seven levels.
void TrafficStore::SetTimeSlot(uint8_t slot, uint8_t dayIndex) {
    // Levels may change: the elements of the last request are found again.
    requestValid_ = false;
    slot_ = slot;
    dayIndex_ = dayIndex;
    if (dayIndex > 6) return;
    for (auto& [number, area] : patterns_) {
        const auto& windows = area->windows;
        size_t p = area->windowPosition;
        // The window used last is tried first, since the slot often stays in it from one call to
        // the next; the list is searched only when it does not fit.
        if (p >= windows.size() || !windows[p].Holds(slot)) {
            p = std::find_if(windows.begin(), windows.end(),
                             [slot](const Window& w) { return w.Holds(slot); }) -
                windows.begin();
            area->windowPosition = p;
            // Outside every window the level stays as it was. The position, now one past the last
            // window, makes the next call search again.
            if (p == windows.size()) continue;
        }
        area->level = windows[p].levels[dayIndex];
    }
}

// The date is exact to the hour, so a call within the same hour queues nothing, and a new hour,
// day or year queues every event area. The year is kept in two digits: 2031 becomes 31.
void TrafficStore::SetDate(int32_t year, int32_t month, int32_t day, int32_t hour) {
    const TrafficDate date{static_cast<uint8_t>(year % 100), static_cast<uint8_t>(month),
                           static_cast<uint8_t>(day), static_cast<uint8_t>(hour)};
    if (!(date == date_)) {
        for (const auto& [number, area] : events_) toValidate_.insert(number);
    }
    date_ = date;
    ValidateNext();
}

void TrafficStore::TakePayloads() {
    if (worker_ == nullptr) return;
    std::vector<TrafficJob> jobs;
    worker_->TakeFinished(jobs);
    // Slots are freed and filled below: the payload parsed last may go.
    if (!jobs.empty()) parsedSlot_ = -1;
    for (TrafficJob& job : jobs) {
        if (job.type != TrafficJob::kReadPayload) continue;
        const uint64_t key = uint64_t(job.idHi) << 32 | job.idLo;
        // Forgotten even if the job failed, so that the next request for the element posts it
        // again.
        requested_.erase(key);
        if (job.status != 0 || job.length == 0 || job.data.size() < job.length) continue;
        if (const int old = payloadCache_->Find(key); old >= 0) payloadCache_->Free(old);
        void* slot = payloadCache_->Allocate(job.idLo, job.idHi, job.length);
        if (slot == nullptr) continue;
        std::memcpy(slot, job.data.data(), job.length);
        // GetItems takes the payload length from here, as the slot itself may be longer.
        payloadCache_->SetUserValue(slot, job.length);
    }
}

// Returns before the payloads are there: it posts jobs for those missing, and GetItems finds them
// after a later call has taken the worker's answers. Without pattern areas it does nothing and
// returns 0.
int TrafficStore::RequestObjects(const Rect& rect, int classCode) {
    if (payloadCache_ == nullptr) return 0;
    TakePayloads();
    // Called every frame, mostly for the view of the frame before: the
    // elements found then are still the answer while the pattern files,
    // their levels and the rectangle stay as they were.
    int rc = 0;
    if (!requestValid_ || requestClass_ != classCode || !(requestRect_ == rect)) {
        rc = FindElements(rect, classCode, requestIds_);
        requestValid_ = rc == 0;
        requestClass_ = classCode;
        requestRect_ = rect;
    }
    if (worker_ != nullptr) {
        std::vector<TrafficJob> jobs;
        for (uint64_t id : requestIds_) {
            // One job per element until its answer comes back, however many
            // frames ask for it meanwhile.
            if (payloadCache_->Find(id) >= 0 || !requested_.insert(id).second) continue;
            TrafficJob job;
            job.idLo = static_cast<uint32_t>(id);
            job.idHi = static_cast<uint32_t>(id >> 32);
            job.type = TrafficJob::kReadPayload;
            jobs.push_back(std::move(job));
        }
        // One hand-over for the whole view: the worker wakes once.
        worker_->PostJobs(jobs);
    }
    return rc;
}

// Collects the ids for each area's current level. A failure to open an index ends the loop, with
// the ids found until then left in the list.
int TrafficStore::FindElements(const Rect& rect, int classCode, std::vector<uint64_t>& ids) {
    ids.clear();
    int rc = 0;
    for (auto& [number, area] : patterns_) {
        const auto& classes = area->classes;
        const auto q = std::find(classes.begin(), classes.end(), classCode) - classes.begin();
        const int levels = area->header.levels;
        const int v = area->level;
        // Level 0 has no index, and a level above the file's count would reach into the row of the
        // next class.
        if (q == static_cast<long>(classes.size()) || v == 0 || v > levels) continue;
        // The offset table has one row of levels for each class. With 4 levels, class position 2
        // and level 3 give 4 * 2 + 3 - 1 = 10, so the offset is read 40 bytes into the table.
        const int position = levels * static_cast<int>(q) + v - 1;
        if (position != area->openPosition) {
            area->index.Reset();
            area->openPosition = -1;
            uint8_t offset[4];
            if (area->file.ReadAt(int64_t(area->header.indexTable) + 4 * position, offset, 4) !=
                    4 ||
                area->index.Open(&area->file, ReadLe32(offset), number, classCode) != 0) {
                rc = -1;
                break;
            }
            area->openPosition = position;
        }
        std::vector<uint32_t>& keys = requestKeys_;
        keys.clear();
        area->index.Search(
            rect, 0xFFFFFFFFu,
            [](const Rect&, uint32_t reference, uint32_t, int, int, void* user) {
                static_cast<std::vector<uint32_t>*>(user)->push_back(reference & 0xFFFFFF);
            },
            &keys);
        for (uint32_t key : keys)
            ids.push_back(Key64(TrafficObjectId::Pattern(key, number, classCode, v)));
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return rc;
}

// Finds the items of one sub-key in a payload already cached; it never requests one. The pointer
// leads into the cache slot, so it holds only while the slot does, unless a reference is taken as
// in FindSegments.
const uint8_t* TrafficStore::GetItems(uint32_t lo, uint32_t hi, int& count) {
    count = 0;
    if (payloadCache_ == nullptr) return nullptr;
    auto it = patterns_.find(static_cast<int>(hi & 63));
    if (it == patterns_.end()) return nullptr;
    // The low byte of lo is the sub-key; the rest moves down 8 bits and the level is added. With
    // lo 0x123405, hi 0x305 and level 2 the key is 0x0B for the high word and 0x05001234 for the
    // low one, and the sub-key is 5.
    const uint32_t keyLo = hi << 24 | lo >> 8;
    const uint32_t keyHi = hi >> 8 | uint32_t(it->second->level) << 2;
    const int slot = payloadCache_->Find(uint64_t(keyHi) << 32 | keyLo);
    if (slot < 0 || !payloadCache_->IsInUse(slot)) return nullptr;
    // Marks the payload as used whether or not it is parsed again.
    const auto* bytes = static_cast<const uint8_t*>(payloadCache_->SlotData(slot));
    // The layer asks for the sub-keys of one element in a row: its payload
    // is parsed once for all of them.
    if (slot != parsedSlot_) {
        // Stays -1 if parsing fails, or the next call would use the half-read payload.
        parsedSlot_ = -1;
        const auto length = static_cast<size_t>(payloadCache_->GetUserValue(slot));
        if (!parsed_.Parse(bytes, length)) return nullptr;
        parsedSlot_ = slot;
    }
    const TrafficPayload& payload = parsed_;
    const uint8_t wanted = lo & 255;
    // Stops early because the sub-keys ascend: among 2, 5 and 9, a wanted 5 stops at position 1,
    // and a wanted 6 stops at 9 and finds nothing.
    int i = 0;
    while (i < payload.SubKeyCount() && payload.SubKey(i) < wanted) ++i;
    if (i == payload.SubKeyCount() || payload.SubKey(i) != wanted) return nullptr;
    count = payload.ItemCount(i) & 0xFF;
    return payload.Items(i);
}

bool TrafficStore::HasClass(int classCode) const {
    for (const auto& [number, area] : patterns_) {
        const auto& c = area->classes;
        if (std::find(c.begin(), c.end(), classCode) != c.end()) return true;
    }
    return false;
}

// Knows a closure only after GetEvent has read it as started; loading the file does not fill this
// set.
bool TrafficStore::IsBlockedElement(uint32_t lo, uint32_t hi) const {
    return blockedElements_.count(uint64_t(hi) << 32 | lo) != 0;
}

int TrafficStore::Query(const Rect& rect, ObjectCollector& collector, const QueryFilter* filter,
                        uint32_t kindMask) {
    ValidateNext();
    if (filter != nullptr && filter->CategoryBits() > kMaxEventScale) return 0;
    for (auto& [number, area] : events_) {
        area->index.Search(
            rect, kindMask,
            [](const Rect& r, uint32_t reference, uint32_t value, int areaNumber, int, void* user) {
                const TrafficObjectId id = TrafficObjectId::Event(reference & 0xFFFFFF, areaNumber);
                Rect bounds = r;
                static_cast<ObjectCollector*>(user)->Add(&bounds, static_cast<int64_t>(Key64(id)),
                                                         static_cast<int32_t>(value));
            },
            &collector);
    }
    return 0;
}

// Checks the id without touching the file. Its key is the byte offset of the record, so a number
// that falls between two records is refused before it can be read as one.
bool TrafficStore::Resolve(uint32_t lo, uint32_t hi, EventRef& ref) {
    const TrafficObjectId id{lo, hi};
    if (id.Class() != TrafficObjectId::kEventClass || eventCache_ == nullptr) return false;
    auto it = events_.find(id.Area());
    if (it == events_.end()) return false;
    const uint32_t offset = id.Key();
    const uint32_t end = it->second->header.eventsEnd;
    // Only the start of a record inside the record area names an event.
    if (offset < EventHeader::kSize || offset >= end ||
        (offset - EventHeader::kSize) % kTrafficEventBytes != 0) {
        return false;
    }
    ref.area = it->second.get();
    ref.number = it->first;
    ref.offset = offset;
    return true;
}

bool TrafficStore::ReadRecord(EventRef& ref) {
    const int slot = eventCache_->Find(Key64(ref.Id()));
    if (slot >= 0 && eventCache_->IsInUse(slot)) {
        ref.slot = slot;
        ref.record = TrafficEventRecord::Parse(static_cast<uint8_t*>(eventCache_->SlotData(slot)));
        return true;
    }
    uint8_t bytes[kTrafficEventBytes];
    const int n = static_cast<int>(kTrafficEventBytes);
    if (ref.area->file.ReadAt(ref.offset, bytes, n) != n) return false;
    ref.slot = -1;
    ref.record = TrafficEventRecord::Parse(bytes);
    return true;
}

bool TrafficStore::WriteRecord(EventRef& ref) {
    uint8_t bytes[kTrafficEventBytes];
    ref.record.Store(bytes);
    const int n = static_cast<int>(kTrafficEventBytes);
    // The cached copy has to follow, as ReadRecord prefers it to the file.
    if (ref.slot >= 0) std::memcpy(eventCache_->SlotData(ref.slot), bytes, n);
    return ref.area->file.WriteAt(ref.offset, bytes, n) == n;
}

bool TrafficStore::ReadEntry(EventArea& area, uint32_t recordOffset, RoadStateEntry& entry) {
    // Records and road states run in parallel: the third record, two record lengths after the
    // header, has index 2 and the third table entry.
    const uint32_t index = (recordOffset - EventHeader::kSize) / kTrafficEventBytes;
    uint8_t bytes[kRoadStateBytes];
    const int n = static_cast<int>(kRoadStateBytes);
    if (area.file.ReadAt(int64_t(area.header.roadTable) + int64_t(index) * n, bytes, n) != n) {
        return false;
    }
    entry = RoadStateEntry::Parse(bytes);
    return true;
}

bool TrafficStore::WriteEntry(EventArea& area, uint32_t recordOffset, const RoadStateEntry& entry) {
    const uint32_t index = (recordOffset - EventHeader::kSize) / kTrafficEventBytes;
    uint8_t bytes[kRoadStateBytes];
    entry.Store(bytes);
    const int n = static_cast<int>(kRoadStateBytes);
    return area.file.WriteAt(int64_t(area.header.roadTable) + int64_t(index) * n, bytes, n) == n;
}

// Takes an event out for good: record, index entry and closure. The state is added to, not set, so
// callers must first make sure that the record is not yet deleted. If the record cannot be
// written, the index and the closures are left alone; a failed index mark still lets the closure
// be withdrawn and shows only in the result.
bool TrafficStore::Retire(EventRef& ref) {
    ref.record.state = static_cast<uint8_t>(ref.record.state + TrafficEventRecord::kStateDeleted);
    if (!WriteRecord(ref)) return false;
    bool found = false;
    const int marked = ref.area->index.MarkDeleted(ref.offset, ref.record.x, ref.record.y, &found);
    blockedElements_.erase(ElementOf(ref.record, ref.number));
    RoadStateEntry entry;
    if (!ReadEntry(*ref.area, ref.offset, entry)) return false;
    if (entry.BlocksRoad()) blocked_.Remove(entry.roadId, entry.state & 15);
    // The entry stops being a closure, so the next Load does not bring the
    // deleted event's closure back.
    entry.state |= RoadStateEntry::kNotClosure;
    if (!WriteEntry(*ref.area, ref.offset, entry)) return false;
    return marked == 0 && found;
}

// True only for an event that has started and is not deleted. For others the out values may be
// filled all the same, so callers go by the result. A cached record past its end is retired here,
// which means that a lookup can write to the file.
bool TrafficStore::GetEvent(uint32_t lo, uint32_t hi, TrafficEventRecord& record,
                            RoadStateEntry& road, int& area) {
    EventRef ref;
    if (!Resolve(lo, hi, ref) || !ReadRecord(ref)) return false;
    TrafficEventRecord& r = ref.record;
    if (ref.slot >= 0) {
        if (!r.IsDeleted() && HasExpired(date_, r)) {
            Retire(ref);
            return false;
        }
    } else if (void* slot = eventCache_->Allocate(ref.Id().lo, ref.Id().hi, kTrafficEventBytes)) {
        r.Store(static_cast<uint8_t*>(slot));
        eventCache_->SetUserValue(slot, 0);
    }
    const bool started = !HasNotStarted(date_, r);
    if (r.IsClosure() && !r.IsDeleted() && started) {
        blockedElements_.insert(ElementOf(r, ref.number));
    }
    if (!ReadEntry(*ref.area, ref.offset, road)) return false;
    record = r;
    area = ref.number;
    return !r.IsDeleted() && started;
}

bool TrafficStore::DeleteEvent(uint32_t lo, uint32_t hi) {
    EventRef ref;
    if (!Resolve(lo, hi, ref) || !ReadRecord(ref) || ref.record.IsDeleted()) return false;
    return Retire(ref);
}

// The new dates decide what follows: an event now over is retired, one under way has its closure
// counted, one still ahead loses it for now. If it is 10 o'clock and the start moves from 8 to 12,
// the closure is lifted and the entry marked pending until a validation at 12 or later.
bool TrafficStore::SetEventDate(uint32_t lo, uint32_t hi, const TrafficDate& date, bool start) {
    EventRef ref;
    if (!Resolve(lo, hi, ref) || !ReadRecord(ref) || ref.record.IsDeleted()) return false;
    (start ? ref.record.start : ref.record.end) = date;
    if (HasExpired(date_, ref.record)) return Retire(ref);
    RoadStateEntry entry;
    if (!WriteRecord(ref) || !ReadEntry(*ref.area, ref.offset, entry)) return false;
    if (!HasNotStarted(date_, ref.record)) {
        // A pending entry stays pending until the next validation.
        if (entry.BlocksRoad()) blocked_.Add(entry.roadId, entry.state & 15);
        return true;
    }
    if (entry.BlocksRoad()) blocked_.Remove(entry.roadId, entry.state & 15);
    blockedElements_.erase(ElementOf(ref.record, ref.number));
    entry.state |= RoadStateEntry::kPending;
    return WriteEntry(*ref.area, ref.offset, entry);
}

// One area per call spreads the reading: with three areas waiting, SetDate handles the first and
// the next two queries the others.
void TrafficStore::ValidateNext() {
    if (toValidate_.empty()) return;
    const int number = *toValidate_.begin();
    toValidate_.erase(toValidate_.begin());
    ValidateArea(number);
}

// Goes through the records of the area, retiring those that expired and turning pending closures
// into active ones once their start has come. A record that cannot be read ends the pass.
void TrafficStore::ValidateArea(int number) {
    auto it = events_.find(number);
    if (it == events_.end() || eventCache_ == nullptr) return;
    EventArea& area = *it->second;
    for (uint32_t at = EventHeader::kSize; at + kTrafficEventBytes <= area.header.eventsEnd;
         at += kTrafficEventBytes) {
        EventRef ref;
        ref.area = &area;
        ref.number = number;
        ref.offset = at;
        if (!ReadRecord(ref)) break;
        if (ref.record.IsDeleted()) continue;
        if (HasExpired(date_, ref.record)) {
            Retire(ref);
            continue;
        }
        RoadStateEntry entry;
        if (!ReadEntry(area, at, entry)) continue;
        const bool closure = (entry.state & RoadStateEntry::kNotClosure) == 0;
        const bool pending = (entry.state & RoadStateEntry::kPending) != 0;
        if (!closure || !pending || HasNotStarted(date_, ref.record)) continue;
        // Clears the pending flag before BlocksRoad is asked, and the entry is written back so
        // that the next Load and Close count the closure too.
        entry.state &= 15;
        if (entry.BlocksRoad()) blocked_.Add(entry.roadId, entry.state);
        WriteEntry(area, at, entry);
    }
}

int TrafficStore::CurrentLevel(int area) const {
    auto it = patterns_.find(area);
    return it == patterns_.end() ? -1 : it->second->level;
}

int TrafficStore::WindowPosition(int area) const {
    auto it = patterns_.find(area);
    return it == patterns_.end() ? -1 : static_cast<int>(it->second->windowPosition);
}

std::vector<int> TrafficStore::PatternAreas() const {
    std::vector<int> out;
    for (const auto& [number, area] : patterns_) out.push_back(number);
    return out;
}

std::vector<int> TrafficStore::EventAreas() const {
    std::vector<int> out;
    for (const auto& [number, area] : events_) out.push_back(number);
    return out;
}

int TrafficStore::Query(const Rect& area, ObjectCollector& collector) {
    return Query(area, collector, nullptr, 0xFFFFFFFFu);
}

bool TrafficStore::FindEvent(int64_t id, TrafficEventData& out) {
    TrafficEventRecord record;
    RoadStateEntry road;
    int area = 0;
    const auto u = static_cast<uint64_t>(id);
    if (!GetEvent(static_cast<uint32_t>(u), static_cast<uint32_t>(u >> 32), record, road, area)) {
        return false;
    }
    record.Store(out.record.data());
    road.Store(out.extra.data());
    out.value = area;
    return true;
}

// The id is a road element in the form of ElementOf, not an event id.
bool TrafficStore::ListsRoad(int64_t roadId) {
    const auto u = static_cast<uint64_t>(roadId);
    return IsBlockedElement(static_cast<uint32_t>(u), static_cast<uint32_t>(u >> 32));
}

bool TrafficStore::SetEventTime(int64_t id, const TrafficEventTime& time) {
    const auto u = static_cast<uint64_t>(id);
    const TrafficDate date{static_cast<uint8_t>(time.year % 100), static_cast<uint8_t>(time.month),
                           static_cast<uint8_t>(time.day), static_cast<uint8_t>(time.hour)};
    return SetEventDate(static_cast<uint32_t>(u), static_cast<uint32_t>(u >> 32), date, time.start);
}

int32_t TrafficStore::SlotMinutes() const {
    return patterns_.empty() ? 0 : patterns_.begin()->second->header.slotMinutes;
}

// On success the payload slot is referenced, so the entries stay in place while the table is in
// use; the reference goes back to the cache named in owner. On failure the table is empty.
bool TrafficStore::FindSegments(int64_t reference, TrafficSegmentTable& table) {
    table = TrafficSegmentTable{};
    const auto u = static_cast<uint64_t>(reference);
    int count = 0;
    const uint8_t* items =
        GetItems(static_cast<uint32_t>(u), static_cast<uint32_t>(u >> 32), count);
    if (items == nullptr || count == 0 || !payloadCache_->AddRef(items)) return false;
    table.count = static_cast<uint8_t>(count);
    table.entries = items;
    table.owner = payloadCache_.get();
    return true;
}

void TrafficStore::RemoveEvent(int64_t id) {
    const auto u = static_cast<uint64_t>(id);
    DeleteEvent(static_cast<uint32_t>(u), static_cast<uint32_t>(u >> 32));
}

DateTime TrafficStore::GetDate() {
    if (!IsValidTrafficDate(date_)) return DateTime();
    return DateTime(2000 + date_.year, date_.month, date_.day, date_.hour, 0, 0);
}

// Posts one download job per area and returns; the results come through TakeDownloads. Areas with
// events loaded send their file's data version, the other area folders send 0.
void TrafficStore::RequestOnlineUpdate() {
    onlineState_ = kOnlinePending;
    if (worker_ == nullptr || folders_ == nullptr) return;
    auto post = [&](int area, uint32_t mapId, uint32_t version) {
        TrafficJob job;
        job.type = TrafficJob::kDownload;
        // The area goes into the low byte that the map id gives up: area 5 with map id 0x12345678
        // gives 0x12345605. ApplyDownloads takes the two apart again.
        job.idLo = uint32_t(area) | (mapId & 0xFFFFFF00u);
        job.idHi = version;
        const std::string folder = JoinPath(folders_->Base(), MapFolderSet::AreaIndexToCode(area));
        job.path = JoinPath(folder, kNewEventFile);
        worker_->PostJob(job);
    };
    for (const auto& [number, area] : events_) {
        post(number, area->header.mapId, area->header.dataVersion);
    }
    for (const std::string& name : folders_->Folders()) {
        const int index = MapFolderSet::AreaCodeToIndex(name);
        if (index <= 0 || events_.count(index) != 0) continue;
        post(index, graphMapId_, 0);
    }
}

void TrafficStore::TakeDownloads() {
    if (worker_ == nullptr) return;
    std::vector<TrafficJob> jobs;
    worker_->TakeDownloads(jobs);
    ApplyDownloads(jobs);
}

// With several jobs the state is that of the last one. Status 0 leaves the present file, status 1
// brings a new one to be checked and put in place. An empty list returns early, which spares a
// needless Close and Load.
void TrafficStore::ApplyDownloads(const std::vector<TrafficJob>& jobs) {
    if (jobs.empty()) return;
    // No "tj.1" may be open while one is replaced.
    Close();
    for (const TrafficJob& job : jobs) {
        if (job.type != TrafficJob::kDownload) continue;
        switch (job.status) {
            case kTrafficServiceBusy:
                onlineState_ = kOnlineBusy;
                break;
            case kTrafficServiceRefused:
                onlineState_ = kOnlineRefused;
                break;
            case kTrafficBadReply:
                onlineState_ = kOnlineBadReply;
                break;
            case kTrafficNoService:
                onlineState_ = kOnlineNoService;
                break;
            case 0:
                onlineState_ = kOnlineOk;
                lastOnline_ = DateTime::Now();
                break;
            case 1: {
                const std::string target = job.path.substr(0, job.path.size() - 4);
                const bool named =
                    job.path.size() > 4 && job.path.compare(job.path.size() - 4, 4, ".new") == 0;
                // The new file is checked before it replaces the old, against the map id and area
                // packed into idLo.
                if (!named || CheckNewEventFile(job.path, job.idLo & 0xFFFFFF00u,
                                                int(job.idLo & 0xFF)) != 0) {
                    onlineState_ = kOnlineBadReply;
                } else if (platform::ReplaceFile(job.path, target) != 0) {
                    onlineState_ = kOnlineNone;
                } else {
                    onlineState_ = kOnlineOk;
                    lastOnline_ = DateTime::Now();
                }
                if (named) platform::DeleteFile(job.path);
                break;
            }
            default:
                onlineState_ = kOnlineNone;
                break;
        }
    }
    Load();
    // Newly loaded areas start at level 0, so the known slot has to be given to them again.
    SetTimeSlot(slot_, dayIndex_);
}
