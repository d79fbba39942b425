#include "mapdata/RTreeIndex.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/ByteOrder.h"
#include "base/File.h"
#include "base/PagedFile.h"
#include "base/Path.h"
#include "mapdata/ContainerHeader.h"

namespace {

constexpr uint32_t kMinPageSize = 128;
constexpr uint32_t kMaxPageSize = 65536;
constexpr uint8_t kLeafKind = 1;
constexpr uint8_t kInnerKind = 2;
constexpr uint32_t kMaxPageOffset = 0x80000000u;
// Deeper than any tree a 32-bit file can hold; a page chain beyond it loops.
constexpr int kMaxDepth = 64;
// On a little-endian host an entry in memory holds the bytes it has in a
// page, so pages are decoded and encoded by copying (see Entry).
constexpr bool kEntriesAsStored = std::endian::native == std::endian::little;

// The split record after the header: tag, file length before the split,
// offset of the leaf being split.
constexpr uint32_t kSplitRecordAt = RTreeIndex::kHeaderBytes;
constexpr int kSplitRecordBytes = 12;
constexpr uint32_t kSplitTag = 0x544C5053;  // "SPLT"

// (x1 - x0) * (y1 - y0) in 64 bits; wraps instead of overflowing for
// rectangles spanning most of the 32-bit plane.
int64_t Area(const Rect& r) {
    const uint64_t w = uint64_t(int64_t(r.x1) - r.x0);
    const uint64_t h = uint64_t(int64_t(r.y1) - r.y0);
    return int64_t(w * h);
}

// The hull of two rectangles, ignoring one that is empty.
Rect Hull(const Rect& a, const Rect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    Rect r = a;
    r.Union(b);
    return r;
}

int64_t Enlargement(const Rect& base, const Rect& add) {
    return int64_t(uint64_t(Area(Hull(base, add))) - uint64_t(Area(base)));
}

// The entry whose rectangle grows least to take in r (normalised), the
// smaller hull on a tie, the first of equals: Enlargement and Area of every
// entry, in one loop without branches. An empty rectangle's hull with r is
// r, as Hull has it.
template <typename E>
int LeastEnlarged(const E* entries, size_t count, const Rect& r) {
    const uint64_t rArea = uint64_t(Area(r));
    int best = 0;
    int64_t bestGrowth = 0;
    int64_t bestArea = 0;
    for (size_t i = 0; i < count; ++i) {
        const Rect& er = entries[i].rect;
        const bool empty = er.x0 > er.x1 || er.y0 > er.y1;
        const int64_t w = int64_t(std::max(er.x1, r.x1)) - std::min(er.x0, r.x0);
        const int64_t h = int64_t(std::max(er.y1, r.y1)) - std::min(er.y0, r.y0);
        const uint64_t hullArea = empty ? rArea : uint64_t(w) * uint64_t(h);
        const uint64_t ownArea = uint64_t(int64_t(er.x1) - er.x0) * uint64_t(int64_t(er.y1) - er.y0);
        const int64_t area = int64_t(hullArea);
        const int64_t growth = int64_t(hullArea - ownArea);
        if (i == 0 || growth < bestGrowth || (growth == bestGrowth && area < bestArea)) {
            best = int(i);
            bestGrowth = growth;
            bestArea = area;
        }
    }
    return best;
}

// Arranges [first, last) in runs of `run` elements (the last one may be
// shorter), every element of a run ordered by `less` before those of the
// runs after it; within a run the order is left as it falls. Less work
// than a full sort, since a page does not care how its entries lie.
template <typename It, typename Less>
void PartitionRuns(It first, It last, size_t run, Less less) {
    while (size_t(last - first) > run) {
        const size_t runs = (size_t(last - first) + run - 1) / run;
        const It middle = first + ptrdiff_t(runs / 2 * run);
        std::nth_element(first, middle, last, less);
        PartitionRuns(first, middle, run, less);
        first = middle;
    }
}

// Orders entries for packing `capacity` to a page: vertical slices of about
// sqrt(pages) pages by centre x, each slice by centre y, so that the pages
// cut from the sequence hold near neighbours. In place: a copy with the
// centres computed beforehand costs more in fresh memory than the two
// additions a comparison takes.
template <typename T, typename RectOf>
void TileOrder(std::vector<T>& all, size_t capacity, RectOf rectOf) {
    const size_t pages = (all.size() + capacity - 1) / capacity;
    if (pages <= 1) return;
    const size_t slices = size_t(std::ceil(std::sqrt(double(pages))));
    const size_t perSlice = (pages + slices - 1) / slices * capacity;
    PartitionRuns(all.begin(), all.end(), perSlice, [&](const T& a, const T& b) {
        const Rect& ra = rectOf(a);
        const Rect& rb = rectOf(b);
        return int64_t(ra.x0) + ra.x1 < int64_t(rb.x0) + rb.x1;
    });
    for (size_t i = 0; i < all.size(); i += perSlice) {
        PartitionRuns(all.begin() + ptrdiff_t(i),
                      all.begin() + ptrdiff_t(std::min(all.size(), i + perSlice)), capacity,
                      [&](const T& a, const T& b) {
                          const Rect& ra = rectOf(a);
                          const Rect& rb = rectOf(b);
                          return int64_t(ra.y0) + ra.y1 < int64_t(rb.y0) + rb.y1;
                      });
    }
}

// A base name must stay inside the index's folder.
bool IsPlainName(const char* name) {
    if (name == nullptr || *name == '\0') return false;
    const std::string_view n(name);
    if (n == "." || n == "..") return false;
    return n.find_first_of("\\/") == std::string_view::npos;
}

}  // namespace

RTreeIndex::RTreeIndex(std::string_view defaultBaseName, std::string_view extension,
                       std::string_view magic, uint32_t writeVersionWord,
                       uint32_t expectedVersionWord)
    : defaultBaseName_(defaultBaseName),
      extension_(extension),
      magic_(magic),
      writeVersionWord_(writeVersionWord),
      expectedVersionWord_(expectedVersionWord) {}

RTreeIndex::~RTreeIndex() { CloseFile(); }

// One slot of every page stays free: a full page and the entry that splits
// it fit in one page image (20 entries in a 512-byte page).
int RTreeIndex::Capacity() const { return PageSlots() - 1; }

// Entries a page can hold at all: files written by others may fill that last
// slot, and such pages are read, kept whole when rewritten, and split on the
// next insertion.
int RTreeIndex::PageSlots() const {
    return int((header_.pageSize - kPageHeaderBytes) / kEntryBytes);
}

// --- Opening and closing -------------------------------------------------------

int RTreeIndex::Open(bool create, const char* baseName, int cacheBytes) {
    CloseFile();
    const char* name = baseName != nullptr ? baseName : defaultBaseName_.c_str();
    if (!IsPlainName(name)) return kCannotOpen;
    baseName_ = name;
    path_ = JoinPath(folder_, baseName_ + extension_);
    cacheBytes_ = cacheBytes;

    auto file = std::make_unique<File>();
    if (file->Open(path_, create ? File::kModeCreateAlways : File::kModeReadWrite) != File::kOk) {
        return kCannotOpen;
    }
    const uint32_t length = file->GetSize();
    // A new index is written through the file just opened.
    if (length == 0) return CreateNew(std::move(file), cacheBytes);
    uint8_t bytes[kHeaderBytes + kSplitRecordBytes] = {};
    const int wanted = int(std::min<uint32_t>(length, sizeof bytes));
    const int got = file->Read(bytes, wanted);
    file.reset();
    if (got < kHeaderBytes) return kShortPage;

    HeaderFormat format = RTreeIndexHeader(magic_);
    format.version = int16_t(expectedVersionWord_ >> 16);
    if (const int code = CheckContainerHeader(bytes, size_t(got), format); code != 0) return code;
    DecodeHeader(bytes, header_);
    if (header_.pageSize < kMinPageSize || header_.pageSize > kMaxPageSize) return kBadFile;

    const uint64_t allocated = uint64_t(header_.leafPagesAllocated) + header_.innerPagesAllocated;
    const uint64_t expectedLength = uint64_t(header_.pageSize) * (allocated + 1);

    const bool splitRecord =
        got >= kHeaderBytes + kSplitRecordBytes && ReadLe32(bytes + kSplitRecordAt) == kSplitTag;
    if (splitRecord) {
        const uint32_t committed = ReadLe32(bytes + kSplitRecordAt + 4);
        const uint32_t splitLeaf = ReadLe32(bytes + kSplitRecordAt + 8);
        const uint32_t ps = header_.pageSize;
        if (committed % ps != 0 || splitLeaf % ps != 0 || splitLeaf == 0 ||
            splitLeaf >= committed || committed > length) {
            return kBadFile;
        }
        if (expectedLength != length) {
            // The header was not written: finish the split from the pages.
            if (expectedLength != committed) return kBadFile;
            if (const int code = OpenPages(path_, ps, cacheBytes); code != 0) return code;
            if (const int code = RecoverSplit(length, committed, splitLeaf); code != 0) {
                ClosePages();
                return code;
            }
            return 0;
        }
        // Otherwise the split is complete; only the record is left to clear.
    }

    if (header_.rootPage % header_.pageSize != 0 || length < header_.rootPage) return kBadFile;
    if (allocated < uint64_t(header_.leafPages) + header_.innerPages) return kBadFile;
    if (expectedLength != length) return kBadFile;
    if (const int code = OpenPages(path_, header_.pageSize, cacheBytes); code != 0) return code;
    if (splitRecord) {
        const uint8_t zero[kSplitRecordBytes] = {};
        WriteBytes(kSplitRecordAt, zero, kSplitRecordBytes);
    }
    return 0;
}

int RTreeIndex::OpenPages(const std::string& path, uint32_t pageSize, int cacheBytes,
                          std::unique_ptr<File> file) {
    DropDecoded();
    ForgetKept();
    pages_ = std::make_unique<PagedFile>(int(pageSize), cacheBytes);
    writeThrough_ = true;
    headerDirty_ = false;
    const int opened =
        file != nullptr ? pages_->Open(std::move(file), false) : pages_->Open(path.c_str(), false);
    if (opened != 0) {
        pages_.reset();
        return kCannotOpen;
    }
    return 0;
}

void RTreeIndex::ClosePages() {
    headerDirty_ = false;
    DropDecoded();
    ForgetKept();
    pages_.reset();
}

void RTreeIndex::DropDecoded() {
    if (++decodedStamp_ == 0) {
        for (DecodedPage& p : decodedPages_) p.stamp = 0;
        decodedStamp_ = 1;
    }
    decodedEntries_.clear();
}

int RTreeIndex::CreateNew(std::unique_ptr<File> file, int cacheBytes) {
    header_ = Header{};
    header_.pageSize = kNewPageSize;
    header_.rootPage = kNewPageSize;
    header_.fileSize = 2 * kNewPageSize;
    if (const int code = OpenPages(path_, kNewPageSize, cacheBytes, std::move(file)); code != 0) {
        return code;
    }
    // An empty index holds nothing a crash could lose, so it is not even
    // written here: its pages stay in the cache, dirty, and go out with the
    // first change, the first flush or the close, and a build from scratch
    // costs one flush at its end. Its header is held back the same way and
    // encoded once, then, with what the build has counted meanwhile. A file
    // a crash cut short is empty (made anew on the next open) or fails the
    // header checks, as a damaged index does.
    writeThrough_ = false;
    pages_->SetWriteThrough(false);
    // The file is empty: page 0 is written whole, which sizes it without
    // reading it back into the cache.
    writeBytes_.assign(kNewPageSize, 0);
    int code = WriteBytes(0, writeBytes_.data(), int(kNewPageSize)) == int(kNewPageSize)
                   ? 0
                   : kCannotSize;
    if (code == 0) {
        Page root;
        root.offset = kNewPageSize;
        root.leaf = true;
        code = WritePage(root);
    }
    if (code == 0) {
        header_.height = 1;
        header_.leafPages = 1;
        header_.leafPagesAllocated = 1;
        header_.leafSlots = uint32_t(Capacity());
        code = WriteHeader();
    }
    writeThrough_ = true;
    pages_->SetWriteThrough(true, false);
    if (code != 0) ClosePages();
    return code;
}

int RTreeIndex::CloseFile() {
    stagedCount_ = 0;
    if (IsOpen() && headerDirty_) StoreHeader();
    ClosePages();
    return 0;
}

// --- Header and pages ----------------------------------------------------------

void RTreeIndex::DecodeHeader(const uint8_t* bytes, Header& h) {
    uint32_t* fields[] = {&h.pageSize,     &h.height,
                          &h.rootPage,     &h.fileSize,
                          &h.leafPages,    &h.leafPagesAllocated,
                          &h.innerPages,   &h.innerPagesAllocated,
                          &h.leafEntries,  &h.leafSlots,
                          &h.innerEntries, &h.innerSlots};
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = ReadLe32(bytes + 24 + 4 * i);
}

void RTreeIndex::EncodeHeader(uint8_t* bytes) const {
    std::memset(bytes, 0, kHeaderBytes);
    WriteContainerHeader(bytes, magic_, writeVersionWord_);
    const uint32_t fields[] = {header_.pageSize,     header_.height,
                               header_.rootPage,     header_.fileSize,
                               header_.leafPages,    header_.leafPagesAllocated,
                               header_.innerPages,   header_.innerPagesAllocated,
                               header_.leafEntries,  header_.leafSlots,
                               header_.innerEntries, header_.innerSlots};
    for (size_t i = 0; i < std::size(fields); ++i) StoreLe32(bytes + 24 + 4 * i, fields[i]);
    WriteTailSum(bytes, kHeaderBytes);
}

int RTreeIndex::WriteBytes(uint32_t offset, const void* data, int length) {
    DropDecoded();
    if (writeGate_ && !writeGate_(offset, length)) return 0;
    return pages_->Write(offset, data, length);
}

int RTreeIndex::WriteHeader() {
    header_.fileSize = pages_->GetSize();
    // With write-through off nothing reaches the file in order anyway: the
    // header is written once, when write-through comes back on or the file
    // closes, rather than encoded and summed for every change.
    if (!writeThrough_) {
        headerDirty_ = true;
        return 0;
    }
    return StoreHeader();
}

int RTreeIndex::StoreHeader() {
    uint8_t bytes[kHeaderBytes];
    EncodeHeader(bytes);
    if (WriteBytes(0, bytes, kHeaderBytes) != kHeaderBytes) return kShortHeaderWrite;
    headerDirty_ = false;
    if (writeThrough_) pages_->Flush();
    return 0;
}

int RTreeIndex::WriteSplitRecord(uint32_t committedSize, uint32_t splitLeaf) {
    uint8_t bytes[kSplitRecordBytes];
    StoreLe32(bytes, kSplitTag);
    StoreLe32(bytes + 4, committedSize);
    StoreLe32(bytes + 8, splitLeaf);
    return WriteBytes(kSplitRecordAt, bytes, kSplitRecordBytes) == kSplitRecordBytes
               ? 0
               : kShortHeaderWrite;
}

int RTreeIndex::ReadPage(uint32_t offset, Page& page) {
    // A kept page changed since its last write is newer than the cache.
    const uint32_t n = offset / header_.pageSize;
    if (n < kept_.size() && kept_[n].dirty && kept_[n].stamp == keptStamp_ &&
        offset % header_.pageSize == 0) {
        if (&page != &kept_[n].page) page = kept_[n].page;
        return 0;
    }
    const int size = int(header_.pageSize);
    std::vector<uint8_t>& bytes = pageBytes_;
    bytes.resize(size_t(size));
    if (pages_->Read(offset, bytes.data(), size) != size) return kShortPage;
    const int count = ReadLe16(bytes.data() + 2);
    if (count > PageSlots()) return kBadCount;
    page.offset = offset;
    page.leaf = (bytes[0] & 3) == kLeafKind;
    page.entries.resize(size_t(count));
    DecodeEntries(bytes.data(), count, page.entries.data());
    return 0;
}

void RTreeIndex::DecodeEntries(const uint8_t* page, int count, Entry* out) {
    if constexpr (kEntriesAsStored) {
        // An empty page's entries may be a null pointer, which memcpy must not get.
        if (count > 0) {
            std::memcpy(static_cast<void*>(out), page + kPageHeaderBytes,
                        size_t(count) * kEntryBytes);
        }
        return;
    }
    const uint8_t* e = page + kPageHeaderBytes;
    for (int i = 0; i < count; ++i, e += kEntryBytes) {
        Entry& entry = out[i];
        entry.rect = Rect{int32_t(ReadLe32(e)), int32_t(ReadLe32(e + 4)), int32_t(ReadLe32(e + 8)),
                          int32_t(ReadLe32(e + 12))};
        entry.ref = ReadLe32(e + 16);
        entry.kind = ReadLe32(e + 20);
    }
}

int RTreeIndex::WritePage(const Page& page, Page* spent) {
    // An offset off the page grid comes from a damaged child entry; writing
    // there would overwrite parts of two pages, or the header.
    if (page.offset == 0 || page.offset >= kMaxPageOffset || page.offset % header_.pageSize != 0) {
        return kBadPageOffset;
    }
    const uint32_t n = page.offset / header_.pageSize;
    // With write-through off the cache writes pages back in any order
    // anyway: an existing page kept decoded is changed there alone, and
    // encoded once however often a batch changes it. New pages go to the
    // cache at once, since they grow the file.
    if (!writeThrough_ && n < kept_.size() && page.offset < pages_->GetSize() && KeepsPages()) {
        MarkDirty(n);
        DropDecoded();
        Keep(page, true, spent);
        return 0;
    }
    const int size = int(header_.pageSize);
    writeBytes_.resize(size_t(size));
    EncodePage(page, writeBytes_.data());
    const bool written = WriteBytes(page.offset, writeBytes_.data(), size) == size;
    if (n < kept_.size()) kept_[n].dirty = false;
    Keep(page, written, spent);
    return written ? 0 : kShortPage;
}

void RTreeIndex::EncodePage(const Page& page, uint8_t* bytes) const {
    const int size = int(header_.pageSize);
    bytes[0] = page.leaf ? kLeafKind : kInnerKind;
    bytes[1] = 0;
    StoreLe16(bytes + 2, uint16_t(page.entries.size()));
    StoreLe32(bytes + 4, page.offset);
    const Entry vacant{};
    // The slots up to the capacity are written even when vacant, the spare
    // one only when in use, so pages of this index keep their bytes.
    const int used = int(page.entries.size());
    const int slots = std::max(Capacity(), used);
    uint8_t* e = bytes + kPageHeaderBytes;
    if constexpr (kEntriesAsStored) {
        if (used > 0) {
            std::memcpy(e, static_cast<const void*>(page.entries.data()),
                        size_t(used) * kEntryBytes);
        }
        e += used * kEntryBytes;
    }
    for (int i = kEntriesAsStored ? used : 0; i < slots; ++i, e += kEntryBytes) {
        const Entry& entry = i < used ? page.entries[size_t(i)] : vacant;
        StoreLe32(e, uint32_t(entry.rect.x0));
        StoreLe32(e + 4, uint32_t(entry.rect.y0));
        StoreLe32(e + 8, uint32_t(entry.rect.x1));
        StoreLe32(e + 12, uint32_t(entry.rect.y1));
        StoreLe32(e + 16, entry.ref);
        StoreLe32(e + 20, entry.kind);
    }
    std::memset(e, 0, size_t(bytes + size - e));
}

void RTreeIndex::MarkDirty(uint32_t n) {
    KeptPage& k = kept_[n];
    if (k.dirty) return;
    k.dirty = true;
    dirtyKept_.push_back(n);
}

int RTreeIndex::SyncKept() {
    int code = 0;
    const int size = int(header_.pageSize);
    writeBytes_.resize(size_t(size));
    for (const uint32_t n : dirtyKept_) {
        KeptPage& k = kept_[n];
        if (!k.dirty) continue;
        k.dirty = false;
        if (k.stamp != keptStamp_) continue;
        EncodePage(k.page, writeBytes_.data());
        if (WriteBytes(k.page.offset, writeBytes_.data(), size) != size) code = kShortPage;
    }
    dirtyKept_.clear();
    return code;
}

// --- Decoded pages kept between insertions ---------------------------------------

bool RTreeIndex::KeepsPages() const {
    return cacheBytes_ > 0 && pages_->GetSize() <= uint32_t(cacheBytes_);
}

void RTreeIndex::ForgetKept() {
    if (!dirtyKept_.empty()) {
        if (pages_ != nullptr) SyncKept();
        dirtyKept_.clear();
    }
    if (++keptStamp_ == 0) {
        for (KeptPage& k : kept_) k.stamp = 0;
        keptStamp_ = 1;
    }
}

void RTreeIndex::PrepareKept() {
    if (!KeepsPages()) {
        // Past the cache the decoded copies would outgrow it; those kept
        // would no longer be brought up to date.
        if (!kept_.empty()) {
            ForgetKept();
            kept_.clear();
        }
        return;
    }
    // Room for every page an insertion can add, so that pages kept do not
    // move while the insertion holds them.
    const size_t wanted = pages_->GetSize() / header_.pageSize + kMaxStaged;
    if (kept_.size() < wanted) kept_.resize(std::max(wanted, 2 * kept_.size()));
}

int RTreeIndex::KeptOrRead(uint32_t offset, Page& scratch, const Page*& out) {
    const uint32_t n = offset / header_.pageSize;
    if (offset % header_.pageSize != 0 || n >= kept_.size()) {
        out = &scratch;
        return ReadPage(offset, scratch);
    }
    KeptPage& k = kept_[n];
    out = &k.page;
    if (k.stamp == keptStamp_) return 0;
    if (const int code = ReadPage(offset, k.page); code != 0) return code;
    k.stamp = keptStamp_;
    k.hullKnown = false;
    return 0;
}

void RTreeIndex::Keep(const Page& page, bool written, Page* spent) {
    const uint32_t n = page.offset / header_.pageSize;
    if (n >= kept_.size()) return;
    KeptPage& k = kept_[n];
    if (!written || !KeepsPages()) {
        // What reached the cache is not known: the next use reads it.
        k.stamp = 0;
        return;
    }
    if (&k.page != &page) {
        k.page.offset = page.offset;
        k.page.leaf = page.leaf;
        if (spent != nullptr) {
            k.page.entries.swap(spent->entries);
        } else {
            k.page.entries.assign(page.entries.begin(), page.entries.end());
        }
    }
    k.stamp = keptStamp_;
    k.hullKnown = false;
}

RTreeIndex::Entry RTreeIndex::ParentEntry(const Page& page) {
    Entry e{Rect{}, page.offset, 0};
    const Entry* children = page.entries.data();
    const size_t count = page.entries.size();
    if (count == 0) return e;
    // One pass of minima and maxima without branches; a child that is empty
    // (only a page emptied by removals, or a damaged one, stands for one)
    // is left out of the hull, which the slower loop below does.
    Rect hull = children[0].rect;
    uint32_t mask = 0;
    bool anyEmpty = false;
    for (size_t i = 0; i < count; ++i) {
        const Entry& child = children[i];
        hull.x0 = std::min(hull.x0, child.rect.x0);
        hull.y0 = std::min(hull.y0, child.rect.y0);
        hull.x1 = std::max(hull.x1, child.rect.x1);
        hull.y1 = std::max(hull.y1, child.rect.y1);
        anyEmpty |= child.rect.x0 > child.rect.x1 || child.rect.y0 > child.rect.y1;
        if (!page.leaf) {
            mask |= child.kind;
        } else if (child.kind < 32) {
            mask |= 1u << child.kind;
        }
    }
    e.kind = mask;
    if (!anyEmpty) {
        e.rect = hull;
        return e;
    }
    for (size_t i = 0; i < count; ++i) e.rect = Hull(e.rect, children[i].rect);
    return e;
}

// --- Search ------------------------------------------------------------------

int RTreeIndex::Search(const Rect& query, uint32_t kindMask, SearchCallback callback, void* user) {
    pagesVisited_ = 0;
    if (!IsOpen()) return kNotOpen;
    if (!dirtyKept_.empty()) {
        if (const int code = SyncKept(); code != 0) return code;
    }
    if (!visited_.empty()) visited_.clear();
    // A fresh stamp marks the pages this search reaches; on wrap the marks
    // of earlier searches are cleared.
    if (++searchStamp_ == 0) {
        std::fill(pageStamps_.begin(), pageStamps_.end(), 0u);
        searchStamp_ = 1;
    }
    const size_t pageCount = pages_->GetSize() / header_.pageSize;
    if (pageStamps_.size() < pageCount) pageStamps_.resize(pageCount, 0u);
    keepDecoded_ = cacheBytes_ > 0 && pages_->GetSize() <= uint32_t(cacheBytes_);
    if (keepDecoded_) {
        if (decodedPages_.size() < pageCount) decodedPages_.resize(pageCount);
        decodedEntries_.reserve(pageCount * size_t(PageSlots()));
    }
    if (searchEntries_.size() < size_t(kMaxDepth)) searchEntries_.resize(size_t(kMaxDepth));
    if (searchMet_.size() <= size_t(kMaxDepth)) {
        searchMet_.resize(size_t(kMaxDepth) + 1);
        runBytes_.resize(size_t(kMaxDepth) + 1);
        runOrder_.resize(size_t(kMaxDepth) + 1);
        runImages_.resize(size_t(kMaxDepth) + 1);
        runList_.resize(size_t(kMaxDepth) + 1);
    }
    return SearchPage(header_.rootPage, 0, query, kindMask, callback, user);
}

uint32_t RTreeIndex::PageNumber(uint32_t offset) const {
    const uint32_t size = header_.pageSize;
    // Pages are a power of two long in every file written here: a shift.
    if ((size & (size - 1)) == 0) {
        return (offset & (size - 1)) == 0 ? offset >> std::countr_zero(size) : kOffGrid;
    }
    return offset % size == 0 ? offset / size : kOffGrid;
}

bool RTreeIndex::FirstVisit(uint32_t offset, uint32_t n) {
    if (n < pageStamps_.size()) {
        if (pageStamps_[n] == searchStamp_) return false;
        pageStamps_[n] = searchStamp_;
        return true;
    }
    // Off the page grid or past the end: only a damaged file points there.
    return visited_.insert(offset).second;
}

int RTreeIndex::PageEntries(uint32_t offset, uint32_t n, int depth, const uint8_t* preread,
                            const Entry*& entries, int& count, bool& leaf) {
    const bool keep = keepDecoded_ && n < decodedPages_.size();
    if (keep && decodedPages_[n].stamp == decodedStamp_) {
        const DecodedPage& d = decodedPages_[n];
        entries = decodedEntries_.data() + d.first;
        count = d.count;
        leaf = d.leaf;
        return 0;
    }
    const uint8_t* image = preread;
    if (image == nullptr) {
        if (searchBytes_.size() <= size_t(depth)) searchBytes_.resize(size_t(depth) + 1);
        std::vector<uint8_t>& bytes = searchBytes_[size_t(depth)];
        const int size = int(header_.pageSize);
        bytes.resize(size_t(size));
        if (pages_->Read(offset, bytes.data(), size) != size) return kShortPage;
        image = bytes.data();
    }
    count = ReadLe16(image + 2);
    if (count > PageSlots()) return kBadCount;
    leaf = (image[0] & 3) == kLeafKind;
    if (keep) {
        // Within the reserved capacity: every page is decoded at most once.
        const size_t first = decodedEntries_.size();
        decodedEntries_.resize(first + size_t(count));
        DecodeEntries(image, count, decodedEntries_.data() + first);
        decodedPages_[n] = DecodedPage{decodedStamp_, uint32_t(first), uint16_t(count), leaf};
        entries = decodedEntries_.data() + first;
    } else {
        std::vector<Entry>& scratch = searchEntries_[size_t(depth)];
        scratch.resize(size_t(count));
        DecodeEntries(image, count, scratch.data());
        entries = scratch.data();
    }
    return 0;
}

int RTreeIndex::SearchPage(uint32_t offset, int depth, const Rect& query, uint32_t kindMask,
                           SearchCallback callback, void* user, const uint8_t* preread) {
    // A page reached twice is a loop in a damaged file, which would never end.
    const uint32_t n = PageNumber(offset);
    if (depth >= kMaxDepth || !FirstVisit(offset, n)) return kBadFile;
    const Entry* entries = nullptr;
    int count = 0;
    bool leaf = false;
    if (const int code = PageEntries(offset, n, depth, preread, entries, count, leaf); code != 0) {
        return code;
    }
    ++pagesVisited_;
    if (leaf && callback == nullptr) return 0;
    // The entries that meet the query, 32 at a time as bits, tested without
    // a branch per entry: which of them meet is as good as random, and a
    // mispredicted branch costs more than the test.
#if defined(__SSE2__)
    // x0 y0 x1 y1 of an entry misses the query where x0 > query.x1,
    // y0 > query.y1, query.x0 > x1 or query.y0 > y1: one comparison each way.
    static_assert(sizeof(Rect) == 16 && offsetof(Rect, y0) == 4 && offsetof(Rect, x1) == 8 &&
                  offsetof(Rect, y1) == 12);
    const __m128i above = _mm_set_epi32(INT32_MAX, INT32_MAX, query.y1, query.x1);
    const __m128i below = _mm_set_epi32(query.y0, query.x0, INT32_MIN, INT32_MIN);
#endif
    std::vector<uint32_t>& met = searchMet_[size_t(depth) + 1];
    met.clear();
    for (int base = 0; base < count; base += 32) {
        const int end = std::min(count, base + 32);
        uint32_t hits = 0;
        for (int i = base; i < end; ++i) {
            const Entry& e = entries[i];
#if defined(__SSE2__)
            const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&e.rect));
            const bool meets = _mm_movemask_epi8(_mm_or_si128(_mm_cmpgt_epi32(r, above),
                                                              _mm_cmpgt_epi32(below, r))) == 0;
#else
            const bool meets = (e.rect.x0 <= query.x1) & (query.x0 <= e.rect.x1) &
                               (e.rect.y0 <= query.y1) & (query.y0 <= e.rect.y1);
#endif
            const bool kind = leaf ? (e.kind < 32) & ((kindMask >> (e.kind & 31)) & 1u)
                                   : (e.kind & kindMask) != 0;
            hits |= uint32_t(meets & kind) << (i - base);
        }
        if (leaf) {
            for (; hits != 0; hits &= hits - 1) {
                const Entry& e = entries[base + std::countr_zero(hits)];
                callback(int64_t(int32_t(e.ref)), e.kind, e.rect.x0, e.rect.y0, e.rect.x1,
                         e.rect.y1, user);
            }
        } else if (!keepDecoded_) {
            // Read from the file, the children met are read a run at a time
            // (see SearchChildren).
            for (; hits != 0; hits &= hits - 1) met.push_back(entries[base + std::countr_zero(hits)].ref);
        } else {
            for (; hits != 0; hits &= hits - 1) {
                const Entry& e = entries[base + std::countr_zero(hits)];
                if (const int code = SearchPage(e.ref, depth + 1, query, kindMask, callback, user);
                    code != 0) {
                    return code;
                }
            }
        }
    }
    if (met.empty()) return 0;
    return SearchChildren(depth + 1, query, kindMask, callback, user);
}

int RTreeIndex::SearchChildren(int depth, const Rect& query, uint32_t kindMask,
                               SearchCallback callback, void* user) {
    // The children met are searched in the order of their entries, as
    // without runs; but they are read first, in file order, neighbours in
    // the file (a few pages apart at most, as the children of a page of a
    // loaded tree lie) with one read of the file: a search of a wide area
    // in a file larger than its cache would otherwise pay a read of the
    // file for every page it meets.
    const std::vector<uint32_t>& met = searchMet_[size_t(depth)];
    const uint32_t size = header_.pageSize;
    const uint32_t fileSize = pages_->GetSize();
    std::vector<uint32_t>& order = runOrder_[size_t(depth)];
    order.clear();
    for (uint32_t i = 0; i < met.size(); ++i) {
        const uint32_t at = met[i];
        if (PageNumber(at) != kOffGrid && at < fileSize && fileSize - at >= size) order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return met[a] < met[b]; });
    // Runs: [first page offset, pages) laid one after the other in runBytes_.
    std::vector<const uint8_t*>& image = runImages_[size_t(depth)];
    image.assign(met.size(), nullptr);
    std::vector<uint8_t>& bytes = runBytes_[size_t(depth)];
    size_t total = 0;
    std::vector<PageRun>& runs = runList_[size_t(depth)];
    runs.clear();
    for (size_t i = 0; i < order.size();) {
        const uint32_t from = met[order[i]];
        size_t j = i + 1;
        while (j < order.size() && met[order[j]] - met[order[j - 1]] <= kRunGap * size &&
               (met[order[j]] - from) / size < kRunPages) {
            ++j;
        }
        if (j - i > 1 && total / size + kRunPages <= kRunPages * 4) {
            const uint32_t pages = (met[order[j - 1]] - from) / size + 1;
            runs.push_back({from, pages, total});
            total += size_t(pages) * size;
        }
        i = j;
    }
    bytes.resize(total);
    for (const PageRun& run : runs) {
        const int length = int(run.pages * size);
        if (pages_->ReadPages(run.from, bytes.data() + run.at, length) != length) return kShortPage;
    }
    for (size_t r = 0, i = 0; r < runs.size(); ++r) {
        const PageRun& run = runs[r];
        while (i < order.size() && met[order[i]] < run.from) ++i;
        for (; i < order.size() && met[order[i]] < run.from + run.pages * size; ++i) {
            image[order[i]] = bytes.data() + run.at + (met[order[i]] - run.from);
        }
    }
    for (size_t k = 0; k < met.size(); ++k) {
        if (const int code = SearchPage(met[k], depth, query, kindMask, callback, user, image[k]);
            code != 0) {
            return code;
        }
    }
    return 0;
}

// --- Insertion ---------------------------------------------------------------

RTreeIndex::Page* RTreeIndex::FindStaged(uint32_t offset) {
    for (size_t i = 0; i < stagedCount_; ++i) {
        if (staged_[i].offset == offset) return &staged_[i];
    }
    return nullptr;
}

RTreeIndex::Page& RTreeIndex::NewStaged(uint32_t offset, bool leaf) {
    // Within the capacity reserved by Insert, so staged pages stay put.
    if (stagedCount_ == staged_.size()) staged_.emplace_back();
    Page& page = staged_[stagedCount_++];
    page.offset = offset;
    page.leaf = leaf;
    page.entries.clear();
    return page;
}

int RTreeIndex::StagedPage(uint32_t offset, Page*& page) {
    if ((page = FindStaged(offset)) != nullptr) return 0;
    for (size_t i = 0; i < descendedCount_; ++i) {
        if (descended_[i]->offset == offset) {
            page = &NewStaged(offset, descended_[i]->leaf);
            page->entries = descended_[i]->entries;
            return 0;
        }
    }
    page = &NewStaged(offset, true);
    if (const int code = ReadPage(offset, *page); code != 0) {
        --stagedCount_;
        page = nullptr;
        return code;
    }
    return 0;
}

uint32_t RTreeIndex::NewPageOffset() {
    const uint32_t offset = stagedSize_;
    stagedSize_ += header_.pageSize;
    return offset;
}

int RTreeIndex::InsertAt(uint32_t id, uint32_t kind, int32_t x, int32_t y) {
    return Insert(id, kind, Rect{x, y, x, y});
}

int RTreeIndex::Insert(uint32_t id, uint32_t kind, const Rect& rect) {
    if (!IsOpen()) return kNotOpen;
    if (kind > 32) return kBadKind;
    Rect r = rect;
    r.Normalize();

    const Header saved = header_;
    // Two pages a level and a new root at the most: the staged pages never
    // move while an insertion holds them.
    if (staged_.size() < kMaxStaged) staged_.resize(kMaxStaged);
    stagedCount_ = 0;
    stagedSize_ = pages_->GetSize();

    // Choose the leaf; the inner pages passed are kept for the way back up:
    // the decoded pages kept between insertions, or pages decoded into
    // scratch kept from earlier insertions, whose entry vectors have room
    // already.
    std::vector<PathStep>& path = insertPath_;
    path.clear();
    descendedCount_ = 0;
    PrepareKept();
    // A page for every level of the deepest tree read, made once: the pages
    // passed are pointed at by descended_ until the insertion ends, so the
    // scratch must never grow (and move them) on the way down.
    if (descentScratch_.size() < size_t(kMaxDepth) + 1) {
        descentScratch_.resize(size_t(kMaxDepth) + 1);
        descended_.resize(size_t(kMaxDepth) + 1);
    }
    bool allKept = true;
    auto read = [this, &allKept](uint32_t offset, const Page*& out) {
        const int result = KeptOrRead(offset, descentScratch_[descendedCount_], out);
        descended_[descendedCount_] = out;
        allKept = allKept && out != &descentScratch_[descendedCount_];
        return result;
    };
    const Page* page = nullptr;
    int code = read(header_.rootPage, page);
    while (code == 0 && !page->leaf) {
        if (page->entries.empty() || path.size() >= size_t(kMaxDepth)) {
            code = kBadFile;
            break;
        }
        const int best = LeastEnlarged(page->entries.data(), page->entries.size(), r);
        path.push_back({page->offset, best});
        const uint32_t child = page->entries[size_t(best)].ref;
        ++descendedCount_;
        code = read(child, page);
    }

    const Entry entry{r, id, kind};
    // With write-through off nothing reaches the cache before SyncKept, so
    // there is no order of writes to keep: an insertion that splits nothing
    // changes the kept pages where they are.
    if (code == 0 && !writeThrough_ && allKept && page->entries.size() < size_t(Capacity())) {
        InsertInPlace(entry, page->offset, path);
        descendedCount_ = 0;
        return 0;
    }
    bool split = false;
    const uint32_t committedSize = stagedSize_;
    const uint32_t splitLeaf = page->offset;
    if (code == 0) {
        Page& leaf = NewStaged(page->offset, true);
        leaf.entries = page->entries;
        if (leaf.entries.size() < size_t(Capacity())) {
            leaf.entries.push_back(entry);
            code = AdjustTree(leaf, path);
        } else {
            split = true;
            code = Split(leaf, entry, path);
        }
    }
    bool reopened = false;
    if (code == 0) code = CommitInsert(split, committedSize, splitLeaf, saved, reopened);
    if (code != 0 && !reopened) header_ = saved;
    stagedCount_ = 0;
    descendedCount_ = 0;
    return code;
}

void RTreeIndex::InsertInPlace(const Entry& entry, uint32_t leafOffset,
                               const std::vector<PathStep>& path) {
    const uint32_t pageSize = header_.pageSize;
    KeptPage* const k = &kept_[leafOffset / pageSize];
    k->page.entries.push_back(entry);
    MarkDirty(leafOffset / pageSize);
    // The leaf's entry in its parent: its hull known from an earlier
    // insertion grows by the new rectangle alone.
    if (k->hullKnown) {
        k->hull.rect = Hull(k->hull.rect, entry.rect);
        if (entry.kind < 32) k->hull.kind |= 1u << entry.kind;
    } else {
        k->hull = ParentEntry(k->page);
        k->hullKnown = true;
    }
    // As AdjustTree: up to the first ancestor that holds its child as it is.
    // Where the child's entry only grows, an ancestor's hull known already
    // grows by the child's; the root's, which no page holds, is not taken.
    Entry child = k->hull;
    for (size_t i = path.size(); i-- > 0;) {
        const uint32_t n = path[i].offset / pageSize;
        KeptPage& ancestor = kept_[n];
        Entry& e = ancestor.page.entries[size_t(path[i].index)];
        if (e.rect == child.rect && e.kind == child.kind) break;
        const bool grown = Hull(e.rect, child.rect) == child.rect && (e.kind & ~child.kind) == 0;
        e.rect = child.rect;
        e.kind = child.kind;
        MarkDirty(n);
        if (ancestor.hullKnown && grown) {
            ancestor.hull.rect = Hull(ancestor.hull.rect, child.rect);
            ancestor.hull.kind |= child.kind;
        } else if (i > 0) {
            ancestor.hull = ParentEntry(ancestor.page);
            ancestor.hullKnown = true;
        } else {
            ancestor.hullKnown = false;
            break;
        }
        child = ancestor.hull;
    }
    ++header_.leafEntries;
    DropDecoded();
    WriteHeader();
}

int RTreeIndex::AdjustTree(const Page& page, std::vector<PathStep>& path) {
    Entry child = ParentEntry(page);
    for (size_t i = path.size(); i-- > 0;) {
        Page* parent = FindStaged(path[i].offset);
        const bool fresh = parent == nullptr;
        if (fresh) {
            if (const int code = StagedPage(path[i].offset, parent); code != 0) return code;
        }
        Entry& e = parent->entries.at(size_t(path[i].index));
        // An ancestor that already holds the child as it is now stays as it
        // is (unwritten), and so do the ones above it.
        if (e.rect == child.rect && e.kind == child.kind) {
            if (fresh) --stagedCount_;
            break;
        }
        e.rect = child.rect;
        e.kind = child.kind;
        child = ParentEntry(*parent);
    }
    if (page.leaf) {
        ++header_.leafEntries;
    } else {
        ++header_.innerEntries;
    }
    return 0;
}

int RTreeIndex::Split(Page& page, const Entry& extra, std::vector<PathStep>& path) {
    const uint32_t capacity = uint32_t(Capacity());
    Page& sibling = NewStaged(NewPageOffset(), page.leaf);
    std::vector<Entry>& all = splitEntries_;
    all.assign(page.entries.begin(), page.entries.end());
    all.push_back(extra);
    Distribute(all, page, sibling);
    if (page.leaf) {
        ++header_.leafEntries;
        header_.leafSlots += capacity;
        ++header_.leafPages;
        ++header_.leafPagesAllocated;
    } else {
        ++header_.innerEntries;
        header_.innerSlots += capacity;
        ++header_.innerPages;
        ++header_.innerPagesAllocated;
    }

    const Entry first = ParentEntry(page);
    const Entry second = ParentEntry(sibling);
    if (path.empty()) {
        Page& root = NewStaged(NewPageOffset(), false);
        root.entries.push_back(first);
        root.entries.push_back(second);
        ++header_.height;
        header_.innerEntries += 2;
        header_.innerSlots += capacity;
        ++header_.innerPages;
        ++header_.innerPagesAllocated;
        header_.rootPage = root.offset;
        return 0;
    }
    const PathStep step = path.back();
    path.pop_back();
    Page* parent = nullptr;
    if (const int code = StagedPage(step.offset, parent); code != 0) return code;
    parent->entries.at(size_t(step.index)) = first;
    if (parent->entries.size() < capacity) {
        parent->entries.push_back(second);
        return AdjustTree(*parent, path);
    }
    return Split(*parent, second, path);
}

void RTreeIndex::Distribute(std::vector<Entry>& all, Page& first, Page& second) const {
    const size_t count = all.size();
    struct Seeds {
        size_t highLow = 0;
        size_t lowHigh = 0;
        float separation = 0.0f;
    };
    auto seedsOn = [&](bool xAxis) {
        auto low = [&](const Entry& e) { return xAxis ? e.rect.x0 : e.rect.y0; };
        auto high = [&](const Entry& e) { return xAxis ? e.rect.x1 : e.rect.y1; };
        Seeds s;
        int32_t minLow = low(all[0]);
        int32_t maxHigh = high(all[0]);
        for (size_t i = 1; i < count; ++i) {
            if (low(all[i]) > low(all[s.highLow])) s.highLow = i;
            if (high(all[i]) < high(all[s.lowHigh])) s.lowHigh = i;
            minLow = std::min(minLow, low(all[i]));
            maxHigh = std::max(maxHigh, high(all[i]));
        }
        float extent = float(int64_t(maxHigh) - minLow);
        if (extent == 0.0f) extent = 1.0f;
        s.separation = float(int64_t(low(all[s.highLow])) - high(all[s.lowHigh])) / extent;
        return s;
    };
    const Seeds onX = seedsOn(true);
    const Seeds onY = seedsOn(false);
    Seeds seeds = onX.separation >= onY.separation ? onX : onY;
    if (seeds.highLow == seeds.lowHigh) {
        seeds.highLow = seeds.highLow + 1 < count ? seeds.highLow + 1 : 0;
    }

    first.entries.assign(1, all[seeds.lowHigh]);
    second.entries.assign(1, all[seeds.highLow]);
    Rect firstRect = all[seeds.lowHigh].rect;
    Rect secondRect = all[seeds.highLow].rect;
    const int half = Capacity() / 2;
    int remaining = int(count) - 2;
    for (size_t i = 0; i < count; ++i) {
        if (i == seeds.lowHigh || i == seeds.highLow) continue;
        const Entry& e = all[i];
        bool toFirst;
        if (half - int(first.entries.size()) >= remaining) {
            toFirst = true;
        } else if (half - int(second.entries.size()) >= remaining) {
            toFirst = false;
        } else {
            const int64_t growFirst = Enlargement(firstRect, e.rect);
            const int64_t growSecond = Enlargement(secondRect, e.rect);
            toFirst = growFirst < growSecond ||
                      (growFirst == growSecond && Area(firstRect) < Area(secondRect));
        }
        if (toFirst) {
            first.entries.push_back(e);
            firstRect = Hull(firstRect, e.rect);
        } else {
            second.entries.push_back(e);
            secondRect = Hull(secondRect, e.rect);
        }
        --remaining;
    }
}

int RTreeIndex::CommitInsert(bool split, uint32_t committedSize, uint32_t splitLeaf,
                             const Header& before, bool& reopened) {
    const auto staged = staged_.begin();
    const auto stagedEnd = staged + ptrdiff_t(stagedCount_);
    std::sort(staged, stagedEnd, [](const Page& a, const Page& b) { return a.offset < b.offset; });
    if (!split) {
        // Ancestors first: until the leaf is written they are at most a
        // little larger than needed, which searches tolerate.
        Page* leaf = nullptr;
        for (auto it = staged; it != stagedEnd; ++it) {
            if (it->offset == splitLeaf) {
                leaf = &*it;
                continue;
            }
            if (const int code = WritePage(*it, &*it); code != 0) return code;
        }
        if (const int code = WritePage(*leaf, leaf); code != 0) return code;
        return WriteHeader();
    }

    if (const int code = WriteSplitRecord(committedSize, splitLeaf); code != 0) return code;
    int code = 0;
    // New pages at the end (in ascending order, each at the current end),
    // then the existing ones, then the header.
    const auto added = std::find_if(staged, stagedEnd,
                                    [&](const Page& p) { return p.offset >= committedSize; });
    for (auto it = added; code == 0 && it != stagedEnd; ++it) code = WritePage(*it, &*it);
    for (auto it = staged; code == 0 && it != added; ++it) code = WritePage(*it, &*it);
    if (code == 0) code = WriteHeader();
    if (code == 0) {
        const uint8_t zero[kSplitRecordBytes] = {};
        // When this write fails the next open finds the header complete and
        // only clears the record.
        WriteBytes(kSplitRecordAt, zero, kSplitRecordBytes);
        return 0;
    }
    // Pages were written without their header: reopening recovers the file
    // now, so that further calls work on a consistent tree. The index stays
    // closed when that fails too.
    stagedCount_ = 0;
    Reopen(before);
    reopened = true;
    return code;
}

void RTreeIndex::Reopen(const Header& before) {
    // A header held back by write-through off goes out first, as it was
    // before the failed change, so that the file on disk is the one a crash
    // at this point would have left.
    if (headerDirty_) {
        header_ = before;
        StoreHeader();
    }
    const std::string baseName = baseName_;
    ClosePages();
    Open(false, baseName.c_str(), cacheBytes_);
}

// --- Recovery ----------------------------------------------------------------

int RTreeIndex::RecoverSplit(uint32_t fileLength, uint32_t committedSize, uint32_t splitLeaf) {
    const uint32_t pageSize = header_.pageSize;
    const size_t capacity = size_t(Capacity());
    const size_t slots = size_t(PageSlots());
    // A page cut short at the end was new; the existing ones are written
    // after all new pages.
    const uint32_t usable = fileLength - fileLength % pageSize;
    if (usable != fileLength && pages_->SetSize(usable) != 0) return kCannotSize;

    std::vector<Page> leaves;
    uint32_t otherPages = 0;
    std::vector<uint8_t> head(8);
    for (uint32_t offset = pageSize; offset < usable; offset += pageSize) {
        if (pages_->Read(offset, head.data(), 8) != 8) return kShortPage;
        const bool leaf = head[0] == kLeafKind && ReadLe32(head.data() + 4) == offset &&
                          ReadLe16(head.data() + 2) <= slots;
        if (!leaf) {
            ++otherPages;
            continue;
        }
        Page page;
        if (const int code = ReadPage(offset, page); code != 0) return code;
        leaves.push_back(std::move(page));
    }

    auto findLeaf = [&](uint32_t offset) -> Page* {
        for (Page& p : leaves) {
            if (p.offset == offset) return &p;
        }
        return nullptr;
    };
    const Page* old = findLeaf(splitLeaf);
    if (old == nullptr) return kBadFile;
    Page* added = findLeaf(committedSize);
    if (added != nullptr && old->entries.size() >= capacity) {
        // The split leaf was not rewritten yet: it still holds everything
        // the new leaf got from it. Keep in the new leaf only the entry that
        // was being inserted, when it went there.
        std::vector<Entry> keep = added->entries;
        for (const Entry& e : old->entries) {
            if (auto it = std::find(keep.begin(), keep.end(), e); it != keep.end()) keep.erase(it);
        }
        if (keep.size() != added->entries.size()) {
            added->entries = std::move(keep);
            if (const int code = WritePage(*added); code != 0) return code;
        }
    }

    // Inner levels are built anew over the leaves, at the end of the file;
    // the old inner pages stay as unused pages.
    Header h = header_;
    h.height = 1;
    h.leafPages = uint32_t(leaves.size());
    h.leafPagesAllocated = uint32_t(leaves.size());
    h.leafEntries = 0;
    for (const Page& p : leaves) h.leafEntries += uint32_t(p.entries.size());
    h.leafSlots = uint32_t(leaves.size() * capacity);
    h.innerPages = 0;
    h.innerEntries = 0;
    h.innerPagesAllocated = otherPages;
    std::vector<Entry> level;
    for (const Page& p : leaves) level.push_back(ParentEntry(p));
    if (const int code = WriteInnerLevels(std::move(level), false, h); code != 0) return code;
    header_ = h;
    if (const int code = WriteHeader(); code != 0) return code;
    const uint8_t zero[kSplitRecordBytes] = {};
    WriteBytes(kSplitRecordAt, zero, kSplitRecordBytes);
    return 0;
}

int RTreeIndex::WriteInnerLevels(std::vector<Entry> level, bool tile, Header& h,
                                 bool firstOrdered) {
    const size_t capacity = size_t(Capacity());
    for (bool ordered = firstOrdered; level.size() > 1; ordered = false) {
        if (tile && !ordered) {
            TileOrder(level, capacity, [](const Entry& e) -> const Rect& { return e.rect; });
        }
        std::vector<Entry> next;
        for (size_t i = 0; i < level.size(); i += capacity) {
            Page inner;
            inner.offset = pages_->GetSize();
            inner.leaf = false;
            inner.entries.assign(level.begin() + ptrdiff_t(i),
                                 level.begin() + ptrdiff_t(std::min(level.size(), i + capacity)));
            if (const int code = WritePage(inner); code != 0) return code;
            ++h.innerPages;
            ++h.innerPagesAllocated;
            h.innerEntries += uint32_t(inner.entries.size());
            next.push_back(ParentEntry(inner));
        }
        level = std::move(next);
        ++h.height;
    }
    h.rootPage = level.front().ref;
    h.innerSlots = uint32_t(h.innerPages * capacity);
    return 0;
}

// --- Loading a whole set --------------------------------------------------------

int RTreeIndex::BulkLoad(std::vector<Item> items) {
    if (!IsOpen()) return kNotOpen;
    if (header_.leafEntries != 0 || header_.height != 1) return kNotEmpty;
    for (Item& item : items) {
        if (item.kind > 32) return kBadKind;
        item.rect.Normalize();
    }
    if (items.empty()) return 0;
    const size_t capacity = size_t(Capacity());
    TileOrder(items, capacity, [](const Item& i) -> const Rect& { return i.rect; });
    // The leaves are written in the order of the pages above them: the
    // leaves under one page then lie side by side in the file, and a search
    // that meets many of them reads them together (see SearchChildren).
    std::vector<Entry> leaves;  // hull of each leaf's items, ref its first item
    for (size_t i = 0; i < items.size(); i += capacity) {
        Entry leaf{items[i].rect, uint32_t(i), 0};
        for (size_t j = i; j < std::min(items.size(), i + capacity); ++j) {
            const Rect& r = items[j].rect;
            leaf.rect = Rect{std::min(leaf.rect.x0, r.x0), std::min(leaf.rect.y0, r.y0),
                             std::max(leaf.rect.x1, r.x1), std::max(leaf.rect.y1, r.y1)};
        }
        leaves.push_back(leaf);
    }
    TileOrder(leaves, capacity, [](const Entry& e) -> const Rect& { return e.rect; });

    // The empty root stays behind as an unused leaf page; the new pages go
    // after the committed end, as in a split, so that a cut load is finished
    // on the next open from the leaves written.
    const uint32_t committed = pages_->GetSize();
    int code = WriteSplitRecord(committed, header_.rootPage);
    Header h = header_;
    h.height = 1;
    h.leafPages = 0;
    h.leafEntries = 0;
    std::vector<Entry> level;
    level.reserve((items.size() + capacity - 1) / capacity);
    Page page;
    page.entries.reserve(capacity);
    for (size_t l = 0; code == 0 && l < leaves.size(); ++l) {
        const size_t i = leaves[l].ref;
        page.offset = pages_->GetSize();
        page.entries.clear();
        for (size_t j = i; j < std::min(items.size(), i + capacity); ++j) {
            page.entries.push_back({items[j].rect, items[j].id, items[j].kind});
        }
        code = WritePage(page);
        ++h.leafPages;
        ++h.leafPagesAllocated;
        h.leafEntries += uint32_t(page.entries.size());
        level.push_back(ParentEntry(page));
    }
    h.leafSlots = uint32_t(h.leafPages * capacity);
    if (code == 0) code = WriteInnerLevels(std::move(level), true, h, true);
    if (code == 0) {
        const Header saved = header_;
        header_ = h;
        code = WriteHeader();
        if (code != 0) header_ = saved;
    }
    if (code == 0) {
        const uint8_t zero[kSplitRecordBytes] = {};
        WriteBytes(kSplitRecordAt, zero, kSplitRecordBytes);
        return 0;
    }
    // Reopening finishes what was written into a usable tree.
    Reopen(header_);
    return code;
}

// --- Removal -----------------------------------------------------------------

int RTreeIndex::RemoveAt(uint32_t id, int32_t x, int32_t y) { return Remove(id, Rect{x, y, x, y}); }

int RTreeIndex::Remove(uint32_t id, const Rect& rect) {
    if (!IsOpen()) return kNotOpen;
    Rect r = rect;
    r.Normalize();
    // Depth-first over every inner entry that meets r; 1 marks a deletion.
    visited_.clear();
    std::function<int(uint32_t, int)> visit = [&](uint32_t offset, int depth) -> int {
        if (depth >= kMaxDepth || !visited_.insert(offset).second) return kBadFile;
        Page page;
        if (const int code = ReadPage(offset, page); code != 0) return code;
        if (!page.leaf) {
            for (const Entry& e : page.entries) {
                if (!e.rect.Intersects(r)) continue;
                if (const int code = visit(e.ref, depth + 1); code != 0) return code;
            }
            return 0;
        }
        for (size_t i = 0; i < page.entries.size(); ++i) {
            if (page.entries[i].ref != id || !(page.entries[i].rect == r)) continue;
            page.entries[i] = page.entries.back();
            page.entries.pop_back();
            if (const int code = WritePage(page); code != 0) return code;
            --header_.leafEntries;
            return 1;
        }
        return 0;
    };
    const int result = visit(header_.rootPage, 0);
    if (result == 0) return kNotFound;
    if (result != 1) return result;
    return WriteHeader();
}

// --- Files -------------------------------------------------------------------

int RTreeIndex::SetWriteThrough(bool on) {
    if (!IsOpen()) return -1;
    // The header held back goes into the cache first, to be flushed with
    // the pages it counts.
    if (on) {
        if (const int code = SyncKept(); code != 0) return code;
    }
    if (on && headerDirty_) {
        if (const int code = StoreHeader(); code != 0) return code;
    }
    writeThrough_ = on;
    return pages_->SetWriteThrough(on);
}

int RTreeIndex::Delete() {
    if (!IsOpen()) return -1;
    // Flushing a file to the disk just before it goes would only wait for
    // the disk.
    pages_->SetSyncOnClose(false);
    CloseFile();
    return DeletePath(path_);
}

int RTreeIndex::Rename(const char* newBaseName) {
    if (!IsOpen() || !IsPlainName(newBaseName)) return -1;
    const std::string target = JoinPath(folder_, std::string(newBaseName) + extension_);
    CloseFile();
    const int result = MoveFileTo(path_, target);
    if (result == 0) {
        baseName_ = newBaseName;
        path_ = target;
    }
    return result;
}

int RTreeIndex::CopyTo(const char* newBaseName) {
    if (!IsOpen() || !IsPlainName(newBaseName)) return -1;
    SyncKept();
    return CopyFileTo(path_, JoinPath(folder_, std::string(newBaseName) + extension_));
}
