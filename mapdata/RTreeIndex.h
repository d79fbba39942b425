// A writable spatial index file: a paged R-tree of rectangles, each with a
// 32-bit record id and a kind, kept in fixed-size pages read and written
// through a PagedFile. The GPS track logs, the user POI database and the
// traffic-jam store each own one, configured with their own base name,
// extension, magic and version.
//
// File layout (little-endian):
//   page 0, bytes 0..75: the header (ContainerHeader, then the u32 fields
//     pageSize, height, rootPage, fileSize, leafPages, leafPagesAllocated,
//     innerPages, innerPagesAllocated, leafEntries, leafSlots, innerEntries,
//     innerSlots, tailSum at 24, 28, ... 72);
//   page 0, bytes 76..87: the split record, zero unless a page split is
//     being written (see below); the rest of page 0 is unused;
//   pages at multiples of pageSize: byte 0 kind (1 leaf, 2 inner), u16 entry
//     count at 2, u32 own offset at 4, then 24-byte entries
//     {x0, y0, x1, y1, u32 record id or child offset, u32 kind or kind mask}.
//     A page is read with as many entries as fit ((pageSize - 8) / 24, 21
//     in 512 bytes); this index fills pages to one less and splits beyond.
//
// Crash safety. Every change is first built in memory and then written in an
// order that keeps the file usable at every step, the header last:
// - an insertion without a split enlarges the ancestors before it writes the
//   leaf, so a cut write leaves at most an ancestor a little too large;
// - an insertion that splits pages first writes the split record (the file
//   length before the split and the leaf being split), then the new pages at
//   the end of the file, then the existing pages, then the header, and then
//   clears the record. Opening a file whose split record is set finishes the
//   job: when the header was written only the record is cleared; otherwise
//   the inner levels are rebuilt from the leaf pages, the new leaf losing the
//   entries that the old, unsplit leaf still holds.
// This holds when each write reaches the file in order, which is the case
// in write-through mode (the default); with write-through off the cache may
// write pages back in any order, and the header is written once, when
// write-through comes back on or the file closes. Insertions then change
// the pages kept decoded (see below) where they lie, and a changed page is
// encoded into the cache once: before a search, when the kept pages are
// forgotten, when write-through comes back on or when the file closes. The
// file flushed holds the bytes the same batch written through leaves.
//
// Searches. While the whole file fits in the page cache the owner asked for,
// the pages a search reads stay decoded in memory until the next write, so
// that later searches test the rectangles in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "mapdata/Rect.h"

class File;
class PagedFile;

class RTreeIndex {
public:
    // Result codes.
    static constexpr int kBadKind = 7;
    static constexpr int kCannotOpen = 8;
    static constexpr int kShortPage = 9;
    static constexpr int kShortHeaderWrite = 10;
    static constexpr int kCannotSize = 11;
    static constexpr int kBadVersion = 12;
    static constexpr int kBadFile = 13;
    static constexpr int kBadCount = 14;
    static constexpr int kNotFound = 15;
    static constexpr int kBadPageOffset = 16;
    static constexpr int kBadMark = 21;
    static constexpr int kNotOpen = 22;
    static constexpr int kNotEmpty = 23;

    static constexpr int kHeaderBytes = 76;
    static constexpr int kEntryBytes = 24;
    static constexpr int kPageHeaderBytes = 8;
    static constexpr uint32_t kNewPageSize = 512;

    // Called for every match: record id (sign-extended from 32 bits), the
    // entry's kind, its rectangle, and the caller's data.
    using SearchCallback = void (*)(int64_t id, uint32_t kind, int32_t x0, int32_t y0, int32_t x1,
                                    int32_t y1, void* user);

    // Stores the configuration; nothing is opened. The version words are the
    // one written into new files and the one expected when opening (only the
    // high halves are compared).
    RTreeIndex(std::string_view defaultBaseName, std::string_view extension, std::string_view magic,
               uint32_t writeVersionWord, uint32_t expectedVersionWord);
    virtual ~RTreeIndex();
    RTreeIndex(const RTreeIndex&) = delete;
    RTreeIndex& operator=(const RTreeIndex&) = delete;

    // The folder of the index file, set by the owner before opening.
    void SetFolder(std::string_view folder) { folder_ = folder; }
    const std::string& GetFolder() const { return folder_; }

    // Closes an open file first, then opens folder\<base name><extension>
    // (the default base name for null), replacing the file when create is
    // set and creating it when missing. An empty file becomes a new index.
    // A base name holding a path separator, or "." or "..", is refused (8).
    int Open(bool create, const char* baseName, int cacheBytes);
    int CloseFile();
    bool IsOpen() const { return pages_ != nullptr; }

    // Calls back for every leaf entry whose kind bit is set in kindMask and
    // whose rectangle meets the query (shared edges count). 0 or a page code.
    int Search(const Rect& query, uint32_t kindMask, SearchCallback callback, void* user);

    // Adds an entry (kind 0..32; kind 32 is stored but matches no mask).
    int Insert(uint32_t id, uint32_t kind, const Rect& rect);
    int InsertAt(uint32_t id, uint32_t kind, int32_t x, int32_t y);
    // Deletes the first entry with this id and exactly this rectangle; 15
    // when there is none.
    int Remove(uint32_t id, const Rect& rect);
    int RemoveAt(uint32_t id, int32_t x, int32_t y);

    // One entry of a whole set loaded at once.
    struct Item {
        Rect rect;
        uint32_t id = 0;
        uint32_t kind = 0;
    };
    // Fills an empty index with a whole set at once: the entries are packed
    // into full leaves of neighbours (sorted into vertical slices by centre x,
    // each slice by centre y) and the inner levels are built over them, far
    // faster than one insertion per entry and with tighter pages. Written
    // like a split (the record first, the header last), so a cut write
    // leaves a usable tree of the leaves that were written. 0; kNotOpen;
    // kNotEmpty when the index holds entries; kBadKind (nothing written) for
    // a kind above 32; or a write code.
    int BulkLoad(std::vector<Item> items);

    // Forwards to the page cache; 0 or its result, -1 when not open.
    // Switching it on first writes the header held back while it was off.
    int SetWriteThrough(bool on);

    // Closes and deletes the file: 0 or the device's error, -1 when not open.
    int Delete();
    // Closes the file and moves it to another base name in the same folder:
    // 0 or the device's error; -1 when not open or the name is missing or
    // refused (see Open).
    int Rename(const char* newBaseName);
    // Copies the file as stored to another base name; the index stays open.
    int CopyTo(const char* newBaseName);

    // The device path of the current file (empty before the first Open).
    const std::string& GetPath() const { return path_; }

    // Header fields as last written or read.
    uint32_t PageSize() const { return header_.pageSize; }
    uint32_t Height() const { return header_.height; }
    uint32_t RootPage() const { return header_.rootPage; }
    uint32_t FileSize() const { return header_.fileSize; }
    uint32_t LeafEntries() const { return header_.leafEntries; }
    uint32_t LeafPages() const { return header_.leafPages; }
    uint32_t InnerPages() const { return header_.innerPages; }
    // Pages visited by the last search.
    int PagesVisited() const { return pagesVisited_; }

    // Test hook: asked before every write with its offset and length; a
    // false answer makes that write fail as a short write, as if the device
    // had stopped there.
    using WriteGate = std::function<bool(uint32_t offset, int length)>;
    void SetWriteGateForTest(WriteGate gate) { writeGate_ = std::move(gate); }

private:
    struct Header {
        uint32_t pageSize = 0;
        uint32_t height = 0;
        uint32_t rootPage = 0;
        uint32_t fileSize = 0;
        uint32_t leafPages = 0;
        uint32_t leafPagesAllocated = 0;
        uint32_t innerPages = 0;
        uint32_t innerPagesAllocated = 0;
        uint32_t leafEntries = 0;
        uint32_t leafSlots = 0;
        uint32_t innerEntries = 0;
        uint32_t innerSlots = 0;
    };
    // Laid out as an entry of a page (24 bytes, in the same order).
    struct Entry {
        Rect rect;
        uint32_t ref = 0;   // record id (leaf) or child page offset (inner)
        uint32_t kind = 0;  // kind (leaf) or mask of kinds below (inner)
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    static_assert(sizeof(Entry) == kEntryBytes && offsetof(Entry, rect) == 0 &&
                  offsetof(Entry, ref) == 16 && offsetof(Entry, kind) == 20);
    struct Page {
        uint32_t offset = 0;
        bool leaf = true;
        std::vector<Entry> entries;
    };
    struct PathStep {
        uint32_t offset;
        int index;
    };

    int CreateNew(std::unique_ptr<File> file, int cacheBytes);
    // Opens the page cache on the file at path, or on `file` when given.
    int OpenPages(const std::string& path, uint32_t pageSize, int cacheBytes,
                  std::unique_ptr<File> file = nullptr);
    void ClosePages();

    int Capacity() const;
    int PageSlots() const;
    int ReadPage(uint32_t offset, Page& page);
    // `spent` may be the page itself when nothing needs it after the write:
    // its entries then move to the kept page instead of being copied. With
    // write-through off an existing page that is kept decoded is only
    // brought up to date there; it is encoded into the cache by SyncKept.
    int WritePage(const Page& page, Page* spent = nullptr);
    // The page image of `page` in bytes (pageSize long).
    void EncodePage(const Page& page, uint8_t* bytes) const;
    // Encodes the kept pages changed since their last write into the cache:
    // before anything reads the cache's bytes, the kept pages are forgotten,
    // write-through comes back on or the file closes. 0 or kShortPage.
    int SyncKept();
    // Marks kept page n as newer than the cache.
    void MarkDirty(uint32_t n);
    int WriteBytes(uint32_t offset, const void* data, int length);
    // Writes the header, or with write-through off marks it to be written
    // when write-through comes back on or the file closes.
    int WriteHeader();
    int StoreHeader();
    int WriteSplitRecord(uint32_t committedSize, uint32_t splitLeaf);
    void EncodeHeader(uint8_t* bytes) const;
    static void DecodeHeader(const uint8_t* bytes, Header& header);

    // preread: the page's image when its caller read it already.
    int SearchPage(uint32_t offset, int depth, const Rect& query, uint32_t kindMask,
                   SearchCallback callback, void* user, const uint8_t* preread = nullptr);
    // Searches the pages of searchMet_[depth] (children met by a page read
    // from the file), reading neighbours in the file together.
    int SearchChildren(int depth, const Rect& query, uint32_t kindMask, SearchCallback callback,
                       void* user);
    // The number of the page at offset, or kOffGrid for an offset between
    // pages (only a damaged file points there).
    static constexpr uint32_t kOffGrid = 0xFFFFFFFFu;
    uint32_t PageNumber(uint32_t offset) const;
    // The entries of the page at offset (page number n): from the decoded
    // pages when they are kept, else decoded into the scratch of this depth.
    int PageEntries(uint32_t offset, uint32_t n, int depth, const uint8_t* preread,
                    const Entry*& entries, int& count, bool& leaf);
    // Forgets the decoded pages (every write does).
    void DropDecoded();
    // The decoded pages kept for insertions (see kept_).
    bool KeepsPages() const;
    void ForgetKept();
    // Makes room for the pages of the file and one insertion's new pages.
    void PrepareKept();
    // The kept page at offset, read into it when not valid; pages off the
    // grid or not kept are read into scratch.
    int KeptOrRead(uint32_t offset, Page& scratch, const Page*& out);
    // Brings the kept page up to date with one just written, or forgets it
    // when the write failed.
    void Keep(const Page& page, bool written, Page* spent);
    // Writes inner levels over `level` (the entries of the leaves) at the end
    // of the file until one page is left: the root. Counts them in h.
    // With tile set each level is ordered as the leaves of BulkLoad are.
    // firstOrdered: `level` is in that order already (BulkLoad wrote the
    // leaves so).
    int WriteInnerLevels(std::vector<Entry> level, bool tile, Header& h, bool firstOrdered = false);
    static void DecodeEntries(const uint8_t* page, int count, Entry* out);
    // Marks the page at offset (page number n) as reached by the current
    // search; false when it was reached already.
    bool FirstVisit(uint32_t offset, uint32_t n);

    // Insertion works on page images held in staged_ until Commit writes
    // them. StagedPage stages the page at offset (from the pages passed on
    // the way down, else the file) unless it is staged already.
    Page* FindStaged(uint32_t offset);
    Page& NewStaged(uint32_t offset, bool leaf);
    int StagedPage(uint32_t offset, Page*& page);
    uint32_t NewPageOffset();
    // An insertion into the kept leaf at leafOffset that has room, its
    // ancestors (all kept, along path) brought up to date in place.
    void InsertInPlace(const Entry& entry, uint32_t leafOffset, const std::vector<PathStep>& path);
    int AdjustTree(const Page& page, std::vector<PathStep>& path);
    int Split(Page& page, const Entry& extra, std::vector<PathStep>& path);
    void Distribute(std::vector<Entry>& all, Page& first, Page& second) const;
    // Writes the staged pages in a crash-safe order, then the header. When a
    // split fails half-way the file is reopened (and so recovered).
    int CommitInsert(bool split, uint32_t committedSize, uint32_t splitLeaf, const Header& before,
                     bool& reopened);
    // After a failed change: closes and opens the file again, which
    // recovers a cut split. `before` is the header before the change.
    void Reopen(const Header& before);

    // Finishes a split that a cut write left behind (see the file comment).
    int RecoverSplit(uint32_t fileLength, uint32_t committedSize, uint32_t splitLeaf);

    // The entry that stands for the page in its parent: the hull of its
    // entries and the mask of their kinds.
    static Entry ParentEntry(const Page& page);

    std::string defaultBaseName_;
    std::string extension_;
    std::string magic_;
    uint32_t writeVersionWord_;
    uint32_t expectedVersionWord_;

    std::string folder_;
    std::string baseName_;
    std::string path_;
    int cacheBytes_ = 0;
    std::unique_ptr<PagedFile> pages_;
    Header header_;
    int pagesVisited_ = 0;
    bool writeThrough_ = true;

    std::vector<uint8_t> pageBytes_;        // scratch for ReadPage
    std::vector<uint8_t> writeBytes_;       // scratch for WritePage
    std::unordered_set<uint32_t> visited_;  // pages reached by one search
    std::vector<uint32_t> pageStamps_;       // per page: the search that reached it
    uint32_t searchStamp_ = 0;
    std::vector<std::vector<uint8_t>> searchBytes_;  // a page image per depth
    std::vector<std::vector<Entry>> searchEntries_;  // decoded entries per depth
    std::vector<std::vector<uint32_t>> searchMet_;   // per depth: the children met
    std::vector<std::vector<uint8_t>> runBytes_;     // per depth: their runs read at once
    std::vector<std::vector<uint32_t>> runOrder_;    // per depth: the children met in file order
    std::vector<std::vector<const uint8_t*>> runImages_;  // per depth: each one's image, if read
    struct PageRun {
        uint32_t from, pages;
        size_t at;
    };
    std::vector<std::vector<PageRun>> runList_;
    // The most pages a run spans (32 KB of 512-byte pages), the most pages
    // between two children met that still join one run, and at most four
    // runs' worth of pages read a page searched.
    static constexpr uint32_t kRunPages = 64;
    static constexpr uint32_t kRunGap = 4;
    // Decoded pages, by page number: valid while stamped with decodedStamp_;
    // their entries lie in decodedEntries_, whose capacity is reserved for
    // the whole file so that a search's pointers stay put.
    struct DecodedPage {
        uint32_t stamp = 0;
        uint32_t first = 0;
        uint16_t count = 0;
        bool leaf = false;
    };
    std::vector<DecodedPage> decodedPages_;
    std::vector<Entry> decodedEntries_;
    uint32_t decodedStamp_ = 1;
    bool keepDecoded_ = false;  // for the current search
    // Staged pages: the first stagedCount_; the vector and the entries of
    // its pages are reused by every insertion. Room for two pages a level of
    // the deepest tree read (64 levels) and a new root.
    static constexpr size_t kMaxStaged = 2 * 64 + 4;
    std::vector<Page> staged_;
    size_t stagedCount_ = 0;
    std::vector<PathStep> insertPath_;
    std::vector<Entry> splitEntries_;  // a full page and the entry splitting it
    bool headerDirty_ = false;          // header_ not yet written (write-through off)
    std::vector<const Page*> descended_;  // the inner pages an insertion passed,
    size_t descendedCount_ = 0;           // the first descendedCount_ of them
    // Where they are decoded when not kept: one page a level of the deepest
    // tree read, sized before the first descent and never grown during one.
    std::vector<Page> descentScratch_;
    // Decoded pages kept between insertions, by page number, valid while
    // stamped with keptStamp_: while the file fits in the cache asked for,
    // an insertion reads the pages on its way down from here, and every
    // page written (by any change) is brought up to date.
    struct KeptPage {
        uint32_t stamp = 0;
        bool dirty = false;  // newer than the cache's bytes (see SyncKept)
        bool hullKnown = false;  // hull is ParentEntry(page), kept for a leaf
                                 // that insertions in place grow
        Entry hull;
        Page page;
    };
    std::vector<KeptPage> kept_;
    std::vector<uint32_t> dirtyKept_;  // page numbers of the dirty kept pages
    uint32_t keptStamp_ = 1;
    uint32_t stagedSize_ = 0;  // logical size including staged new pages
    WriteGate writeGate_;
};
