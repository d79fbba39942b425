// The user's own traffic events: the paged file "tj.usr" in the add-ins
// folder (48-byte header, capacity slots of 56 bytes, then one 8-byte road
// state entry per slot) and its R-tree "tj.usr1" over the events' points.
//
// Header: magic "VELMOR_TJ_RT", mark, version word 0x00060000, header sum at
// 20; u32 free-list head (slot offset, or 0xFFFFFFFF) at 24, first slot (48)
// at 28, road state table at 32, events in use at 36, capacity at 40, sum of
// bytes 24..43 at 44. A free slot holds the offset of the next free one in
// its first 4 bytes; a used slot a UserEventRecord.
//
// A damaged file is never thrown away: OpenOrReplace moves it aside under a
// new name before it starts an empty one.
//
// Threads: the owner's thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mapdata/RTreeIndex.h"
#include "routing/TrafficFiles.h"

class PagedFile;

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

class UserTrafficStore {
public:
    static constexpr uint32_t kHeaderBytes = 48;
    static constexpr uint32_t kFirstSlot = 48;
    static constexpr uint32_t kSlotBytes = 56;
    static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
    static constexpr uint32_t kVersionWord = 0x00060000;
    static constexpr uint32_t kDefaultCapacity = 200;
    static constexpr int kPageBytes = 4096;
    static constexpr int kCacheBytes = 16384;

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
    // `capacity` slots.
    explicit UserTrafficStore(std::string folder, uint32_t capacity = kDefaultCapacity);
    ~UserTrafficStore();
    UserTrafficStore(const UserTrafficStore&) = delete;
    UserTrafficStore& operator=(const UserTrafficStore&) = delete;

    // Opens "tj.usr" (created when missing; with `create` emptied first),
    // formats an empty file, checks an existing one, then opens "tj.usr1".
    // 0; kOpenFailed; kCannotSize or kShortWrite for a new file;
    // kShortHeader; kBadFile (header sum or magic, tail sum, size or count);
    // kBadMark; kBadVersion. A failed check leaves the file as it was.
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
    void Close();
    bool IsOpen() const { return pages_ != nullptr; }

    // Puts the event in the head slot of the free list; its offset in `slot`.
    // 0, kEventClosed, kNoRoom (no free slot, or its link unreadable),
    // kEventShortRead or kEventShortWrite.
    int AddEvent(const UserEventRecord& record, const RoadStateEntry& road, uint32_t& slot);
    // Pushes a used slot back on the free list. 0, kEventClosed, kNoRoom for
    // an offset that is no slot, short read/write codes.
    int DeleteEvent(uint32_t slot);
    // 0, kEventClosed, kNoRoom for an offset that is no slot, kEventShortRead.
    int ReadEvent(uint32_t slot, UserEventRecord& record, RoadStateEntry& road);

    uint32_t FreeHead() const { return freeHead_; }
    uint32_t RoadTable() const { return roadTable_; }
    uint32_t Count() const { return count_; }
    uint32_t Capacity() const { return capacity_; }
    const std::string& Path() const { return path_; }
    RTreeIndex& Index() { return index_; }

private:
    int CheckHeader(const uint8_t* bytes, uint32_t fileSize);
    bool IsSlot(uint32_t offset) const;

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
};
