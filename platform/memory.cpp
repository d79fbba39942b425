#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

std::atomic<int> g_failingCommits{0};

bool TakeInjectedFailure() {
    int n = g_failingCommits.load();
    while (n > 0) {
        if (g_failingCommits.compare_exchange_weak(n, n - 1)) return true;
    }
    return false;
}

// The value in kB of "Key:   123 kB" lines, in bytes.
std::optional<std::uint64_t> FindKiB(std::string_view text, std::string_view key) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() <= key.size() || line.substr(0, key.size()) != key ||
            line[key.size()] != ':')
            continue;
        std::size_t i = key.size() + 1;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::uint64_t kib = 0;
        auto [p, ec] = std::from_chars(line.data() + i, line.data() + line.size(), kib);
        if (ec != std::errc() || p == line.data() + i) return std::nullopt;
        return kib * 1024;
    }
    return std::nullopt;
}

}  // namespace

std::size_t VmPageSize() {
    long n = sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<std::size_t>(n) : 4096;
}

void* VmReserve(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void VmRelease(void* base, std::size_t bytes) {
    if (base != nullptr && bytes != 0) munmap(base, bytes);
}

bool VmCommit(void* address, std::size_t bytes) {
    if (TakeInjectedFailure()) return false;
    if (bytes == 0) return true;
    return mprotect(address, bytes, PROT_READ | PROT_WRITE) == 0;
}

void VmDecommit(void* address, std::size_t bytes) {
    if (address == nullptr || bytes == 0) return;
    madvise(address, bytes, MADV_DONTNEED);
    mprotect(address, bytes, PROT_NONE);
}

void VmAdviseHugePages(void* address, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    if (address != nullptr && bytes != 0) madvise(address, bytes, MADV_HUGEPAGE);
#else
    (void)address;
    (void)bytes;
#endif
}

void VmPrefault(void* address, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    if (address != nullptr && bytes != 0) madvise(address, bytes, MADV_POPULATE_WRITE);
#else
    (void)address;
    (void)bytes;
#endif
}

void VmPrefaultWithin(void* address, std::size_t bytes) {
    const std::uintptr_t page = VmPageSize();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t begin = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + bytes) & ~(page - 1);
    if (address != nullptr && end > begin) VmPrefault(reinterpret_cast<void*>(begin), end - begin);
}

void ShareOneAllocatorHeap() { mallopt(M_ARENA_MAX, 1); }

std::size_t VmResidentBytes(const void* address, std::size_t bytes) {
    const std::uintptr_t page = VmPageSize();
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(address) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(address) + bytes + page - 1) & ~(page - 1);
    if (address == nullptr || end <= begin) return 0;
    std::vector<unsigned char> in(static_cast<std::size_t>((end - begin) / page));
    std::size_t resident = 0;
    if (mincore(reinterpret_cast<void*>(begin), end - begin, in.data()) == 0) {
        for (unsigned char c : in) resident += (c & 1) != 0 ? page : 0;
        return resident;
    }
    // Part of the range is not mapped: page by page, the holes count none.
    for (std::uintptr_t at = begin; at < end; at += page) {
        unsigned char one = 0;
        if (mincore(reinterpret_cast<void*>(at), page, &one) == 0 && (one & 1) != 0) resident += page;
    }
    return resident;
}

void PrefaultHeap(std::size_t bytes) {
    const std::size_t huge = kVmHugePageBytes;
    const std::size_t limit = std::min<std::size_t>(bytes, std::size_t{16} << 20);
    // The block that is brought in has room for whole large pages, aligned,
    // inside it; blocks below twice that come from the heap, and the heap's
    // free top is given back only beyond it.
    const std::size_t room = (limit + huge - 1) / huge * huge + huge;
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * room));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * room));
    char* block = static_cast<char*>(std::malloc(room));
    if (block == nullptr) return;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + huge - 1) & ~(huge - 1);
    const std::size_t span = (start + room - first) & ~(huge - 1);
    // Each small page a process touches first costs a fault, and on a
    // virtual machine that keeps its own copy of the page tables (shadow
    // paging) a further exit to the host for every page even when it was
    // brought in ahead: a large page takes one of each for 512 small ones.
    VmAdviseHugePages(reinterpret_cast<void*>(first), span);
    VmPrefault(reinterpret_cast<void*>(first), span);
    std::free(block);
    // The freed block went back to the heap's top, from where the next
    // blocks are carved in order: a block held up to the large pages (never
    // written, so it takes no memory) has them come first. The allocator
    // puts 16 bytes of bookkeeping before each block, 8 of them counted in
    // its size.
    static void* gHeldBelowLargePages = nullptr;
    if (first - start >= 32 && gHeldBelowLargePages == nullptr)
        gHeldBelowLargePages = std::malloc(first - start - 8);
}

namespace {

// Blocks just below the size from which the allocator maps a request on its
// own (128 KiB unless a program lowers it): they are carved from the heap's
// top one after another.
constexpr std::size_t kHeapPieceBytes = (std::size_t{128} << 10) - 24;
constexpr std::size_t kMaxPrefaultHeapBytes = std::size_t{16} << 20;
// Enough pieces for the largest span, the space below its boundary and the
// piece above it.
constexpr int kMaxHeapPieces =
    static_cast<int>((kMaxPrefaultHeapBytes + 2 * kVmHugePageBytes) / (kHeapPieceBytes - 64)) + 2;
// Pieces asked for before giving up: those taken from freed space, then a
// run.
constexpr int kMaxPieceTries = 2 * kMaxHeapPieces;

// Blocks held for the life of the process: the space below the large pages
// and the piece above them.
void* gHeldHeapPieces[kMaxHeapPieces];

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

}  // namespace

void PrefaultHeapStart(std::size_t bytes) {
    const std::uintptr_t huge = kVmHugePageBytes;
    const std::uintptr_t page = VmPageSize();
    const std::size_t span = (std::min(bytes, kMaxPrefaultHeapBytes) + page - 1) / page * page;
    if (span == 0 || gHeldHeapPieces[0] != nullptr) return;
    // Large pages start on a boundary of their size; without any there is
    // nothing to hold below one.
    const auto boundaryAbove = [&](std::uintptr_t at) {
        return span >= huge ? (at + huge - 1) & ~(huge - 1) : at;
    };
    // Pieces until a run of them, each right after the one before, reaches
    // past the span that starts on the boundary above the run's first, and
    // one more that stays held above the span: it keeps the span, once
    // freed, from joining the heap's top, which the allocator would give
    // back to the system. The allocator takes pieces from space freed
    // earlier before it carves the heap's top; those are given back.
    void* pieces[kMaxPieceTries];
    int count = 0, run = 0;
    std::uintptr_t boundary = 0;
    bool whole = false;
    while (count < kMaxPieceTries && !whole) {
        void* piece = std::malloc(kHeapPieceBytes);
        if (piece == nullptr) break;
        pieces[count] = piece;
        const std::uintptr_t at = Address(piece);
        const std::uintptr_t previous = count > run ? Address(pieces[count - 1]) : 0;
        if (count == run || at < previous + kHeapPieceBytes ||
            at >= previous + kHeapPieceBytes + 64) {
            run = count;
            boundary = boundaryAbove(at);
        }
        ++count;
        whole = count - run >= 2 && at >= boundary + span && count - run <= kMaxHeapPieces;
    }
    for (int i = 0; i < run; ++i) std::free(pieces[i]);
    if (!whole) {
        for (int i = run; i < count; ++i) std::free(pieces[i]);
        return;
    }
    // Each small page a process touches first costs a fault, and on a
    // virtual machine that keeps its own copy of the page tables a further
    // exit to the host even when the page was brought in ahead; a large page
    // takes one of each for 512 small ones.
    if (span >= huge) VmAdviseHugePages(reinterpret_cast<void*>(boundary), span / huge * huge);
    // The piece reaching over the boundary is carved first: its small pages
    // below the boundary come in with the large ones.
    int firstFreed = run;
    while (Address(pieces[firstFreed]) + kHeapPieceBytes <= boundary) ++firstFreed;
    const std::uintptr_t begin = Address(pieces[firstFreed]);
    VmPrefaultWithin(reinterpret_cast<void*>(begin), boundary + span - begin);
    // The pieces below stay held, never written beyond their bookkeeping.
    int held = 0;
    for (int i = run; i < firstFreed; ++i) gHeldHeapPieces[held++] = pieces[i];
    gHeldHeapPieces[held] = pieces[count - 1];
    for (int i = firstFreed; i < count - 1; ++i) std::free(pieces[i]);
}

void VmFailNextCommits(int count) { g_failingCommits.store(count > 0 ? count : 0); }

std::optional<std::uint64_t> ParseMemInfoAvailable(std::string_view text) {
    if (auto a = FindKiB(text, "MemAvailable")) return a;
    auto free = FindKiB(text, "MemFree");
    if (!free) return std::nullopt;
    return *free + FindKiB(text, "Buffers").value_or(0) + FindKiB(text, "Cached").value_or(0);
}

std::optional<std::uint64_t> HostAvailableMemory() {
    std::string text;
    if (!platform::ReadHostFile("/proc/meminfo", text)) return std::nullopt;
    return ParseMemInfoAvailable(text);
}
