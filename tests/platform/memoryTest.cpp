#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/memory.h"
#include "support/Sanitized.h"

namespace {

TEST(VmTest, CommittedPagesAreWritableAndComeBackZeroedAfterDecommit) {
    const std::size_t page = VmPageSize();
    ASSERT_GT(page, 0u);
    char* base = static_cast<char*>(VmReserve(4 * page));
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(VmCommit(base + page, 2 * page));
    std::memset(base + page, 0x77, 2 * page);
    VmDecommit(base + page, 2 * page);
    ASSERT_TRUE(VmCommit(base + page, page));
    EXPECT_EQ(base[page], 0);
    EXPECT_EQ(base[2 * page - 1], 0);
    VmRelease(base, 4 * page);
}

TEST(VmTest, InjectedCommitFailuresAreCountedDown) {
    const std::size_t page = VmPageSize();
    char* base = static_cast<char*>(VmReserve(page));
    ASSERT_NE(base, nullptr);
    VmFailNextCommits(2);
    EXPECT_FALSE(VmCommit(base, page));
    EXPECT_FALSE(VmCommit(base, page));
    EXPECT_TRUE(VmCommit(base, page));
    base[0] = 1;
    VmRelease(base, page);
}

// Faults taken while a block of `bytes` is allocated and written.
long FaultsWritingABlock(std::size_t bytes) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    char* block = static_cast<char*>(std::malloc(bytes));
    std::memset(block, 0x5A, bytes);
    asm volatile("" : : "r"(block) : "memory");  // the block is written, not elided
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::free(block);
    return after.ru_minflt - before.ru_minflt;
}

// After the heap was brought in, a block written later takes its pages
// without a fault per page (in a child process: the allocator's settings
// would stay with every later test).
TEST(VmTest, APrefaultedHeapServesALaterBlockWithoutFaults) {
#ifdef TROVIKA_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer's own allocator takes no allocator settings";
#endif
    constexpr std::size_t kBlock = std::size_t{4} << 20;  // 1,024 pages
    const auto run = [](bool prefault) {
        if (prefault) PrefaultHeap(2 * kBlock);
        const long faults = FaultsWritingABlock(kBlock);
        std::fprintf(stderr, "%ld faults\n", faults);
        std::_Exit(faults < 16 ? 0 : 1);
    };
    EXPECT_EXIT(run(true), testing::ExitedWithCode(0), "");
    // Without it the block's pages fault one by one.
    EXPECT_EXIT(run(false), testing::ExitedWithCode(1), "");
}

// Whether the system gives large pages only where a program asks for them,
// the one setting under which asking can be seen.
bool LargePagesOnRequest() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    return std::getline(in, line) && line.find("[madvise]") != std::string::npos;
}

// The "THPeligible" field of the mapping holding `address`: 1 where large
// pages were asked for; -1 when not found.
int LargePageEligible(const void* address) {
    std::ifstream in("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        unsigned long long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx ", &from, &to) == 2) {
            inside = at >= from && at < to;
        } else if (inside && line.rfind("THPeligible:", 0) == 0) {
            return std::atoi(line.c_str() + 12);
        }
    }
    return -1;
}

// The heap brought in at the start serves the next blocks from its large
// pages, not from small pages below them (a route command's decoded graph
// blocks are such blocks).
TEST(VmTest, APrefaultedHeapServesTheNextBlocksFromLargePages) {
#ifdef TROVIKA_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer's own allocator takes no allocator settings";
#endif
    if (!LargePagesOnRequest()) GTEST_SKIP() << "large pages are not given on request here";
    // A new process, not a copy of this one: in a copy the heap this
    // process had stays a mapping of its own, apart from what the copy adds
    // to the heap, and where a large-page boundary falls inside the old part
    // (as random as the heap's address, a few runs in a hundred) the span
    // asked for is cut in two there, neither part holding a whole large page.
    // A program that starts afresh, as the route command does, has one heap.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        PrefaultHeap(kVmHugePageBytes);
        // The child's own start-up freed blocks below the span, and the
        // allocator serves a block that fits one of them from there first:
        // the next blocks carved from the heap's top are those larger than
        // all of them together, and than the largest block the allocator
        // keeps aside per thread (1,032 bytes, not counted as free).
        const struct mallinfo2 heap = mallinfo2();
        const std::size_t freedBelow = heap.fordblks - heap.keepcost;
        void* small = std::malloc(std::max<std::size_t>(2048, freedBelow + 16));
        void* large = std::malloc(std::size_t{1} << 20);
        const int a = LargePageEligible(small), b = LargePageEligible(large);
        std::fprintf(stderr, "eligible %d %d (%zu bytes freed below)\n", a, b, freedBelow);
        std::_Exit(a == 1 && b == 1 ? 0 : 1);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

// Faults taken while `count` small blocks are allocated and written, as a
// start-up's objects are; the blocks stay allocated.
long FaultsWritingSmallBlocks(int count, std::size_t bytes) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (int i = 0; i < count; ++i) {
        char* block = static_cast<char*>(std::malloc(bytes));
        std::memset(block, 0x5A, bytes);
        asm volatile("" : : "r"(block) : "memory");
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    return after.ru_minflt - before.ru_minflt;
}

// The heap's start brought in serves many small blocks without a fault per
// page, and leaves the allocator's settings alone: a large block freed still goes back to the
// system rather than staying in the heap (each case in a child process, as
// the heap's state would stay with every later test).
TEST(VmTest, AHeapStartBroughtInServesSmallBlocksAndKeepsTheAllocatorsSettings) {
#ifdef TROVIKA_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer's own allocator is not carved from the heap's top";
#endif
    constexpr std::size_t kSpan = std::size_t{3} << 20;
    // 2.5 MiB of 80-byte blocks (96 with bookkeeping): some 640 pages.
    constexpr int kBlocks = 2500 * 1024 / 96;
    const auto run = [](bool prefault) {
        if (prefault) PrefaultHeapStart(kSpan);
        const long faults = FaultsWritingSmallBlocks(kBlocks, 80);
        std::fprintf(stderr, "%ld faults\n", faults);
        std::_Exit(faults < 16 ? 0 : 1);
    };
    EXPECT_EXIT(run(true), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(run(false), testing::ExitedWithCode(1), "");

    // Freed, a block of 8 MiB leaves the process's resident memory again.
    const auto large = [] {
        PrefaultHeapStart(kSpan);
        const auto resident = [] {
            std::ifstream in("/proc/self/statm");
            long size = 0, pages = 0;
            in >> size >> pages;
            return pages;
        };
        const long before = resident();
        char* block = static_cast<char*>(std::malloc(std::size_t{8} << 20));
        std::memset(block, 1, std::size_t{8} << 20);
        asm volatile("" : : "r"(block) : "memory");
        std::free(block);
        const long grown = resident() - before;
        std::fprintf(stderr, "%ld pages stayed\n", grown);
        std::_Exit(grown < 256 ? 0 : 1);
    };
    EXPECT_EXIT(large(), testing::ExitedWithCode(0), "");
}

TEST(MemInfoTest, ReadsAvailableMemory) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> bytes;
    };
    const Case cases[] = {
        {"MemTotal:        8000000 kB\nMemFree:          100 kB\nMemAvailable:    2048 kB\n",
         2048ull * 1024},
        // Older kernels: free + buffers + cached.
        {"MemTotal: 9 kB\nMemFree: 10 kB\nBuffers: 20 kB\nCached: 30 kB\nSwapCached: 99 kB\n",
         60ull * 1024},
        {"MemTotal: 9 kB\n", std::nullopt},
        // A damaged line counts as missing.
        {"MemAvailable: kB\nMemFree: 4 kB\n", 4096},
        {"MemAvailable: kB\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseMemInfoAvailable(c.text), c.bytes);
    }
    auto host = HostAvailableMemory();
    ASSERT_TRUE(host.has_value());
    EXPECT_GT(*host, 0u);
}

}  // namespace
