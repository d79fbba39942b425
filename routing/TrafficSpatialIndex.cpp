/*
 * Opens a tree from its header, then answers rectangle searches and marks single entries deleted.
 * The first Search copies the tree into nodes_ and entries_ through Decode, and SearchDecoded then
 * works on that copy; if a page cannot be decoded, Walk goes through the cached pages instead.
 * MarkDeleted uses Walk too, since it has to change the page itself, and drops the copy once an
 * entry was marked. A page obtained from ReadPage carries a cache reference, so it must be given
 * back with ReleasePage.
 */
#include "routing/TrafficSpatialIndex.h"

#include "base/ByteOrder.h"
#include "base/File.h"
#include "base/SlotCache.h"

namespace {

Rect ReadRect(const uint8_t* p) {
    return Rect{static_cast<int32_t>(ReadLe32(p)), static_cast<int32_t>(ReadLe32(p + 4)),
                static_cast<int32_t>(ReadLe32(p + 8)), static_cast<int32_t>(ReadLe32(p + 12))};
}

// The upper 13 bits are ignored: a kind word of 0x0A gives 10 & 7 = 2, a leaf, while a masked
// value of 0 or 3 to 7 means an inner page.
bool IsLeafKind(uint16_t kindWord) {
    const int kind = kindWord & 7;
    return kind == 1 || kind == 2;
}

}  // namespace

// The state of one walk, shared by all its recursion levels. error keeps the first fault met below
// the root, so later ones do not replace it.
struct TrafficSpatialIndex::Visit {
    Rect query;
    uint32_t mask = 0;
    HitCallback callback = nullptr;
    void* user = nullptr;
    // MarkDeleted: the reference to mark.
    bool marking = false;
    uint32_t reference = 0;
    bool found = false;
    int error = 0;
    // Offsets of the pages from the root down to the one being visited.
    uint32_t path[kMaxDepth + 1] = {};
};

int TrafficSpatialIndex::Open(File* file, uint32_t offset, int area, int classCode) {
    // Closing first means that a failed Open leaves the index closed, not on its former file.
    Reset();
    if (file == nullptr || !file->IsOpen()) return kNotOpen;
    uint8_t header[kHeaderBytes];
    if (file->ReadAt(offset, header, kHeaderBytes) != static_cast<int>(kHeaderBytes)) {
        return kShortHeader;
    }
    const uint32_t pageSize = ReadLe32(header);
    const uint32_t root = ReadLe32(header + 8);
    if (pageSize < kMinPageSize || pageSize > kMaxPageSize) return kBadFormat;
    // The test for root >= 60 keeps the unsigned subtraction from wrapping. With pages of 4096
    // bytes, roots at 8192 and at 4156 (60 + 4096) pass, 5000 does not.
    const bool aligned = root % pageSize == 0 || (root >= 60 && (root - 60) % pageSize == 0);
    if (!aligned || root > file->GetSize() || root >= kOffsetLimit) return kBadFormat;
    file_ = file;
    offset_ = offset;
    pageSize_ = pageSize;
    root_ = root;
    bounds_ = ReadRect(header + 44);
    area_ = area & 63;
    class_ = classCode & 15;
    return 0;
}

void TrafficSpatialIndex::Reset() {
    DropDecoded();
    file_ = nullptr;
    offset_ = 0;
    pageSize_ = 0;
    root_ = 0;
    bounds_ = Rect{};
}

uint8_t* TrafficSpatialIndex::ReadPage(uint32_t offset, int& error) {
    if (offset >= kOffsetLimit) {
        error = kSeekFailed;
        return nullptr;
    }
    // The offset takes the low 22 bits of the key, the area the next 6 and the class the top 4:
    // offset 0x1000, area 5 and class 3 give 0x31401000. An offset of 4 MiB would run into the
    // area bits, hence the limit above.
    const uint32_t keyLow = offset | (static_cast<uint32_t>(area_ | (class_ << 6)) << 22);
    uint8_t* page = nullptr;
    const int slot = cache_.Find(keyLow);
    if (slot >= 0) {
        page = static_cast<uint8_t*>(cache_.SlotData(slot));
    } else {
        page = static_cast<uint8_t*>(cache_.Allocate(keyLow, 0, pageSize_));
        if (page == nullptr) {
            error = kNotOpen;
            return nullptr;
        }
        const int n = static_cast<int>(pageSize_);
        const int got = file_->ReadAt(offset, page, n);
        if (got != n) {
            cache_.SetUserValue(page, -1);
            error = got < 0 || file_->GetStatus() == File::kSeekFailed ? kSeekFailed : kShortRead;
            return nullptr;
        }
        cache_.SetUserValue(page, 0);
    }
    // The reference keeps the slot from being reused while the caller, which may recurse into
    // further pages, still reads this one.
    if (page == nullptr || !cache_.AddRef(page)) {
        error = kNotOpen;
        return nullptr;
    }
    ++pagesVisited_;
    return page;
}

void TrafficSpatialIndex::ReleasePage(const uint8_t* page) { cache_.Release(page); }

// Returns only the fault of this page; faults below it go to visit.error, and the siblings are
// still visited. The page stays referenced during the recursion, so a walk holds one page for each
// level it is down.
int TrafficSpatialIndex::Walk(Visit& visit, uint32_t offset, int depth) {
    // A child that is its own ancestor would loop for ever.
    if (depth > kMaxDepth) return kBadFormat;
    for (int i = 0; i < depth; ++i) {
        if (visit.path[i] == offset) return kBadFormat;
    }
    visit.path[depth] = offset;
    int error = 0;
    uint8_t* page = ReadPage(offset, error);
    if (page == nullptr) return error;
    const uint16_t kindWord = ReadLe16(page);
    const uint32_t count = ReadLe16(page + 2);
    // With 128-byte pages, 5 entries fill exactly 8 + 5 * 24 = 128 bytes and a count of 6 is
    // refused.
    if (kPageHeaderBytes + uint64_t(count) * kEntryBytes > pageSize_) {
        ReleasePage(page);
        return kShortRead;
    }
    const uint8_t* entry = page + kPageHeaderBytes;
    if (IsLeafKind(kindWord)) {
        const bool masks = (kindWord & 7) == 2;
        for (uint32_t i = 0; i < count; ++i, entry += kEntryBytes) {
            const uint32_t reference = ReadLe32(entry + 16);
            const uint32_t value = ReadLe32(entry + 20);
            if (visit.marking) {
                // An entry already marked has bit 31 set and so does not match the plain reference
                // again.
                if (reference != visit.reference) continue;
                // The page is written back whole at its own offset; a page
                // whose stored offset is not where it was read from is not
                // written anywhere.
                uint8_t* stored = page + (entry - page) + 16;
                StoreLe32(stored, reference | kDeletedBit);
                const bool placed = ReadLe32(page + 4) == offset && offset != 0;
                const int n = static_cast<int>(pageSize_);
                if (!placed || file_->WriteAt(offset, page, n) != n) {
                    StoreLe32(stored, reference);
                    if (visit.error == 0) visit.error = kWriteFailed;
                } else {
                    visit.found = true;
                }
                break;
            }
            const uint8_t kindNumber = value & 0xFF;
            // In a kind-number leaf the number becomes a bit, so 5 tests as 0x20; a number of 32
            // or more cannot be shifted and matches no mask.
            const uint32_t test = masks ? value : (kindNumber < 32 ? 1u << kindNumber : 0);
            if ((test & visit.mask) == 0 || (reference & kDeletedBit) != 0) continue;
            const Rect rect = ReadRect(entry);
            if (!rect.Intersects(visit.query)) continue;
            visit.callback(rect, reference, value, area_, class_, visit.user);
        }
    } else {
        for (uint32_t i = 0; i < count; ++i, entry += kEntryBytes) {
            const uint32_t value = ReadLe32(entry + 20);
            // MarkDeleted leaves the mask at 0, so a marking walk goes by the rectangles alone.
            if (!visit.marking && (value & visit.mask) == 0) continue;
            if (!ReadRect(entry).Intersects(visit.query)) continue;
            const int rc = Walk(visit, ReadLe32(entry + 16), depth + 1);
            if (rc != 0 && visit.error == 0) visit.error = rc;
        }
    }
    ReleasePage(page);
    return 0;
}

void TrafficSpatialIndex::DropDecoded() {
    nodes_.clear();
    entries_.clear();
    decoded_ = false;
    undecodable_ = false;
}

// Appends this page's node before those of its children, so the root becomes node 0. The vectors
// grow during the recursion and may move, which is why nodes and entries are reached by index and
// not through kept pointers.
bool TrafficSpatialIndex::Decode(uint32_t offset, int depth, uint32_t* path, uint32_t& node) {
    // The same faults as Walk refuses, and no copy larger than the pages
    // the offsets can reach (a page shared by many parents is copied each
    // time it is reached).
    constexpr size_t kMostEntries = kOffsetLimit / kEntryBytes;
    if (depth > kMaxDepth) return false;
    for (int i = 0; i < depth; ++i) {
        if (path[i] == offset) return false;
    }
    path[depth] = offset;
    int error = 0;
    uint8_t* page = ReadPage(offset, error);
    if (page == nullptr) return false;
    const uint16_t kindWord = ReadLe16(page);
    const uint32_t count = ReadLe16(page + 2);
    if (kPageHeaderBytes + uint64_t(count) * kEntryBytes > pageSize_ ||
        entries_.size() + count > kMostEntries) {
        ReleasePage(page);
        return false;
    }
    node = uint32_t(nodes_.size());
    nodes_.push_back(Node{uint32_t(entries_.size()), count, IsLeafKind(kindWord),
                          (kindWord & 7) == 2});
    const uint8_t* entry = page + kPageHeaderBytes;
    for (uint32_t i = 0; i < count; ++i, entry += kEntryBytes) {
        entries_.push_back(Entry{ReadRect(entry), ReadLe32(entry + 16), ReadLe32(entry + 20)});
    }
    // Everything needed has been copied, so unlike Walk this holds no page while it recurses.
    ReleasePage(page);
    if (nodes_[node].leaf) return true;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t child = 0;
        if (!Decode(entries_[nodes_[node].first + i].reference, depth + 1, path, child)) {
            return false;
        }
        entries_[nodes_[node].first + i].reference = child;
    }
    return true;
}

// As Walk does over the pages, in the same order.
void TrafficSpatialIndex::SearchDecoded(const Visit& visit, uint32_t node) {
    ++pagesVisited_;
    const Node& n = nodes_[node];
    const Entry* entry = entries_.data() + n.first;
    if (n.leaf) {
        for (uint32_t i = 0; i < n.count; ++i, ++entry) {
            const uint8_t kindNumber = entry->value & 0xFF;
            const uint32_t test = n.masks ? entry->value : (kindNumber < 32 ? 1u << kindNumber : 0);
            if ((test & visit.mask) == 0 || (entry->reference & kDeletedBit) != 0) continue;
            if (!entry->rect.Intersects(visit.query)) continue;
            visit.callback(entry->rect, entry->reference, entry->value, area_, class_, visit.user);
        }
        return;
    }
    for (uint32_t i = 0; i < n.count; ++i, ++entry) {
        if ((entry->value & visit.mask) == 0 || !entry->rect.Intersects(visit.query)) continue;
        SearchDecoded(visit, entry->reference);
    }
}

int TrafficSpatialIndex::Search(const Rect& query, uint32_t kindMask, HitCallback callback,
                                void* user) {
    pagesVisited_ = 0;
    if (file_ == nullptr) return kNotOpen;
    if (!query.Intersects(bounds_) || callback == nullptr) return 0;
    Visit visit;
    visit.query = query;
    visit.mask = kindMask;
    visit.callback = callback;
    visit.user = user;
    // One failed attempt is remembered in undecodable_, or every search would decode up to the bad
    // page again; Reset and a successful marking clear it.
    if (!decoded_ && !undecodable_) {
        uint32_t root = 0;
        decoded_ = Decode(root_, 0, visit.path, root);
        // The pages read for the copy do not count as visits of this search.
        pagesVisited_ = 0;
        if (!decoded_) {
            DropDecoded();
            undecodable_ = true;
        }
    }
    if (decoded_) {
        SearchDecoded(visit, 0);
        return 0;
    }
    const int rc = Walk(visit, root_, 0);
    return visit.error != 0 ? visit.error : rc;
}

int TrafficSpatialIndex::MarkDeleted(uint32_t reference, int32_t x, int32_t y, bool* found) {
    pagesVisited_ = 0;
    if (found != nullptr) *found = false;
    if (file_ == nullptr) return kNotOpen;
    Visit visit;
    visit.query = Rect{x, y, x, y};
    visit.marking = true;
    visit.reference = reference;
    const int rc = Walk(visit, root_, 0);
    // The copy still has the entry as live, so the next Search must decode the pages again.
    if (visit.found) DropDecoded();
    if (found != nullptr) *found = visit.found;
    return visit.error != 0 ? visit.error : rc;
}
