#include "base/PagedFile.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/AllocatorRegistry.h"
#include "base/File.h"
#include "platform/memory.h"

namespace {

// Page memory of closed caches, kept for the next cache of about the same
// size. Fresh memory costs a reservation, a fault at the first touch of
// every page and a release at the close, which for a small file is more
// than all its reads and writes, and owners open and close their files
// often. A few blocks are kept, none larger than kMaxBlockBytes.
class SparePages {
public:
    static SparePages& Instance() {
        // Never destroyed: caches may still close during static destruction.
        static SparePages* spare = new SparePages;
        return *spare;
    }

    // A kept block of at least `bytes` (and at most twice that, so that a
    // small cache does not hold a large block), with its size; null when
    // none fits.
    char* Take(Allocator* allocator, std::size_t bytes, std::size_t& blockBytes) {
        std::lock_guard<std::mutex> guard(mutex_);
        auto best = blocks_.end();
        for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
            if (it->allocator != allocator || it->bytes < bytes || it->bytes / 2 > bytes) continue;
            if (best == blocks_.end() || it->bytes < best->bytes) best = it;
        }
        if (best == blocks_.end()) return nullptr;
        char* memory = best->memory;
        blockBytes = best->bytes;
        blocks_.erase(best);
        return memory;
    }

    // Keeps the block for a later cache, or frees it when it is too large;
    // the oldest block kept goes when there are too many.
    void Give(Allocator* allocator, char* memory, std::size_t bytes) {
        Block evicted{allocator, memory, bytes};
        if (bytes <= kMaxBlockBytes) {
            std::lock_guard<std::mutex> guard(mutex_);
            blocks_.push_back(evicted);
            if (blocks_.size() <= kMaxBlocks) return;
            evicted = blocks_.front();
            blocks_.erase(blocks_.begin());
        }
        evicted.allocator->Free(evicted.memory);
    }

private:
    static constexpr std::size_t kMaxBlocks = 4;
    static constexpr std::size_t kMaxBlockBytes = std::size_t{1} << 20;
    struct Block {
        Allocator* allocator;
        char* memory;
        std::size_t bytes;
    };
    std::mutex mutex_;
    std::vector<Block> blocks_;
};

}  // namespace

PagedFile::PagedFile(int pageSize, int cacheBytes)
    : file_(std::make_unique<File>()), pageSize_(pageSize > 0 ? pageSize : 1) {
    int count = cacheBytes > 0 ? (cacheBytes + pageSize_ - 1) / pageSize_ : 0;
    allocator_ = AllocatorRegistry::Instance().GetAllocator("mmap-grow,2");
    std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(pageSize_);
    if (count > 0 && allocator_ != nullptr) {
        memory_ = SparePages::Instance().Take(allocator_, bytes, memoryBytes_);
        if (memory_ == nullptr) {
            memory_ = static_cast<char*>(allocator_->Allocate(bytes));
            memoryBytes_ = bytes;
            // A large cache fills with a fault per large page rather than
            // one per small page: a new index of a hundred thousand entries
            // spent about a third of its build faulting its cache in.
            if (memory_ != nullptr && bytes >= kVmHugePageBytes) VmAdviseHugePages(memory_, bytes);
        }
    }
    if (memory_ == nullptr) {
        unusable_ = true;
        return;
    }
    pages_.resize(count);
    for (int i = 0; i < count; ++i)
        pages_[i].buffer = memory_ + static_cast<std::size_t>(i) * pageSize_;
    // At most half full, so that probes stay short.
    int bits = 1;
    while ((std::size_t{1} << bits) < 2 * static_cast<std::size_t>(count)) ++bits;
    table_.assign(std::size_t{1} << bits, Slot{});
    tableShift_ = 32 - bits;
}

PagedFile::~PagedFile() {
    if (syncOnClose_) {
        Flush();
    } else if (file_->IsOpen() && !unusable_) {
        FlushPages();
    }
    if (memory_ != nullptr) SparePages::Instance().Give(allocator_, memory_, memoryBytes_);
    file_->Close();
}

bool PagedFile::IsOpen() const { return file_->IsOpen(); }

int PagedFile::Open(const char* path, bool readOnly) {
    if (path == nullptr) return kNotOpen;
    if (file_->IsOpen()) return 0;
    if (file_->Open(path, readOnly ? File::kModeRead : File::kModeReadWrite) != File::kOk)
        return kNotOpen;
    path_ = path;
    readOnly_ = readOnly;
    logicalSize_ = file_->GetSize();
    return 0;
}

int PagedFile::Open(std::unique_ptr<File> file, bool readOnly) {
    if (file == nullptr || !file->IsOpen()) return kNotOpen;
    if (file_->IsOpen()) return 0;
    file_ = std::move(file);
    readOnly_ = readOnly;
    logicalSize_ = file_->GetSize();
    return 0;
}

std::uint32_t PagedFile::BytesOfPage(std::uint32_t n) const {
    const std::uint32_t lastPage = logicalSize_ / pageSize_;
    if (n < lastPage) return pageSize_;
    if (n == lastPage) return logicalSize_ - n * static_cast<std::uint32_t>(pageSize_);
    return 0;
}

bool PagedFile::Load(Page& page) {
    std::uint32_t n = page.number & ~kDirty;
    std::uint32_t k = BytesOfPage(n);
    // Bytes past the end read as zeros, whatever the buffer held before.
    std::memset(page.buffer + k, 0, pageSize_ - k);
    if (k == 0) return true;
    const std::int64_t at = static_cast<std::int64_t>(n) * pageSize_;
    return file_->ReadAt(at, page.buffer, static_cast<int>(k)) == static_cast<int>(k);
}

bool PagedFile::WriteBack(Page& page) {
    std::uint32_t n = page.number & ~kDirty;
    std::uint32_t k = BytesOfPage(n);
    if (k > 0) {
        const std::int64_t at = static_cast<std::int64_t>(n) * pageSize_;
        unsynced_ = true;
        if (file_->WriteAt(at, page.buffer, static_cast<int>(k)) != static_cast<int>(k))
            return false;
    }
    page.number &= ~kDirty;
    return true;
}

std::uint32_t PagedFile::HomeSlot(std::uint32_t n) const {
    // Multiplicative hashing: neighbouring page numbers spread over the table.
    return static_cast<std::uint32_t>((n * 0x9E3779B1u) >> tableShift_);
}

int PagedFile::Find(std::uint32_t n) const {
    const std::uint32_t mask = static_cast<std::uint32_t>(table_.size() - 1);
    for (std::uint32_t h = HomeSlot(n);; h = (h + 1) & mask) {
        const Slot& slot = table_[h];
        if (slot.page < 0) return -1;
        if (slot.number == n) return slot.page;
    }
}

void PagedFile::Enter(int i) {
    const std::uint32_t mask = static_cast<std::uint32_t>(table_.size() - 1);
    const std::uint32_t n = pages_[i].number & ~kDirty;
    std::uint32_t h = HomeSlot(n);
    while (table_[h].page >= 0) h = (h + 1) & mask;
    table_[h] = Slot{n, i};
}

void PagedFile::Remove(int i) {
    const std::uint32_t mask = static_cast<std::uint32_t>(table_.size() - 1);
    std::uint32_t h = HomeSlot(pages_[i].number & ~kDirty);
    while (table_[h].page != i) h = (h + 1) & mask;
    // Backward shift: later entries of the probe run move into the gap when
    // their home slot does not lie between the gap and them.
    for (std::uint32_t next = (h + 1) & mask; table_[next].page >= 0; next = (next + 1) & mask) {
        const std::uint32_t home = HomeSlot(table_[next].number);
        if (((next - home) & mask) >= ((next - h) & mask)) {
            table_[h] = table_[next];
            h = next;
        }
    }
    table_[h] = Slot{};
}

void PagedFile::Unlink(int i) {
    Page& p = pages_[i];
    if (p.prev >= 0)
        pages_[p.prev].next = p.next;
    else
        head_ = p.next;
    if (p.next >= 0)
        pages_[p.next].prev = p.prev;
    else
        tail_ = p.prev;
    p.prev = p.next = -1;
}

void PagedFile::PushFront(int i) {
    Page& p = pages_[i];
    p.prev = -1;
    p.next = head_;
    if (head_ >= 0) pages_[head_].prev = i;
    head_ = i;
    if (tail_ < 0) tail_ = i;
}

int PagedFile::Fetch(std::uint32_t n, int* error, bool whole) {
    if (const int i = Find(n); i >= 0) {
        if (i != head_) {
            Unlink(i);
            PushFront(i);
        }
        return i;
    }
    int i;
    if (handedOut_ < PageCount()) {
        i = handedOut_++;
    } else {
        i = tail_;
        if (i < 0) {
            *error = kNoPage;
            return -1;
        }
        // A page that cannot be written back keeps its data and its place.
        if ((pages_[i].number & kDirty) != 0 && !WriteBack(pages_[i])) {
            *error = kIoError;
            return -1;
        }
        Unlink(i);
        if (pages_[i].number != kEmpty) Remove(i);
    }
    PushFront(i);
    pages_[i].number = n;
    Enter(i);
    // A page about to be overwritten whole need not be read first.
    if (!whole && !Load(pages_[i])) {
        // Not kept as page n: the next access tries the file again.
        Remove(i);
        pages_[i].number = kEmpty;
        Unlink(i);
        pages_[i].prev = tail_;
        if (tail_ >= 0)
            pages_[tail_].next = i;
        else
            head_ = i;
        tail_ = i;
        *error = kIoError;
        return -1;
    }
    return i;
}

int PagedFile::Read(std::uint32_t offset, void* buffer, int length) {
    if (!file_->IsOpen()) return kNotOpen;
    if (unusable_) return kUnusable;
    if (length < 0 || length > pageSize_ ||
        static_cast<std::uint64_t>(offset) + length > logicalSize_)
        return kOutOfRange;
    if (length == 0) return 0;
    std::uint32_t first = offset / pageSize_;
    std::uint32_t inPage = offset - first * pageSize_;
    int n1 = length;
    if (inPage + length > static_cast<std::uint32_t>(pageSize_)) {
        if (PageCount() < 2) return kNoPage;
        n1 = pageSize_ - static_cast<int>(inPage);
    }
    int error = 0;
    int a = Fetch(first, &error);
    if (a < 0) return error;
    std::memcpy(buffer, pages_[a].buffer + inPage, n1);
    if (n1 < length) {
        int b = Fetch(first + 1, &error);
        if (b < 0) return error;
        std::memcpy(static_cast<char*>(buffer) + n1, pages_[b].buffer, length - n1);
    }
    return length;
}

int PagedFile::ReadPages(std::uint32_t offset, void* buffer, int length) {
    if (!file_->IsOpen()) return kNotOpen;
    if (unusable_) return kUnusable;
    if (length < 0 || offset % static_cast<std::uint32_t>(pageSize_) != 0 ||
        static_cast<std::uint64_t>(offset) + length > logicalSize_)
        return kOutOfRange;
    char* out = static_cast<char*>(buffer);
    const std::uint32_t first = offset / pageSize_;
    const std::uint32_t end = first + static_cast<std::uint32_t>((length + pageSize_ - 1) / pageSize_);
    // Bytes of page n that the request wants.
    auto wanted = [&](std::uint32_t n) {
        return std::min<std::int64_t>(pageSize_, std::int64_t(offset) + length - std::int64_t(n) * pageSize_);
    };
    std::uint32_t n = first;
    while (n < end) {
        if (const int cached = Find(n); cached >= 0) {
            std::memcpy(out + std::size_t(n - first) * pageSize_, pages_[cached].buffer,
                        std::size_t(wanted(n)));
            ++n;
            continue;
        }
        // The run of pages not cached from n, read at once.
        std::uint32_t stop = n + 1;
        while (stop < end && Find(stop) < 0) ++stop;
        const std::int64_t bytes = std::int64_t(stop - 1 - n) * pageSize_ + wanted(stop - 1);
        const std::int64_t at = std::int64_t(n) * pageSize_;
        if (file_->ReadAt(at, out + std::size_t(n - first) * pageSize_, int(bytes)) != int(bytes))
            return kIoError;
        n = stop;
    }
    return length;
}

int PagedFile::Write(std::uint32_t offset, const void* data, int length) {
    if (!file_->IsOpen()) return kNotOpen;
    if (unusable_) return kUnusable;
    if (length < 0 || length > pageSize_ || offset > logicalSize_ ||
        static_cast<std::uint64_t>(offset) + length > 0xFFFFFFFFull)
        return kOutOfRange;
    if (readOnly_) return kIoError;
    if (length == 0) return 0;
    std::uint32_t first = offset / pageSize_;
    std::uint32_t inPage = offset - first * pageSize_;
    int n1 = length;
    bool crosses = inPage + length > static_cast<std::uint32_t>(pageSize_);
    if (crosses) {
        if (PageCount() < 2) return kNoPage;
        n1 = pageSize_ - static_cast<int>(inPage);
    }
    // Both pages are fetched while the size is still the old one: the bytes
    // about to be appended are not in the file yet and must not be loaded.
    int error = 0;
    int a = Fetch(first, &error, inPage == 0 && length == pageSize_);
    if (a < 0) return error;
    int b = -1;
    if (crosses) {
        b = Fetch(first + 1, &error);
        if (b < 0) return error;
    }
    if (offset + static_cast<std::uint32_t>(length) >= logicalSize_) logicalSize_ = offset + length;
    std::memcpy(pages_[a].buffer + inPage, data, n1);
    pages_[a].number |= kDirty;
    if (b >= 0) {
        std::memcpy(pages_[b].buffer, static_cast<const char*>(data) + n1, length - n1);
        pages_[b].number |= kDirty;
    }
    if (writeThrough_) {
        bool ok = WriteBack(pages_[a]);
        if (b >= 0) ok = WriteBack(pages_[b]) && ok;
        if (!ok) return kIoError;
    }
    return length;
}

int PagedFile::FlushPages() {
    // Dirty pages in file order; neighbours go out together in one write,
    // since a large cache of small pages would otherwise cost a system call
    // per page.
    std::vector<int> dirty;
    for (int i = 0; i < PageCount(); ++i) {
        if ((pages_[i].number & kDirty) != 0) dirty.push_back(i);
    }
    if (dirty.empty()) return 0;
    std::sort(dirty.begin(), dirty.end(),
              [&](int a, int b) { return pages_[a].number < pages_[b].number; });
    const std::size_t runPages = std::max<std::size_t>(1, kFlushRunBytes / pageSize_);
    bool ok = true;
    std::vector<char> run;
    for (std::size_t i = 0; i < dirty.size();) {
        std::size_t end = i + 1;
        const std::uint32_t first = pages_[dirty[i]].number & ~kDirty;
        while (end < dirty.size() && end - i < runPages &&
               (pages_[dirty[end]].number & ~kDirty) == first + (end - i)) {
            ++end;
        }
        if (end - i == 1) {
            ok = WriteBack(pages_[dirty[i]]) && ok;
            i = end;
            continue;
        }
        // Only the last page of the file is short, and it ends a run.
        std::size_t bytes = 0;
        run.resize((end - i) * static_cast<std::size_t>(pageSize_));
        for (std::size_t j = i; j < end; ++j) {
            const std::uint32_t k = BytesOfPage(pages_[dirty[j]].number & ~kDirty);
            std::memcpy(run.data() + bytes, pages_[dirty[j]].buffer, k);
            bytes += k;
        }
        const std::int64_t at = static_cast<std::int64_t>(first) * pageSize_;
        unsynced_ = true;
        if (bytes == 0 || file_->WriteAt(at, run.data(), static_cast<int>(bytes)) ==
                              static_cast<int>(bytes)) {
            for (std::size_t j = i; j < end; ++j) pages_[dirty[j]].number &= ~kDirty;
        } else {
            ok = false;
        }
        i = end;
    }
    return ok ? 0 : kIoError;
}

int PagedFile::Flush() {
    if (!file_->IsOpen()) return kNotOpen;
    if (unusable_) return kUnusable;
    int result = FlushPages();
    // Nothing written since the last flush of the file: it holds it all.
    if (!unsynced_) return result;
    if (file_->Flush() != 1) {
        result = kIoError;
    } else if (result == 0) {
        unsynced_ = false;
    }
    return result;
}

int PagedFile::SetWriteThrough(bool on, bool flush) {
    writeThrough_ = on;
    return on && flush ? Flush() : 0;
}

int PagedFile::SetSize(std::uint32_t size) {
    if (!file_->IsOpen()) return kNotOpen;
    if (!unusable_ && FlushPages() != 0) return kIoError;
    unsynced_ = true;
    if (file_->Truncate(size) != File::kOk) return kUnusable;
    logicalSize_ = size;
    for (Page& p : pages_) p.number = kEmpty;
    std::fill(table_.begin(), table_.end(), Slot{});
    return 0;
}
