#include "routing/UserTrafficStore.h"

#include <cstring>
#include <vector>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "base/PagedFile.h"
#include "base/Path.h"
#include "mapdata/ContainerHeader.h"
#include "platform/files.h"

namespace {

constexpr char kBaseName[] = "tj";
constexpr char kDataExtension[] = ".usr";
constexpr char kIndexExtension[] = ".usr1";
constexpr char kDamagedSuffix[] = ".damaged";
constexpr int kMaxDamagedNames = 100;

}  // namespace

UserEventRecord UserEventRecord::Parse(const uint8_t* b) {
    return UserEventRecord{TrafficEventRecord::Parse(b), ReadLe32(b + 48), ReadLe32(b + 52)};
}

void UserEventRecord::Store(uint8_t* b) const {
    event.Store(b);
    StoreLe32(b + 48, mapId);
    StoreLe32(b + 52, area);
}

UserTrafficStore::UserTrafficStore(std::string folder, uint32_t capacity)
    : folder_(std::move(folder)),
      path_(JoinPath(folder_, std::string(kBaseName) + kDataExtension)),
      newCapacity_(capacity),
      index_(kBaseName, kIndexExtension, kTrafficJamIndexMagic, kVersionWord, kVersionWord) {
    index_.SetFolder(folder_);
}

UserTrafficStore::~UserTrafficStore() { Close(); }

void UserTrafficStore::Close() {
    index_.CloseFile();
    pages_.reset();
}

int UserTrafficStore::CheckHeader(const uint8_t* b, uint32_t fileSize) {
    const ContainerHeader h = ContainerHeader::Parse(b);
    char magic[ContainerHeader::kMagicSize] = {};
    std::memcpy(magic, kTrafficJamIndexMagic.data(), kTrafficJamIndexMagic.size());
    if (HeaderChecksum(b, 0, 20) != h.headerSum || std::memcmp(h.magic, magic, sizeof magic) != 0) {
        return kBadFile;
    }
    if (h.mark != ContainerHeader::kMark) return kBadMark;
    if ((ReadLe32(b + 16) & 0xFFFF0000u) != kVersionWord) return kBadVersion;
    const uint32_t first = ReadLe32(b + 28);
    const uint32_t count = ReadLe32(b + 36);
    const uint32_t capacity = ReadLe32(b + 40);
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
    freeHead_ = head;
    firstSlot_ = first;
    roadTable_ = table;
    count_ = count;
    capacity_ = capacity;
    if (head != kNoSlot && !IsSlot(head)) return kBadFile;
    return 0;
}

bool UserTrafficStore::IsSlot(uint32_t offset) const {
    return offset >= firstSlot_ && offset < roadTable_ && (offset - firstSlot_) % kSlotBytes == 0;
}

int UserTrafficStore::Open(bool create) {
    Close();
    File file;
    if (file.Open(path_, create ? File::kModeCreateAlways : File::kModeReadWrite) != File::kOk) {
        return kOpenFailed;
    }
    const uint32_t size = file.GetSize();
    bool fresh = false;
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
    index_.Open(create || fresh, kBaseName, kCacheBytes);
    return 0;
}

int UserTrafficStore::OpenOrReplace(std::string* movedTo) {
    if (movedTo != nullptr) movedTo->clear();
    const int first = Open(false);
    if (first == 0) return 0;
    if (IsFile(path_)) {
        int moved = -1;
        std::string target;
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

int UserTrafficStore::Format() {
    if (pages_ == nullptr) return kClosed;
    pages_->SetWriteThrough(false);
    freeHead_ = capacity_ == 0 ? kNoSlot : firstSlot_;
    std::vector<uint8_t> slot(kSlotBytes, 0);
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

int UserTrafficStore::AddEvent(const UserEventRecord& record, const RoadStateEntry& road,
                               uint32_t& slot) {
    if (pages_ == nullptr) return kEventClosed;
    if (freeHead_ == kNoSlot || !IsSlot(freeHead_)) return kNoRoom;
    uint8_t link[4];
    if (pages_->Read(freeHead_, link, 4) != 4) return kNoRoom;
    const uint32_t next = ReadLe32(link);
    if (next != kNoSlot && !IsSlot(next)) return kNoRoom;
    uint8_t bytes[UserEventRecord::kSize];
    record.Store(bytes);
    uint8_t roadBytes[kRoadStateBytes];
    road.Store(roadBytes);
    const uint32_t at = freeHead_;
    const uint32_t roadAt = roadTable_ + (at - firstSlot_) / kSlotBytes * kRoadStateBytes;
    if (pages_->Write(at, bytes, sizeof bytes) != int(sizeof bytes) ||
        pages_->Write(roadAt, roadBytes, sizeof roadBytes) != int(sizeof roadBytes)) {
        return kEventShortWrite;
    }
    freeHead_ = next;
    ++count_;
    if (WriteHeader() != 0) return kEventShortWrite;
    if (index_.IsOpen()) index_.InsertAt(at, record.event.type, record.event.x, record.event.y);
    slot = at;
    return 0;
}

int UserTrafficStore::DeleteEvent(uint32_t slot) {
    if (pages_ == nullptr) return kEventClosed;
    if (!IsSlot(slot)) return kNoRoom;
    uint8_t bytes[UserEventRecord::kSize];
    if (pages_->Read(slot, bytes, sizeof bytes) != int(sizeof bytes)) return kEventShortRead;
    const UserEventRecord record = UserEventRecord::Parse(bytes);
    uint8_t link[4];
    StoreLe32(link, freeHead_);
    if (pages_->Write(slot, link, 4) != 4) return kEventShortWrite;
    freeHead_ = slot;
    if (count_ > 0) --count_;
    if (WriteHeader() != 0) return kEventShortWrite;
    if (index_.IsOpen()) index_.RemoveAt(slot, record.event.x, record.event.y);
    return 0;
}

int UserTrafficStore::ReadEvent(uint32_t slot, UserEventRecord& record, RoadStateEntry& road) {
    if (pages_ == nullptr) return kEventClosed;
    if (!IsSlot(slot)) return kNoRoom;
    uint8_t bytes[UserEventRecord::kSize];
    uint8_t roadBytes[kRoadStateBytes];
    const uint32_t roadAt = roadTable_ + (slot - firstSlot_) / kSlotBytes * kRoadStateBytes;
    if (pages_->Read(slot, bytes, sizeof bytes) != int(sizeof bytes) ||
        pages_->Read(roadAt, roadBytes, sizeof roadBytes) != int(sizeof roadBytes)) {
        return kEventShortRead;
    }
    record = UserEventRecord::Parse(bytes);
    road = RoadStateEntry::Parse(roadBytes);
    return 0;
}
