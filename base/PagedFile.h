// Byte-addressed reads and writes on a file through a small cache of
// fixed-size pages kept in least-recently-used order. A hash table from page
// number to cache page sits beside the recency list, so finding a cached
// page takes the same time whatever the size of the cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Allocator;
class File;

class PagedFile {
public:
    // Results besides a byte count.
    static constexpr int kNotOpen = -1;
    static constexpr int kUnusable = -2;  // the page memory could not be had
    static constexpr int kOutOfRange = -3;
    static constexpr int kNoPage = -4;   // no page free for the request
    static constexpr int kIoError = -5;  // a page could not be read or written

    // ceil(cacheBytes / pageSize) pages, all empty; write-through on. The page
    // memory comes from the allocator "mmap-grow,2", or is the memory of a
    // cache closed before, which a small cache keeps for the next one; a
    // cache of a large page (2 MiB) or more asks for large pages.
    PagedFile(int pageSize, int cacheBytes);
    // Flushes (errors can no longer be reported), frees the pages, closes.
    ~PagedFile();
    PagedFile(const PagedFile&) = delete;
    PagedFile& operator=(const PagedFile&) = delete;

    // Opens the device path read-only, or read-write (created when missing);
    // the logical size becomes the file's size. 0, also when already open;
    // kNotOpen for a null path or a failed open.
    int Open(const char* path, bool readOnly);
    // The same on a file already open (read-write unless readOnly), which
    // saves opening it again.
    int Open(std::unique_ptr<File> file, bool readOnly);

    // Copies length bytes from offset; the length, or a negative result.
    // offset + length must not pass the logical size, and length must not
    // exceed the page size (a request touches at most two pages).
    int Read(std::uint32_t offset, void* buffer, int length);
    // Copies the whole pages from offset (a page boundary) up to offset +
    // length, the last perhaps cut by the logical size: pages in the cache
    // from there, each run of the others with one read of the file, which
    // leaves them out of the cache. For a reader that visits many
    // neighbouring pages once, such as a search through a file far larger
    // than the cache: one read instead of one a page, and the pages it
    // comes back to stay cached. The length, or a negative result
    // (kOutOfRange also for an offset between pages).
    int ReadPages(std::uint32_t offset, void* buffer, int length);
    // Copies length bytes in at offset, which may be at most the logical
    // size; writing past the end grows the file. In write-through mode each
    // touched page goes to the file at once, otherwise it is kept dirty until
    // it is recycled or flushed. The length, or a negative result; on
    // kIoError the bytes are in the cache and the page stays dirty, so a
    // later Flush tries again. A read-only file refuses with kIoError.
    int Write(std::uint32_t offset, const void* data, int length);
    // Writes every dirty page and flushes the file (unless nothing was
    // written since its last flush): 0, kNotOpen, kUnusable, or kIoError when
    // a page could not be written (it stays dirty).
    int Flush();
    // Switching write-through on flushes at once and returns Flush's result,
    // unless `flush` is false: pages dirty then are written at their next
    // change, a flush or the close. Switching it off returns 0.
    int SetWriteThrough(bool on, bool flush = true);
    // Cuts or extends the file to size, which becomes the logical size.
    // Dirty pages are written first and every cached page is dropped, so no
    // stale bytes survive beyond the old end. 0; kNotOpen; kIoError when
    // dirty pages could not be written; kUnusable when the file could not
    // be resized.
    int SetSize(std::uint32_t size);

    // For a file about to be deleted: the close writes the dirty pages back
    // (the file stays whole should the deletion fail) but does not wait for
    // the disk to take them.
    void SetSyncOnClose(bool on) { syncOnClose_ = on; }

    bool IsOpen() const;
    std::uint32_t GetSize() const { return logicalSize_; }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    int PageSize() const { return pageSize_; }

private:
    static constexpr std::uint32_t kEmpty = 0x7FFFFFFF;
    static constexpr std::uint32_t kDirty = 0x80000000;
    // The most bytes of neighbouring dirty pages a flush writes at once.
    static constexpr std::size_t kFlushRunBytes = 65536;
    struct Page {
        std::uint32_t number = kEmpty;  // page number, kDirty set when modified
        char* buffer = nullptr;
        int prev = -1;  // recency list, most recent first
        int next = -1;
    };

    // The cache page holding page n, loaded when needed (unless the caller
    // overwrites it whole) and moved to the head of the recency list; -1
    // with *error set when it cannot be had.
    int Fetch(std::uint32_t n, int* error, bool whole = false);
    bool Load(Page& page);
    bool WriteBack(Page& page);
    // Bytes of page n inside the logical size.
    std::uint32_t BytesOfPage(std::uint32_t n) const;
    void Unlink(int i);
    void PushFront(int i);
    int FlushPages();
    // The hash table of cached page numbers (open addressing, linear
    // probing): the cache page holding page n, or -1.
    int Find(std::uint32_t n) const;
    void Enter(int i);
    void Remove(int i);
    std::uint32_t HomeSlot(std::uint32_t n) const;

    std::unique_ptr<File> file_;
    std::string path_;
    bool readOnly_ = false;
    int pageSize_;
    Allocator* allocator_ = nullptr;
    char* memory_ = nullptr;
    std::size_t memoryBytes_ = 0;  // of the block, which may be larger than the pages
    std::vector<Page> pages_;
    // A slot of the hash table: the page number beside the cache page that
    // holds it, so that a probe reads one place; slot -1 when free.
    struct Slot {
        std::uint32_t number = 0;
        int page = -1;
    };
    std::vector<Slot> table_;
    int tableShift_ = 32;
    int head_ = -1;
    int tail_ = -1;
    int handedOut_ = 0;
    std::uint32_t logicalSize_ = 0;
    bool writeThrough_ = true;
    bool syncOnClose_ = true;
    bool unusable_ = false;
    // Bytes written or a size set since the file was last flushed.
    bool unsynced_ = false;
};
