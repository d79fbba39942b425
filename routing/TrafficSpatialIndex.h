// The small paged R-tree inside a traffic file: one per road class and
// traffic level in "ti.2", one over the events of "tj.1". It lives at an
// absolute offset of its file, is never grown, and its only change in place
// is marking a leaf entry deleted. Pages are read through a SlotCache shared
// by every index of the store, keyed by page offset, area and class.
//
// At the index offset, a 60-byte header: u32 page size P (128..65536) at 0,
// u32 root page offset at 8, the bounds x0 y0 x1 y1 at 44. A page: u16 kind
// word (low 3 bits 1 or 2: leaf, else inner), u16 entry count n, u32 the
// page's own offset, then n entries of 24 bytes: rectangle, u32 reference
// (child page, or the object's key with bit 31 marking it deleted), u32
// value (kind mask; in a leaf of kind 1 a kind number 0..31).
//
// Refused rather than trusted: page offsets at or above 4 MiB (they would
// mix up cache keys), pages whose entries overrun them, a child that is one
// of its own ancestors, and trees deeper than kMaxDepth. A page of P bytes
// takes a run of ceil(P / slot size) cache slots, so pages above one slot
// never overrun their memory.
//
// The first search decodes the whole tree into memory (it is at most the
// 4 MiB the offsets can reach), and later searches walk that copy instead of
// the cached pages; a tree with a page that cannot be read is not copied and
// is searched through the pages each time, so that every search reports it.
// Marking an entry deleted drops the copy.
//
// Threads: the owner's thread only (the UI thread), like the cache.
#pragma once

#include <cstdint>
#include <vector>

#include "mapdata/Rect.h"

class File;
class SlotCache;

class TrafficSpatialIndex {
public:
    static constexpr int kNotOpen = -1;
    static constexpr int kSeekFailed = -2;
    static constexpr int kShortRead = -3;
    static constexpr int kShortHeader = -4;
    static constexpr int kWriteFailed = -5;
    static constexpr int kBadFormat = -7;
    static constexpr uint32_t kHeaderBytes = 60;
    static constexpr uint32_t kEntryBytes = 24;
    static constexpr uint32_t kPageHeaderBytes = 8;
    static constexpr uint32_t kMinPageSize = 128;
    static constexpr uint32_t kMaxPageSize = 65536;
    static constexpr uint32_t kOffsetLimit = 1u << 22;
    static constexpr uint32_t kDeletedBit = 0x80000000u;
    static constexpr int kMaxDepth = 32;

    // Called for each hit with the entry's rectangle, reference and value,
    // the index's area and class, and the caller's value.
    using HitCallback = void (*)(const Rect& rect, uint32_t reference, uint32_t value, int area,
                                 int classCode, void* user);

    // A closed index reading pages through `cache` (not owned).
    explicit TrafficSpatialIndex(SlotCache& cache) : cache_(cache) {}
    TrafficSpatialIndex(const TrafficSpatialIndex&) = delete;
    TrafficSpatialIndex& operator=(const TrafficSpatialIndex&) = delete;

    // Reads the header at `offset` of `file` (not owned; it must stay open
    // while the index is). 0; kNotOpen when the file is not open;
    // kShortHeader when 60 bytes cannot be read; kBadFormat when P is outside
    // 128..65536, the root offset is neither a multiple of P nor 60 more than
    // one, lies beyond the end of the file or at 4 MiB or above.
    int Open(File* file, uint32_t offset, int area, int classCode);
    // Closed again; the file and offset are forgotten.
    void Reset();
    bool IsOpen() const { return file_ != nullptr; }

    // Reports every live leaf entry whose kind is in `kindMask` and whose
    // rectangle meets `query` (shared edges count), depth first. A page that
    // cannot be read ends only its own branch. 0, or the code of the first
    // page that failed (the other branches were still searched); kNotOpen
    // when closed.
    int Search(const Rect& query, uint32_t kindMask, HitCallback callback, void* user);

    // Marks the first leaf entry with this reference, under the point, as
    // deleted and writes its page back at the page's own offset. 0 (also
    // when no entry matched: see `found`), a page read code, or
    // kWriteFailed: the write failed, and the cached page is left as the
    // file has it, so the entry stays live everywhere.
    int MarkDeleted(uint32_t reference, int32_t x, int32_t y, bool* found = nullptr);

    const Rect& Bounds() const { return bounds_; }
    uint32_t PageSize() const { return pageSize_; }
    uint32_t RootOffset() const { return root_; }
    // Pages visited by the last Search or MarkDeleted.
    int PagesVisited() const { return pagesVisited_; }

private:
    struct Visit;
    // The page at `offset`, referenced in the cache (release with
    // ReleasePage), or null with `error` set.
    uint8_t* ReadPage(uint32_t offset, int& error);
    void ReleasePage(const uint8_t* page);
    int Walk(Visit& visit, uint32_t offset, int depth);

    // The decoded tree: nodes in depth-first order, each with its run of
    // entries; an inner entry's reference is the index of its child node.
    struct Node {
        uint32_t first = 0;
        uint32_t count = 0;
        bool leaf = false;
        bool masks = false;  // a leaf whose values are kind masks
    };
    struct Entry {
        Rect rect;
        uint32_t reference = 0;
        uint32_t value = 0;
    };
    // Decodes the tree below the page at offset; false on any fault.
    bool Decode(uint32_t offset, int depth, uint32_t* path, uint32_t& node);
    void SearchDecoded(const Visit& visit, uint32_t node);
    void DropDecoded();
    std::vector<Node> nodes_;
    std::vector<Entry> entries_;
    bool decoded_ = false;
    bool undecodable_ = false;

    SlotCache& cache_;
    File* file_ = nullptr;
    uint32_t offset_ = 0;
    uint32_t pageSize_ = 0;
    uint32_t root_ = 0;
    Rect bounds_;
    int area_ = 0;
    int class_ = 0;
    int pagesVisited_ = 0;
};
