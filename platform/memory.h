// Virtual memory and physical memory queries of the host.
//
// Address space is reserved without access, then pages are committed
// (made read-write) and decommitted (returned to the system, contents lost)
// as blocks come and go. Tests can make commits fail to exercise the
// low-memory path, which a host with overcommit never shows on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The page size of the host, asked of the system on every call.
std::size_t VmPageSize();

// Reserves bytes of address space with no access; null when refused.
void* VmReserve(std::size_t bytes);
// Gives a whole reservation back.
void VmRelease(void* base, std::size_t bytes);
// Makes [address, address + bytes) readable and writable; false when the
// system refuses (or an injected failure is pending).
bool VmCommit(void* address, std::size_t bytes);
// Returns the pages to the system and removes access; a later commit sees
// zero-filled pages.
void VmDecommit(void* address, std::size_t bytes);

// Size and alignment of the host's large pages for ordinary memory.
inline constexpr std::size_t kVmHugePageBytes = std::size_t{2} << 20;
// Asks the system to back [address, address + bytes) with large pages where
// it can (committed memory aligned to kVmHugePageBytes): one fault then
// brings in 2 MiB instead of one small page. A hint only; ignored where the
// system has none.
void VmAdviseHugePages(void* address, std::size_t bytes);
// Brings in every page of writable [address, address + bytes) (committed,
// or a mapped shared segment such as a window's image) for writing at
// once, where a first write to each would fault on its own: one call
// instead of a fault per 4 KiB. A hint only; the pages fault in as usual
// where the system cannot.
void VmPrefault(void* address, std::size_t bytes);
// The same for the whole pages inside any block of `bytes` at `address`
// (an allocation of the heap's, not aligned to pages): a large block that is
// about to be filled faults in with one call.
void VmPrefaultWithin(void* address, std::size_t bytes);

// Has every thread of the process allocate from the one heap the main
// thread uses. The system's allocator otherwise gives each thread that
// allocates a heap of its own (up to eight per core), each holding its
// pages and free blocks apart; the program's threads allocate little and
// seldom at once. Called first thing in the program, before any thread
// starts.
void ShareOneAllocatorHeap();

// How many bytes of the pages covering [address, address + bytes) are in
// memory (0 where nothing is mapped there): what a block really holds.
std::size_t VmResidentBytes(const void* address, std::size_t bytes);

// Grows the heap by `bytes` at once (rounded up to whole large pages, up to
// 16 MiB), asks for large pages there, brings them in with one call and
// keeps them for the allocations that follow: the blocks allocated next are
// carved from them rather than from small pages that each fault on their
// own. For a short-lived process that will use about that much: it pays one
// call instead of a fault per page. Called first thing, before any thread
// starts.
void PrefaultHeap(std::size_t bytes);

// Brings in the next `bytes` of the heap, as large pages as far as whole
// ones fit and small pages for the rest, in one call: the allocations that
// follow are carved from them, not from small pages that each fault on
// their own. Unlike
// PrefaultHeap the allocator's settings stay as they were, and the pages
// are the heap's for the life of the process, never given back: for a
// program that will hold at least that much of its heap anyway. The space
// below the first large-page boundary is held unused (address space only,
// a page of bookkeeping per 128 KiB). A hint only: nothing happens where
// the allocator does not carve these blocks in order from the heap's top.
// Called first thing, before any thread starts.
void PrefaultHeapStart(std::size_t bytes);

// Test hook: the next `count` calls of VmCommit fail without touching the
// mapping. Thread-safe.
void VmFailNextCommits(int count);

// Bytes of physical memory available to new allocations, from
// /proc/meminfo; empty when it cannot be read.
std::optional<std::uint64_t> HostAvailableMemory();
// The available-memory figure of a /proc/meminfo text: "MemAvailable", or
// on old kernels "MemFree" + "Buffers" + "Cached"; empty when absent.
std::optional<std::uint64_t> ParseMemInfoAvailable(std::string_view text);
