// The paged R-tree inside traffic files: opening checks, kind tests of both
// leaf kinds, searches against a plain scan, and marking entries deleted in
// the file, with the page cache shared as the store shares it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "base/SlotCache.h"
#include "routing/TrafficSpatialIndex.h"
#include "support/TempDeviceRoot.h"
#include "tools/TrafficFileWriter.h"

namespace {

using Index = TrafficSpatialIndex;

std::string TrafficSpatialIndexStr(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Search callback that keeps just the reference of each hit. `user` has to point to a vector of
// uint32_t, as the cast is unchecked.
void Collect(const Rect&, uint32_t reference, uint32_t, int, int, void* user) {
    static_cast<std::vector<uint32_t>*>(user)->push_back(reference);
}

// The hits are sorted because their order depends on how the tree was laid out. Any result other
// than 0 fails the test, so searches meant to fail call Search directly.
std::vector<uint32_t> Hits(Index& index, const Rect& q, uint32_t mask) {
    std::vector<uint32_t> hits;
    EXPECT_EQ(index.Search(q, mask, Collect, &hits), 0);
    std::sort(hits.begin(), hits.end());
    return hits;
}

// An index at `start` of a file of its own, opened for reading and writing.
struct IndexFile {
    TempDeviceRoot root;
    // The cache and the file are declared before the index that uses them, so they are destroyed
    // after it.
    SlotCache cache{51200, 512};
    File file;
    Index index{cache};

    IndexFile(const std::vector<TrafficIndexEntry>& entries, uint32_t start,
              const TrafficIndexOptions& options = {}) {
        // Filler before the index, so that a read which forgets to add `start` meets 0xEE bytes
        // and not plausible zeros. The writer is given `start` as well, because page positions
        // depend on it.
        std::vector<uint8_t> bytes(start, 0xEE);
        const auto index = WriteTrafficIndex(entries, start, options);
        bytes.insert(bytes.end(), index.begin(), index.end());
        root.WriteFile("\\idx", TrafficSpatialIndexStr(bytes));
        Reopen(start);
    }
    int Reopen(uint32_t start, int mode = File::kModeReadWrite) {
        file.Open("\\idx", mode);
        return index.Open(&file, start, 3, 15);
    }
};

TEST(TrafficSpatialIndexTest, OpenChecksPageSizeAndRoot) {
    TempDeviceRoot root;
    SlotCache cache(51200, 512);
    // A header at 0 with page size p and root r, in a file of 1024 bytes.
    auto open = [&](uint32_t p, uint32_t r, uint32_t size = 1024) {
        std::vector<uint8_t> b(size, 0);
        StoreLe32(b.data(), p);
        StoreLe32(b.data() + 8, r);
        root.WriteFile("\\h", TrafficSpatialIndexStr(b));
        File file;
        file.Open("\\h", File::kModeRead);
        Index index(cache);
        return index.Open(&file, 0, 1, 2);
    };
    // Each bad case breaks one rule. A root may lie on a multiple of the page size or 60 bytes
    // past one: 444 is 60 + 3 * 128 and passes, while 200 leaves 72 and fails. The root of the 127
    // case is a multiple of 127, so only the page size is wrong, and the file of the 4 MiB case is
    // long enough to hold its root.
    struct Case {
        const char* name;
        int result;
        int expected;
    } cases[] = {
        {"P 128, root at 60 + 128 * 3", open(128, 60 + 128 * 3), 0},
        {"P 128, root at 256", open(128, 256), 0},
        {"P 127", open(127, 127 * 2), Index::kBadFormat},
        {"P 65537", open(65537, 0), Index::kBadFormat},
        {"root neither aligned nor 60 past", open(128, 200), Index::kBadFormat},
        {"root beyond the end", open(128, 1024 + 128), Index::kBadFormat},
        {"root at 4 MiB", open(128, 1u << 22, (1u << 22) + 128), Index::kBadFormat},
        {"header cut", open(128, 128, 59), Index::kShortHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
    Index closed(cache);
    File none;
    EXPECT_EQ(closed.Open(&none, 0, 0, 0), Index::kNotOpen);
    std::vector<uint32_t> hits;
    // Searching an index that never opened must report so, since a plain 0 would look like an area
    // without entries.
    EXPECT_EQ(closed.Search(Rect{0, 0, 9, 9}, ~0u, Collect, &hits), Index::kNotOpen);
}

TEST(TrafficSpatialIndexTest, LeafKindsTestNumbersAndMasks) {
    // In this leaf kind the value is a bit number: 14 is matched by 0x4000, which is 1 << 14, and
    // not by 15, which covers bits 0 to 3.
    const std::vector<TrafficIndexEntry> numbers = {{Rect{0, 0, 10, 10}, 1, 14},
                                                    {Rect{5, 5, 6, 6}, 2, 40}};
    IndexFile kind1(numbers, 0);
    EXPECT_EQ(Hits(kind1.index, Rect{0, 0, 20, 20}, 0x4000), std::vector<uint32_t>{1});
    EXPECT_TRUE(Hits(kind1.index, Rect{0, 0, 20, 20}, 15).empty());
    // A kind number of 32 and above matches no mask.
    EXPECT_EQ(Hits(kind1.index, Rect{0, 0, 20, 20}, ~0u), std::vector<uint32_t>{1});

    TrafficIndexOptions masks;
    // In this leaf kind the value is itself a mask. The entry's 6 has bits 2 and 4, so a query
    // with 2 or 4 finds it and one with 1 does not.
    masks.leafKind = 2;
    IndexFile kind2({{Rect{0, 0, 10, 10}, 1, 6}}, 0, masks);
    EXPECT_EQ(Hits(kind2.index, Rect{0, 0, 20, 20}, 2), std::vector<uint32_t>{1});
    EXPECT_TRUE(Hits(kind2.index, Rect{0, 0, 20, 20}, 1).empty());
    // Shared edges count.
    EXPECT_EQ(Hits(kind2.index, Rect{10, 10, 30, 30}, 4), std::vector<uint32_t>{1});
    // Outside the bounds nothing is read.
    EXPECT_TRUE(Hits(kind2.index, Rect{11, 0, 30, 30}, ~0u).empty());
    // The searches before did read pages, so the count has to start anew with each search.
    EXPECT_EQ(kind2.index.PagesVisited(), 0);
}

TEST(TrafficSpatialIndexTest, SearchesMatchAPlainScanAtEveryTreeShape) {
    // A fixed seed gives the same entries and queries on every run, so a failure can be repeated.
    std::mt19937 rng(76);
    // The counts sit around the points where the tree grows. A page of 128 bytes holds 5 entries,
    // so 5 fit in one leaf while 6 need two leaves and a root above them.
    for (int n : {1, 5, 6, 30, 31, 400}) {
        for (uint32_t pageSize : {128u, 512u, 2048u}) {
            SCOPED_TRACE(std::to_string(n) + " entries, pages of " + std::to_string(pageSize));
            std::vector<TrafficIndexEntry> entries;
            for (int i = 0; i < n; ++i) {
                const int32_t x = int32_t(rng() % 10000) - 5000, y = int32_t(rng() % 10000);
                // Values stay below 20, which keeps the shift in the plain scan below within 32
                // bits. The width and height may be 0, so points occur too.
                entries.push_back({Rect{x, y, x + int32_t(rng() % 300), y + int32_t(rng() % 300)},
                                   uint32_t(48 + 48 * i), uint32_t(rng() % 20)});
            }
            TrafficIndexOptions options;
            options.pageSize = pageSize;
            // An odd start: the pages still fall on multiples of the page size.
            IndexFile f(entries, 1000, options);
            for (int q = 0; q < 40; ++q) {
                const int32_t x = int32_t(rng() % 11000) - 5500, y = int32_t(rng() % 11000) - 500;
                const Rect query{x, y, x + int32_t(rng() % 3000), y + int32_t(rng() % 3000)};
                // Every fourth query lets all kinds through, so that the rectangles are also
                // tested alone.
                const uint32_t mask = q % 4 == 0 ? ~0u : uint32_t(rng());
                std::vector<uint32_t> expected;
                for (const auto& e : entries) {
                    if (e.rect.Intersects(query) && ((1u << e.value) & mask) != 0) {
                        expected.push_back(e.reference);
                    }
                }
                std::sort(expected.begin(), expected.end());
                ASSERT_EQ(Hits(f.index, query, mask), expected);
            }
        }
    }
}

TEST(TrafficSpatialIndexTest, MarkDeletedReachesTheFileOrLeavesTheEntryLive) {
    std::vector<TrafficIndexEntry> entries;
    for (uint32_t i = 0; i < 50; ++i) {
        // A grid of points ten to a row, so position follows from the number: entry 23 lies at
        // (300, 200), entry 24 at (400, 200) and entry 7 at (700, 0). Their kind number is 1,
        // hence the mask 2 in the searches.
        const int32_t x = int32_t(i % 10) * 100, y = int32_t(i / 10) * 100;
        entries.push_back({Rect{x, y, x, y}, 48 + 48 * i, 1});
    }
    TrafficIndexOptions options;
    options.pageSize = 128;  // 5 entries a page: three levels
    IndexFile f(entries, 0, options);
    const Rect all{-1, -1, 1000, 1000};
    ASSERT_EQ(Hits(f.index, all, 2).size(), 50u);

    bool found = false;
    // The point leads the search down the tree and the reference picks the entry, so both have to
    // match.
    ASSERT_EQ(f.index.MarkDeleted(48 + 48 * 23, 300, 200, &found), 0);
    EXPECT_TRUE(found);
    auto hits = Hits(f.index, Rect{300, 200, 300, 200}, 2);
    EXPECT_TRUE(hits.empty());
    // Reopened through a fresh cache, the file says the same.
    SlotCache fresh(51200, 512);
    Index again(fresh);
    ASSERT_EQ(again.Open(&f.file, 0, 3, 15), 0);
    EXPECT_EQ(Hits(again, all, 2).size(), 49u);

    // A reference not under the point is left alone.
    EXPECT_EQ(f.index.MarkDeleted(48 + 48 * 24, 300, 200, &found), 0);
    EXPECT_FALSE(found);

    // Read-only: the write-back fails, is reported, and the entry stays live
    // in the cached page as in the file.
    ASSERT_EQ(f.Reopen(0, File::kModeRead), 0);
    EXPECT_EQ(f.index.MarkDeleted(48 + 48 * 7, 700, 0, &found), Index::kWriteFailed);
    EXPECT_FALSE(found);
    // If the cached page kept the mark after a failed write, this search would miss an entry that
    // the file still holds.
    EXPECT_EQ(Hits(f.index, Rect{700, 0, 700, 0}, 2), std::vector<uint32_t>{48 + 48 * 7});
}

TEST(TrafficSpatialIndexTest, DamagedPagesEndOnlyTheirBranch) {
    std::vector<TrafficIndexEntry> entries;
    for (uint32_t i = 0; i < 10; ++i) entries.push_back({Rect{int32_t(i), 0, int32_t(i), 0}, i, 0});
    TrafficIndexOptions options;
    options.pageSize = 128;
    // Keeps the entries in the order given, so the first leaf holds x from 0 to 4 and the second 5
    // to 9. Damage to one leaf then costs exactly 5 hits.
    options.keepOrder = true;
    auto bytes = WriteTrafficIndex(entries, 0, options);
    // Root at 128 holds two children, the leaves at 256 and 384.
    ASSERT_EQ(ReadLe32(bytes.data() + 8), 128u);
    ASSERT_EQ(ReadLe32(bytes.data() + 128 + 8 + 16), 256u);
    // Three cases change the root's first child position, 24 bytes into its page, and one raises
    // the first leaf's entry count to 6 where 5 fit. The second leaf must still deliver its 5
    // hits. A child that points back to the root has to be refused, as following it would never
    // end.
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        int expected;
        size_t hits;
    } cases[] = {
        {"child beyond the file", 128 + 8 + 16, 4096, Index::kShortRead, 5},
        {"child at 4 MiB", 128 + 8 + 16, 1u << 22, Index::kSeekFailed, 5},
        {"entry count past the page", 256 + 2, 6, Index::kShortRead, 5},
        {"child loops to the root", 128 + 8 + 16, 128, Index::kBadFormat, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto damaged = bytes;
        if (c.at == 256 + 2) {
            // The count is a 16-bit field; a 32-bit store would also overwrite the two bytes after
            // it.
            StoreLe16(damaged.data() + c.at, uint16_t(c.value));
        } else {
            StoreLe32(damaged.data() + c.at, c.value);
        }
        TempDeviceRoot root;
        root.WriteFile("\\idx", TrafficSpatialIndexStr(damaged));
        // A new cache for each case, so that no page of an earlier file can be served for this
        // one.
        SlotCache cache(51200, 512);
        File file;
        file.Open("\\idx", File::kModeRead);
        Index index(cache);
        // Opening succeeds in spite of the damage, which comes to light only when a search reaches
        // the page.
        ASSERT_EQ(index.Open(&file, 0, 1, 1), 0);
        // Every search reports the damage, not only the first.
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<uint32_t> hits;
            // The second pass uses the cache as the first left it, so a bad page must not have
            // been kept there as a good one.
            EXPECT_EQ(index.Search(Rect{0, 0, 9, 0}, ~0u, Collect, &hits), c.expected);
            EXPECT_EQ(hits.size(), c.hits);
        }
    }
}

}  // namespace
