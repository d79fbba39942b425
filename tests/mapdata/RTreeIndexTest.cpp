#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/ByteOrder.h"
#include "base/Path.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/RTreeIndex.h"
#include "support/ReadCalls.h"
#include "support/TempDeviceRoot.h"

namespace {

constexpr char kRTreeFolder[] = "\\idx";
constexpr char kFile[] = "\\idx\\poi.usr1";
constexpr int kCache = 32768;
constexpr uint32_t kAllKinds = 0xFFFFFFFFu;

struct Hit {
    int64_t id;
    uint32_t kind;
    Rect rect;
    friend bool operator<(const Hit& a, const Hit& b) {
        return std::tie(a.id, a.kind, a.rect.x0, a.rect.y0, a.rect.x1, a.rect.y1) <
               std::tie(b.id, b.kind, b.rect.x0, b.rect.y0, b.rect.x1, b.rect.y1);
    }
    friend bool operator==(const Hit&, const Hit&) = default;
};
using Hits = std::vector<Hit>;

std::unique_ptr<RTreeIndex> MakeIndex() {
    auto index = std::make_unique<RTreeIndex>("poi", ".usr1", kUserPoiIndexMagic, 0x60000, 0x60400);
    index->SetFolder(kRTreeFolder);
    return index;
}

Hits Find(RTreeIndex& index, const Rect& query, uint32_t mask = kAllKinds, int* code = nullptr) {
    Hits hits;
    const int result = index.Search(
        query, mask,
        [](int64_t id, uint32_t kind, int32_t x0, int32_t y0, int32_t x1, int32_t y1, void* user) {
            static_cast<Hits*>(user)->push_back({id, kind, Rect{x0, y0, x1, y1}});
        },
        &hits);
    if (code != nullptr) *code = result;
    EXPECT_EQ(result, 0);
    std::sort(hits.begin(), hits.end());
    return hits;
}

const Rect kRTreeWorld{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};

// What a correct index answers: a linear scan.
Hits Scan(const Hits& stored, const Rect& query, uint32_t mask = kAllKinds) {
    Hits out;
    for (const Hit& h : stored) {
        if (h.kind < 32 && (mask >> h.kind & 1u) && h.rect.Intersects(query)) out.push_back(h);
    }
    std::sort(out.begin(), out.end());
    return out;
}

uint8_t* Raw(std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); }
uint32_t U32At(const std::string& bytes, size_t at) {
    return ReadLe32(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}
void PutU32(std::string& bytes, size_t at, uint32_t v) { StoreLe32(Raw(bytes) + at, v); }
void ResumHeader(std::string& b) { PutU32(b, 20, HeaderChecksum(Raw(b), 0, 20)); }
void ResumTail(std::string& b) { PutU32(b, 72, HeaderChecksum(Raw(b), 24, 72)); }

Rect RandomRect(std::mt19937& rng, int span = 100000, int size = 3000) {
    std::uniform_int_distribution<int> pos(-span, span);
    std::uniform_int_distribution<int> ext(0, size);
    const int x = pos(rng);
    const int y = pos(rng);
    return Rect{x, y, x + ext(rng), y + ext(rng)};
}

class RTreeIndexTest : public ::testing::Test {
protected:
    void SetUp() override { root_.MakeDir(kRTreeFolder); }
    TempDeviceRoot root_;
};

TEST_F(RTreeIndexTest, NewIndexIsAHeaderPageAndAnEmptyLeafRoot) {
    auto index = MakeIndex();
    ASSERT_EQ(index->Open(false, nullptr, kCache), 0);
    // Nothing is written before the first change or the close: a crash now
    // leaves an empty file, which opens as a new index.
    EXPECT_EQ(root_.ReadFile(kFile), "");
    index->CloseFile();

    const std::string b = root_.ReadFile(kFile);
    ASSERT_EQ(b.size(), 1024u);
    EXPECT_EQ(std::string(b.data(), 12), "VELMOR_UP_RT");
    EXPECT_EQ(U32At(b, 16), 0x60000u);
    const uint32_t fields[] = {512, 1, 512, 1024, 1, 1, 0, 0, 0, 20, 0, 0};
    for (size_t i = 0; i < std::size(fields); ++i) {
        EXPECT_EQ(U32At(b, 24 + 4 * i), fields[i]) << "field at " << 24 + 4 * i;
    }
    // By hand: the bytes of magic, mark and version word add up to 1505.
    EXPECT_EQ(U32At(b, 20), 1505u * 117);
    EXPECT_EQ(U32At(b, 72), HeaderChecksum(reinterpret_cast<const uint8_t*>(b.data()), 24, 72));
    // The root: leaf kind, no entries, its own offset.
    EXPECT_EQ(uint8_t(b[512]), 1);
    EXPECT_EQ(U32At(b, 512) >> 16, 0u);
    EXPECT_EQ(U32At(b, 516), 512u);

    // One entry, then its removal: the slot is cleared to {0, 0, -1, -1}, 0, 0.
    ASSERT_EQ(index->Open(false, nullptr, kCache), 0);
    ASSERT_EQ(index->Insert(9, 3, Rect{-50, 60, 70, 80}), 0);
    std::string one = root_.ReadFile(kFile);
    EXPECT_EQ(U32At(one, 512), 0x00010001u);  // kind 1, count 1
    const uint32_t entry[] = {uint32_t(-50), 60, 70, 80, 9, 3};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(U32At(one, 520 + 4 * i), entry[i]) << i;
    EXPECT_EQ(U32At(one, 56), 1u);  // leafEntries
    ASSERT_EQ(index->Remove(9, Rect{-50, 60, 70, 80}), 0);
    one = root_.ReadFile(kFile);
    EXPECT_EQ(U32At(one, 512), 0x00000001u);
    const uint32_t vacant[] = {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(U32At(one, 520 + 4 * i), vacant[i]) << i;
    EXPECT_EQ(U32At(one, 56), 0u);
}

TEST_F(RTreeIndexTest, TwentyFirstInsertSplitsTheRootLeaf) {
    auto index = MakeIndex();
    ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
    Hits stored;
    for (uint32_t i = 0; i < 21; ++i) {
        const Rect r{int32_t(i * 10), 0, int32_t(i * 10 + 5), 5};
        ASSERT_EQ(index->Insert(i, 0, r), 0);
        stored.push_back({i, 0, r});
        if (i == 19) {
            EXPECT_EQ(index->FileSize(), 1024u);
            EXPECT_EQ(index->Height(), 1u);
        }
    }
    EXPECT_EQ(index->FileSize(), 2048u);
    EXPECT_EQ(index->Height(), 2u);
    EXPECT_EQ(index->RootPage(), 1536u);
    EXPECT_EQ(index->LeafPages(), 2u);
    EXPECT_EQ(index->InnerPages(), 1u);
    EXPECT_EQ(Find(*index, kRTreeWorld), Scan(stored, kRTreeWorld));
    // Entries were split by position: a query on the left end visits one leaf.
    EXPECT_EQ(Find(*index, Rect{0, 0, 1, 1}).size(), 1u);
    EXPECT_EQ(index->PagesVisited(), 2);
    index->CloseFile();
    EXPECT_EQ(root_.ReadFile(kFile).size(), 2048u);
}

// A 512-byte page has room for 21 entries; this index fills 20 and splits
// beyond, but a file whose leaf uses the 21st slot is read and kept whole.
TEST_F(RTreeIndexTest, PagesUsingTheirLastSlotAreReadKeptAndSplit) {
    Hits stored;
    {
        auto index = MakeIndex();
        ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
        for (uint32_t i = 0; i < 20; ++i) {
            const Rect r{int32_t(i * 10), 0, int32_t(i * 10 + 5), 5};
            ASSERT_EQ(index->Insert(i, 0, r), 0);
            stored.push_back({i, 0, r});
        }
    }
    // The 21st entry by hand, in the root leaf's last slot (512 + 8 + 20 * 24).
    std::string b = root_.ReadFile(kFile);
    const Rect extra{300, 0, 305, 5};
    const uint32_t entry[] = {300, 0, 305, 5, 20, 1};
    for (size_t i = 0; i < 6; ++i) PutU32(b, 1000 + 4 * i, entry[i]);
    PutU32(b, 512, 1u | 21u << 16);
    root_.WriteFile(kFile, b);
    stored.push_back({20, 1, extra});

    auto index = MakeIndex();
    ASSERT_EQ(index->Open(false, nullptr, kCache), 0);
    EXPECT_EQ(Find(*index, kRTreeWorld), Scan(stored, kRTreeWorld));
    // The next insertion splits the 21 entries and the new one over two leaves.
    const Rect added{210, 10, 215, 15};
    ASSERT_EQ(index->Insert(21, 2, added), 0);
    stored.push_back({21, 2, added});
    EXPECT_EQ(index->Height(), 2u);
    EXPECT_EQ(index->LeafPages(), 2u);
    EXPECT_EQ(Find(*index, kRTreeWorld), Scan(stored, kRTreeWorld));
    index->CloseFile();
    ASSERT_EQ(index->Open(false, nullptr, kCache), 0);
    EXPECT_EQ(Find(*index, kRTreeWorld), Scan(stored, kRTreeWorld));
}

// Rewriting a page that uses its last slot keeps that entry.
TEST_F(RTreeIndexTest, RemovingFromAPageUsingItsLastSlotKeepsTheOthers) {
    Hits stored;
    {
        auto index = MakeIndex();
        ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
        for (uint32_t i = 0; i < 20; ++i) {
            ASSERT_EQ(index->InsertAt(i, 0, int32_t(i), 0), 0);
            stored.push_back({i, 0, Rect{int32_t(i), 0, int32_t(i), 0}});
        }
    }
    std::string b = root_.ReadFile(kFile);
    const uint32_t entry[] = {50, 0, 50, 0, 20, 0};
    for (size_t i = 0; i < 6; ++i) PutU32(b, 1000 + 4 * i, entry[i]);
    PutU32(b, 512, 1u | 21u << 16);
    root_.WriteFile(kFile, b);
    stored.push_back({20, 0, Rect{50, 0, 50, 0}});

    auto index = MakeIndex();
    ASSERT_EQ(index->Open(false, nullptr, kCache), 0);
    ASSERT_EQ(index->RemoveAt(5, 5, 0), 0);
    stored.erase(stored.begin() + 5);
    EXPECT_EQ(Find(*index, kRTreeWorld), Scan(stored, kRTreeWorld));
    // The last entry moved into the vacated slot and the page holds 20.
    const std::string after = root_.ReadFile(kFile);
    EXPECT_EQ(U32At(after, 512), 1u | 20u << 16);
    EXPECT_EQ(U32At(after, 520 + 5 * 24 + 16), 20u);
}

// The split of the first full leaf, worked by hand. Every rectangle spans x
// 0..10, so the x axis separates nothing ((0 - 10) / 10 = -1) and the y axis
// gives the seeds: lowest high side id 0 (y1 10), highest low side id 1 (y0
// 1000), separation (1000 - 10) / 1010. The old leaf (512) starts with id 0,
// area 100; the new one (1024) with id 1, area 100. Then in order:
//   ids 2..10 at y 5..15: enlarge the old leaf by 50, then 0; the new one by
//     thousands. Old leaf: 10 entries, {0, 0, 10, 15}, area 150.
//   id 11 at y 505..510: enlarges the old leaf to y1 510 (+4950) and the new
//     one to y0 505 (+4950): a tie, and the old leaf's area 150 is not
//     smaller than 100, so it goes to the new leaf.
//   id 12 at y 5..15: old leaf (no enlargement), 11 entries; 8 remain.
//   ids 13..20 at y 5..15: the new leaf holds 2 and needs 10 - 2 = 8 to
//     reach half the capacity, which is all that remain: they go there
//     although the old leaf would not grow.
TEST_F(RTreeIndexTest, SplitWorkedByHand) {
    auto index = MakeIndex();
    ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
    for (uint32_t id = 0; id < 21; ++id) {
        Rect r{0, 5, 10, 15};
        if (id == 0) r = Rect{0, 0, 10, 10};
        if (id == 1) r = Rect{0, 1000, 10, 1010};
        if (id == 11) r = Rect{0, 505, 10, 510};
        ASSERT_EQ(index->Insert(id, 0, r), 0) << id;
    }
    index->CloseFile();
    const std::string b = root_.ReadFile(kFile);
    auto ids = [&](size_t page) {
        std::vector<uint32_t> out;
        const uint32_t count = U32At(b, page) >> 16;
        for (uint32_t i = 0; i < count; ++i) out.push_back(U32At(b, page + 8 + 24 * i + 16));
        return out;
    };
    EXPECT_EQ(ids(512), (std::vector<uint32_t>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
    EXPECT_EQ(ids(1024), (std::vector<uint32_t>{1, 11, 13, 14, 15, 16, 17, 18, 19, 20}));
    // The new root holds both leaves with their rectangles.
    EXPECT_EQ(U32At(b, 1536) >> 16, 2u);
    const uint32_t first[] = {0, 0, 10, 15, 512};
    const uint32_t second[] = {0, 5, 10, 1010, 1024};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(U32At(b, 1536 + 8 + 4 * i), first[i]) << i;
        EXPECT_EQ(U32At(b, 1536 + 32 + 4 * i), second[i]) << i;
    }
}

TEST_F(RTreeIndexTest, KindsAndMasks) {
    auto index = MakeIndex();
    ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
    const Rect r{0, 0, 10, 10};
    ASSERT_EQ(index->Insert(1, 0, r), 0);
    ASSERT_EQ(index->Insert(2, 5, r), 0);
    ASSERT_EQ(index->Insert(3, 31, r), 0);
    ASSERT_EQ(index->Insert(4, 32, r), 0);  // stored, found by no mask
    const std::string before = root_.ReadFile(kFile);
    EXPECT_EQ(index->Insert(5, 33, r), RTreeIndex::kBadKind);
    EXPECT_EQ(root_.ReadFile(kFile), before);
    EXPECT_EQ(index->LeafEntries(), 4u);

    struct Case {
        uint32_t mask;
        std::vector<int64_t> ids;
    } cases[] = {
        {kAllKinds, {1, 2, 3}}, {1u, {1}}, {1u << 5 | 1u << 31, {2, 3}}, {0, {}}, {1u << 6, {}}};
    for (const Case& c : cases) {
        std::vector<int64_t> ids;
        for (const Hit& h : Find(*index, r, c.mask)) ids.push_back(h.id);
        EXPECT_EQ(ids, c.ids) << "mask " << std::hex << c.mask;
    }
    // The kind-32 entry can still be removed.
    EXPECT_EQ(index->Remove(4, r), 0);
}

TEST_F(RTreeIndexTest, RectanglesMeetOnSharedEdgesAndIdsAreSignExtended) {
    auto index = MakeIndex();
    ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
    ASSERT_EQ(index->Insert(0xFFFFFFFEu, 0, Rect{10, 10, 20, 20}), 0);
    struct Case {
        Rect query;
        size_t hits;
    } cases[] = {{{20, 20, 30, 30}, 1},
                 {{0, 0, 10, 10}, 1},
                 {{21, 10, 30, 20}, 0},
                 {{10, 0, 20, 9}, 0},
                 {{15, 15, 15, 15}, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Find(*index, c.query).size(), c.hits)
            << c.query.x0 << "," << c.query.y0 << "," << c.query.x1 << "," << c.query.y1;
    }
    EXPECT_EQ(Find(*index, kRTreeWorld).at(0).id, -2);
}

TEST_F(RTreeIndexTest, RemoveNeedsTheExactRectangle) {
    auto index = MakeIndex();
    ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
    const Rect r{100, 200, 300, 400};
    const Rect other{500, 500, 600, 600};
    ASSERT_EQ(index->Insert(7, 0, r), 0);
    ASSERT_EQ(index->Insert(7, 0, other), 0);  // same id, another rectangle
    EXPECT_EQ(Find(*index, kRTreeWorld).size(), 2u);

    const Rect nearMisses[] = {
        {101, 200, 300, 400}, {100, 201, 300, 400}, {100, 200, 299, 400}, {100, 200, 300, 401}};
    for (const Rect& m : nearMisses) EXPECT_EQ(index->Remove(7, m), RTreeIndex::kNotFound);
    EXPECT_EQ(index->Remove(8, r), RTreeIndex::kNotFound);
    // A rectangle given with its corners swapped is the same rectangle.
    EXPECT_EQ(index->Remove(7, Rect{300, 400, 100, 200}), 0);
    EXPECT_EQ(index->Remove(7, r), RTreeIndex::kNotFound);
    EXPECT_EQ(Find(*index, kRTreeWorld), (Hits{{7, 0, other}}));

    ASSERT_EQ(index->InsertAt(9, 3, 50, 60), 0);
    EXPECT_EQ(Find(*index, Rect{50, 60, 50, 60}), (Hits{{9, 3, Rect{50, 60, 50, 60}}}));
    EXPECT_EQ(index->RemoveAt(9, 50, 60), 0);
    EXPECT_EQ(index->LeafEntries(), 1u);
}

TEST_F(RTreeIndexTest, ClosedIndexRefusesWork) {
    auto index = MakeIndex();
    EXPECT_EQ(index->Insert(1, 0, Rect{0, 0, 1, 1}), RTreeIndex::kNotOpen);
    EXPECT_EQ(index->Remove(1, Rect{0, 0, 1, 1}), RTreeIndex::kNotOpen);
    EXPECT_EQ(index->Search(kRTreeWorld, kAllKinds, nullptr, nullptr), RTreeIndex::kNotOpen);
    EXPECT_EQ(index->Rename("x"), -1);
    EXPECT_EQ(index->CopyTo("x"), -1);
    EXPECT_EQ(index->Delete(), -1);
}

// Random inserts and removes against a list of the same rectangles, then the
// same questions after reopening the file.
void RandomWorkMatchesALinearScan(int cache) {
    std::mt19937 rng(16);
    auto index = MakeIndex();
    ASSERT_EQ(index->Open(true, nullptr, cache), 0);
    // Pages stay in the cache until they are recycled or the file closes.
    ASSERT_EQ(index->SetWriteThrough(false), 0);
    Hits stored;
    std::uniform_int_distribution<int> kind(0, 32);
    for (int step = 0; step < 6000; ++step) {
        if (!stored.empty() && rng() % 3 == 0) {
            const size_t at = rng() % stored.size();
            ASSERT_EQ(index->Remove(uint32_t(stored[at].id), stored[at].rect), 0);
            stored.erase(stored.begin() + ptrdiff_t(at));
        } else {
            const Hit h{int64_t(rng() % 500), uint32_t(kind(rng)), RandomRect(rng)};
            ASSERT_EQ(index->Insert(uint32_t(h.id), h.kind, h.rect), 0);
            stored.push_back(h);
        }
        if (step % 500 == 0) {
            const Rect q = RandomRect(rng, 100000, 40000);
            ASSERT_EQ(Find(*index, q), Scan(stored, q)) << "step " << step;
        }
    }
    EXPECT_GT(index->Height(), 2u);
    EXPECT_EQ(index->LeafEntries(), stored.size());

    std::vector<std::pair<Rect, uint32_t>> queries;
    for (int i = 0; i < 200; ++i) {
        queries.push_back({RandomRect(rng, 110000, 30000), uint32_t(rng())});
    }
    for (const auto& [q, mask] : queries) ASSERT_EQ(Find(*index, q, mask), Scan(stored, q, mask));
    index->CloseFile();

    auto reopened = MakeIndex();
    ASSERT_EQ(reopened->Open(false, nullptr, kCache), 0);
    for (const auto& [q, mask] : queries) {
        ASSERT_EQ(Find(*reopened, q, mask), Scan(stored, q, mask));
    }
    EXPECT_EQ(Find(*reopened, kRTreeWorld), Scan(stored, kRTreeWorld));
}

// With a cache that holds the whole file, and with one that it outgrows
// early (insertions then stop keeping their decoded pages).
TEST_F(RTreeIndexTest, RandomWorkMatchesALinearScanAndSurvivesReopening) {
    for (const int cache : {kCache, 1 << 20}) {
        SCOPED_TRACE(cache);
        RandomWorkMatchesALinearScan(cache);
    }
}

// Every check of the header, each on a copy of a valid file with one field
// spoiled (the sums made valid again unless the sum is what is spoiled).
TEST_F(RTreeIndexTest, OpenReportsEachDamagedField) {
    {
        auto index = MakeIndex();
        ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
        for (uint32_t i = 0; i < 30; ++i) ASSERT_EQ(index->InsertAt(i, 0, int32_t(i), 0), 0);
    }
    const std::string good = root_.ReadFile(kFile);
    ASSERT_EQ(good.size(), 2048u);

    struct Case {
        const char* what;
        std::function<void(std::string&)> spoil;
        int code;
    } cases[] = {
        {"header sum", [](std::string& b) { PutU32(b, 20, U32At(b, 20) + 1); }, 13},
        {"magic",
         [](std::string& b) {
             b[7] = 'G';
             ResumHeader(b);
         },
         13},
        {"mark",
         [](std::string& b) {
             b[14] = 0;
             ResumHeader(b);
         },
         21},
        {"version",
         [](std::string& b) {
             PutU32(b, 16, 0x50000);
             ResumHeader(b);
         },
         12},
        {"tail sum", [](std::string& b) { PutU32(b, 72, U32At(b, 72) ^ 1); }, 13},
        {"page size too small",
         [](std::string& b) {
             PutU32(b, 24, 64);
             ResumTail(b);
         },
         13},
        {"page size too large",
         [](std::string& b) {
             PutU32(b, 24, 65536 * 2);
             ResumTail(b);
         },
         13},
        {"root not on a page",
         [](std::string& b) {
             PutU32(b, 32, 1000);
             ResumTail(b);
         },
         13},
        {"root past the end",
         [](std::string& b) {
             PutU32(b, 32, 4096);
             ResumTail(b);
         },
         13},
        {"fewer pages allocated than used",
         [](std::string& b) {
             PutU32(b, 40, 5);
             ResumTail(b);
         },
         13},
        {"length disagrees", [](std::string& b) { b.append(512, '\0'); }, 13},
        {"short header", [](std::string& b) { b.resize(60); }, 9},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        c.spoil(bad);
        root_.WriteFile(kFile, bad);
        auto index = MakeIndex();
        EXPECT_EQ(index->Open(false, nullptr, kCache), c.code) << c.what;
        EXPECT_FALSE(index->IsOpen()) << c.what;
        EXPECT_EQ(root_.ReadFile(kFile), bad) << c.what << ": the file must not change";
    }

    // Another owner's index has another magic.
    root_.WriteFile(kFile, good);
    RTreeIndex traffic("poi", ".usr1", kTrafficJamIndexMagic, 0x60000, 0x60400);
    traffic.SetFolder(kRTreeFolder);
    EXPECT_EQ(traffic.Open(false, nullptr, kCache), 13);

    // Older files carry the short sums over the first four bytes of each range.
    std::string legacy = good;
    PutU32(legacy, 20, LegacyHeaderChecksum(Raw(legacy)));
    PutU32(legacy, 72, LegacyHeaderChecksum(Raw(legacy) + 24));
    root_.WriteFile(kFile, legacy);
    auto index = MakeIndex();
    ASSERT_EQ(index->Open(false, nullptr, kCache), 0);
    EXPECT_EQ(Find(*index, kRTreeWorld).size(), 30u);
}

// Damaged pages end a search with a code, never a crash or an endless walk.
TEST_F(RTreeIndexTest, DamagedPagesEndTheSearch) {
    {
        auto index = MakeIndex();
        ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
        for (uint32_t i = 0; i < 21; ++i) ASSERT_EQ(index->InsertAt(i, 0, int32_t(i), 0), 0);
        ASSERT_EQ(index->RootPage(), 1536u);
    }
    const std::string good = root_.ReadFile(kFile);
    // The root at 1536 holds two entries; the child offset of the first is
    // at 1536 + 8 + 16.
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        int code;
    } cases[] = {
        {"child is its own parent", 1560, 1536, RTreeIndex::kBadFile},
        {"child past the end", 1560, 4096, RTreeIndex::kShortPage},
        {"leaf count above the page's slots", 512, 1u | 22u << 16, RTreeIndex::kBadCount},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        PutU32(bad, c.at, c.value);
        root_.WriteFile(kFile, bad);
        auto index = MakeIndex();
        ASSERT_EQ(index->Open(false, nullptr, kCache), 0) << c.what;
        EXPECT_EQ(index->Search(kRTreeWorld, kAllKinds, nullptr, nullptr), c.code) << c.what;
    }
}

// A child offset off the page grid that happens to read as a leaf with room:
// the insertion is refused instead of writing a page across two others.
TEST_F(RTreeIndexTest, InsertRefusesAnOffGridPage) {
    {
        auto index = MakeIndex();
        ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
        for (uint32_t i = 0; i < 21; ++i) ASSERT_EQ(index->InsertAt(i, 0, int32_t(i), 0), 0);
    }
    std::string bad = root_.ReadFile(kFile);
    // The stored entry {1, 0, 1, 0} id 1 reads as a page header: kind 1
    // (leaf), count 0.
    size_t entry = 0;
    for (size_t page : {512, 1024}) {
        for (size_t at = page + 8; at + 24 <= page + 512; at += 24) {
            if (U32At(bad, at) == 1 && U32At(bad, at + 16) == 1) entry = at;
        }
    }
    ASSERT_NE(entry, 0u);
    PutU32(bad, 1560, uint32_t(entry));  // first child of the root
    root_.WriteFile(kFile, bad);
    auto index = MakeIndex();
    ASSERT_EQ(index->Open(false, nullptr, kCache), 0);
    const Rect first{int32_t(U32At(bad, 1544)), int32_t(U32At(bad, 1548)),
                     int32_t(U32At(bad, 1552)), int32_t(U32At(bad, 1556))};
    EXPECT_EQ(index->Insert(77, 0, Rect{first.x0, first.y0, first.x0, first.y0}),
              RTreeIndex::kBadPageOffset);
    index->CloseFile();
    const std::string after = root_.ReadFile(kFile);
    EXPECT_EQ(after.substr(512, 1024), bad.substr(512, 1024));
}

// Random damage to the pages: every call answers 0 or one of the index's
// codes, and the header page is never overwritten by a damaged child offset.
TEST_F(RTreeIndexTest, RandomPageDamageIsReportedNotFatal) {
    std::mt19937 rng(2110);
    {
        auto index = MakeIndex();
        ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
        ASSERT_EQ(index->SetWriteThrough(false), 0);
        for (uint32_t i = 0; i < 300; ++i) ASSERT_EQ(index->Insert(i, i % 4, RandomRect(rng)), 0);
    }
    const std::string good = root_.ReadFile(kFile);
    const std::set<int> codes = {0,
                                 RTreeIndex::kShortPage,
                                 RTreeIndex::kBadFile,
                                 RTreeIndex::kBadCount,
                                 RTreeIndex::kNotFound,
                                 RTreeIndex::kBadPageOffset};
    std::uniform_int_distribution<size_t> at(512, good.size() - 1);
    for (int round = 0; round < 100; ++round) {
        std::string bad = good;
        for (int flips = 0; flips < 1 + round % 8; ++flips) bad[at(rng)] = char(rng());
        root_.WriteFile(kFile, bad);
        auto index = MakeIndex();
        ASSERT_EQ(index->Open(false, nullptr, kCache), 0);
        ASSERT_EQ(index->SetWriteThrough(false), 0);
        int64_t hits = 0;
        const int searched = index->Search(
            kRTreeWorld, kAllKinds,
            [](int64_t, uint32_t, int32_t, int32_t, int32_t, int32_t, void* user) {
                ++*static_cast<int64_t*>(user);
            },
            &hits);
        EXPECT_TRUE(codes.count(searched)) << "round " << round << ": " << searched;
        const int inserted = index->Insert(9999, 0, RandomRect(rng));
        EXPECT_TRUE(codes.count(inserted)) << "round " << round << ": " << inserted;
        const int removed = index->Remove(uint32_t(rng() % 300), RandomRect(rng));
        EXPECT_TRUE(codes.count(removed)) << "round " << round << ": " << removed;
        index->CloseFile();
        // Nothing but the header and the split record is written to page 0.
        EXPECT_EQ(root_.ReadFile(kFile).substr(88, 512 - 88), std::string(512 - 88, '\0'))
            << "round " << round;
    }
}

TEST_F(RTreeIndexTest, NamesMustStayInTheFolder) {
    auto index = MakeIndex();
    for (const char* bad : {"..", ".", "a\\b", "..\\poi", "a/b", ""}) {
        EXPECT_EQ(index->Open(true, bad, kCache), RTreeIndex::kCannotOpen) << bad;
    }
    EXPECT_FALSE(root_.Exists("\\poi.usr1"));
    ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
    for (const char* bad : {"..", "..\\x", "x/y", ""}) {
        EXPECT_EQ(index->CopyTo(bad), -1) << bad;
        EXPECT_EQ(index->Rename(bad), -1) << bad;
    }
    EXPECT_EQ(index->CopyTo(nullptr), -1);
    EXPECT_TRUE(index->IsOpen());
}

TEST_F(RTreeIndexTest, CopyRenameAndDelete) {
    auto index = MakeIndex();
    ASSERT_EQ(index->Open(true, "first", kCache), 0);
    for (uint32_t i = 0; i < 25; ++i) ASSERT_EQ(index->InsertAt(i, 1, int32_t(i), 0), 0);
    const Hits all = Find(*index, kRTreeWorld);

    ASSERT_EQ(index->CopyTo("copy"), 0);
    EXPECT_TRUE(index->IsOpen());
    auto copy = MakeIndex();
    ASSERT_EQ(copy->Open(false, "copy", kCache), 0);
    EXPECT_EQ(Find(*copy, kRTreeWorld), all);

    ASSERT_EQ(index->Rename("second"), 0);
    EXPECT_FALSE(index->IsOpen());
    EXPECT_FALSE(root_.Exists("\\idx\\first.usr1"));
    EXPECT_EQ(index->GetPath(), "\\idx\\second.usr1");
    ASSERT_EQ(index->Open(false, "second", kCache), 0);
    EXPECT_EQ(Find(*index, kRTreeWorld), all);
    // Renaming onto an existing name fails and keeps both files.
    EXPECT_NE(index->Rename("copy"), 0);
    EXPECT_TRUE(root_.Exists("\\idx\\second.usr1"));

    ASSERT_EQ(index->Open(false, "second", kCache), 0);
    EXPECT_EQ(index->Delete(), 0);
    EXPECT_FALSE(index->IsOpen());
    EXPECT_FALSE(root_.Exists("\\idx\\second.usr1"));
}

// --- Interrupted insertions ----------------------------------------------------

// Writes of one insertion into a copy of `file`, in order.
std::vector<std::pair<uint32_t, int>> WritesOfInsert(TempDeviceRoot& root, const std::string& file,
                                                     const Hit& e) {
    root.WriteFile(kFile, file);
    std::vector<std::pair<uint32_t, int>> writes;
    auto index = MakeIndex();
    EXPECT_EQ(index->Open(false, nullptr, kCache), 0);
    index->SetWriteGateForTest([&](uint32_t offset, int length) {
        writes.push_back({offset, length});
        return true;
    });
    EXPECT_EQ(index->Insert(uint32_t(e.id), e.kind, e.rect), 0);
    return writes;
}

// After a cut the file opens and holds the old entries, with or without the
// new one, and keeps working.
void ExpectUsable(const Hits& before, const Hit& e, const std::string& what) {
    auto index = MakeIndex();
    ASSERT_EQ(index->Open(false, nullptr, kCache), 0) << what;
    const Hits now = Find(*index, kRTreeWorld);
    Hits with = before;
    with.push_back(e);
    std::sort(with.begin(), with.end());
    EXPECT_TRUE(now == Scan(before, kRTreeWorld) || now == with) << what;

    Hits stored = now;
    std::mt19937 rng(7);
    ASSERT_EQ(index->SetWriteThrough(false), 0);
    for (uint32_t i = 0; i < 60; ++i) {
        const Hit h{int64_t(9000 + i), 0, RandomRect(rng)};
        ASSERT_EQ(index->Insert(uint32_t(h.id), 0, h.rect), 0) << what;
        stored.push_back(h);
    }
    index->CloseFile();
    ASSERT_EQ(index->Open(false, nullptr, kCache), 0) << what;
    for (int i = 0; i < 20; ++i) {
        const Rect q = RandomRect(rng, 100000, 50000);
        ASSERT_EQ(Find(*index, q), Scan(stored, q)) << what;
    }
}

TEST_F(RTreeIndexTest, CutInsertionsLeaveAFileThatOpens) {
    // Two starting points: a full root leaf, and a bigger tree in which the
    // insertion splits a leaf and its parent.
    struct Start {
        const char* what;
        int entries;
        bool cascade;
    } starts[] = {{"root leaf", 20, false}, {"deep tree", 600, true}};
    for (const Start& s : starts) {
        std::mt19937 rng(uint32_t(s.entries));
        Hits stored;
        {
            auto index = MakeIndex();
            ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
            ASSERT_EQ(index->SetWriteThrough(false), 0);
            for (int i = 0; i < s.entries; ++i) {
                const Hit h{i, 0, RandomRect(rng)};
                ASSERT_EQ(index->Insert(uint32_t(h.id), 0, h.rect), 0);
                stored.push_back(h);
            }
        }
        const std::string base = root_.ReadFile(kFile);
        // Look for an insertion that splits (two pages appended) or, for the
        // deep tree, splits an inner page too (three or more).
        Hit e{};
        std::vector<std::pair<uint32_t, int>> writes;
        for (int attempt = 0; attempt < 2000; ++attempt) {
            e = Hit{int64_t(5000 + attempt), 0, RandomRect(rng)};
            writes = WritesOfInsert(root_, base, e);
            const auto appended = std::count_if(writes.begin(), writes.end(), [&](const auto& w) {
                return w.first >= base.size();
            });
            if (appended >= (s.cascade ? 2 : 1) && (!s.cascade || writes.size() >= 7)) break;
            writes.clear();
        }
        ASSERT_FALSE(writes.empty()) << s.what;

        for (size_t cut = 0; cut < writes.size(); ++cut) {
            const std::string what = std::string(s.what) + ", cut before write " +
                                     std::to_string(cut) + " of " + std::to_string(writes.size());
            root_.WriteFile(kFile, base);
            {
                auto index = MakeIndex();
                ASSERT_EQ(index->Open(false, nullptr, kCache), 0);
                size_t done = 0;
                index->SetWriteGateForTest([&](uint32_t, int) { return done++ < cut; });
                const int code = index->Insert(uint32_t(e.id), e.kind, e.rect);
                // Only a cut after the header may still report success.
                if (writes[cut].first != 76 || cut + 1 != writes.size()) {
                    EXPECT_NE(code, 0) << what;
                }
            }
            ExpectUsable(stored, e, what);
        }

        // A page appended at the end and cut off in the middle.
        root_.WriteFile(kFile, base);
        {
            auto index = MakeIndex();
            ASSERT_EQ(index->Open(false, nullptr, kCache), 0);
            size_t done = 0;
            index->SetWriteGateForTest([&](uint32_t, int) { return done++ < 2; });
            EXPECT_NE(index->Insert(uint32_t(e.id), e.kind, e.rect), 0);
        }
        std::string torn = root_.ReadFile(kFile);
        ASSERT_EQ(torn.size(), base.size() + 512) << s.what;
        torn.resize(base.size() + 200);
        root_.WriteFile(kFile, torn);
        ExpectUsable(stored, e, std::string(s.what) + ", torn appended page");
    }
}

// A write that fails once, in the middle of a split, leaves the index open
// and consistent for the calls that follow.
TEST_F(RTreeIndexTest, FailedSplitRecoversWhileOpen) {
    auto index = MakeIndex();
    ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
    Hits stored;
    for (uint32_t i = 0; i < 20; ++i) {
        stored.push_back({i, 0, Rect{int32_t(i), 0, int32_t(i), 0}});
        ASSERT_EQ(index->Insert(i, 0, stored.back().rect), 0);
    }
    int writes = 0;
    // Fail the third write: the split record and the new leaf are written.
    index->SetWriteGateForTest([&](uint32_t, int) { return ++writes != 3; });
    EXPECT_NE(index->Insert(20, 0, Rect{20, 0, 20, 0}), 0);
    index->SetWriteGateForTest(nullptr);
    ASSERT_TRUE(index->IsOpen());
    const Hits now = Find(*index, kRTreeWorld);
    EXPECT_TRUE(now == Scan(stored, kRTreeWorld) || now.size() == 21u);
    stored = now;
    for (uint32_t i = 21; i < 60; ++i) {
        stored.push_back({i, 0, Rect{int32_t(i), 0, int32_t(i), 0}});
        ASSERT_EQ(index->Insert(i, 0, stored.back().rect), 0);
    }
    EXPECT_EQ(Find(*index, kRTreeWorld), Scan(stored, kRTreeWorld));
    index->CloseFile();
    ASSERT_EQ(index->Open(false, nullptr, kCache), 0);
    EXPECT_EQ(Find(*index, kRTreeWorld), Scan(stored, kRTreeWorld));
}

// The same with write-through off, after earlier splits of the batch: the
// header they hold back is written as it was before the failed insertion,
// so that the split is recovered from a file whose counters match.
TEST_F(RTreeIndexTest, FailedSplitWithWriteThroughOffRecoversWhileOpen) {
    auto index = MakeIndex();
    ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
    ASSERT_EQ(index->SetWriteThrough(false), 0);
    Hits stored;
    uint32_t id = 0;
    for (; id < 60; ++id) {
        stored.push_back({id, 0, Rect{int32_t(id), 0, int32_t(id), 0}});
        ASSERT_EQ(index->Insert(id, 0, stored.back().rect), 0);
    }
    // The first insertion that appends a page fails at that page.
    uint32_t end = 0;
    index->SetWriteGateForTest([&](uint32_t offset, int) { return offset < end; });
    int code = 0;
    for (; code == 0 && id < 200; ++id) {
        end = index->FileSize();
        stored.push_back({id, 0, Rect{int32_t(id), 0, int32_t(id), 0}});
        code = index->Insert(id, 0, stored.back().rect);
    }
    ASSERT_NE(code, 0);
    index->SetWriteGateForTest(nullptr);
    ASSERT_TRUE(index->IsOpen());
    const Hits now = Find(*index, kRTreeWorld);
    stored.pop_back();
    EXPECT_TRUE(now == Scan(stored, kRTreeWorld) || now.size() == stored.size() + 1);
    stored = now;
    for (uint32_t i = 1000; i < 1100; ++i) {
        stored.push_back({i, 0, Rect{int32_t(i), 0, int32_t(i), 0}});
        ASSERT_EQ(index->Insert(i, 0, stored.back().rect), 0);
    }
    index->CloseFile();
    ASSERT_EQ(index->Open(false, nullptr, kCache), 0);
    EXPECT_EQ(Find(*index, kRTreeWorld), Scan(stored, kRTreeWorld));
}

// With write-through off a batch of changes writes the header once, when
// write-through comes back on or the file closes, and the file then opens
// with every entry counted.
TEST_F(RTreeIndexTest, WriteThroughOffWritesTheHeaderOnceAtTheEnd) {
    struct Ending {
        const char* what;
        std::function<void(RTreeIndex&)> end;
    } endings[] = {
        {"write-through on", [](RTreeIndex& i) { EXPECT_EQ(i.SetWriteThrough(true), 0); }},
        {"close", [](RTreeIndex& i) { i.CloseFile(); }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        std::mt19937 rng(5);
        auto index = MakeIndex();
        ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
        ASSERT_EQ(index->SetWriteThrough(false), 0);
        int headerWrites = 0;
        index->SetWriteGateForTest([&](uint32_t offset, int length) {
            if (offset == 0 && length == RTreeIndex::kHeaderBytes) ++headerWrites;
            return true;
        });
        Hits stored;
        for (int i = 0; i < 400; ++i) {
            stored.push_back({i, uint32_t(i % 5), RandomRect(rng)});
            ASSERT_EQ(index->Insert(uint32_t(i), stored.back().kind, stored.back().rect), 0);
            if (i % 3 == 0) {
                ASSERT_EQ(index->Remove(uint32_t(stored[0].id), stored[0].rect), 0);
                stored.erase(stored.begin());
            }
        }
        EXPECT_EQ(headerWrites, 0);
        EXPECT_GT(index->Height(), 1u);
        const uint32_t fileSize = index->FileSize();
        ending.end(*index);
        EXPECT_EQ(headerWrites, 1);

        auto reopened = MakeIndex();
        ASSERT_EQ(reopened->Open(false, nullptr, kCache), 0);
        EXPECT_EQ(reopened->LeafEntries(), uint32_t(stored.size()));
        EXPECT_EQ(reopened->FileSize(), fileSize);
        EXPECT_EQ(Find(*reopened, kRTreeWorld), Scan(stored, kRTreeWorld));
    }
}

// A batch with write-through off leaves on the disk, once flushed, the same
// bytes as the same changes written through one by one, however its pages
// were kept: searches and removals between insertions, a cache that holds
// the whole file and one that the file outgrows in the middle.
TEST_F(RTreeIndexTest, ABatchWithWriteThroughOffLeavesTheBytesOfOneWrittenThrough) {
    struct Case {
        const char* what;
        int cache;
        std::function<void(RTreeIndex&)> end;
    } cases[] = {
        {"whole file cached, closed", 1 << 20, [](RTreeIndex& i) { i.CloseFile(); }},
        {"whole file cached, write-through on", 1 << 20,
         [](RTreeIndex& i) {
             EXPECT_EQ(i.SetWriteThrough(true), 0);
             i.CloseFile();
         }},
        {"file outgrows the cache", 8192, [](RTreeIndex& i) { i.CloseFile(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string files[2];
        for (const bool through : {true, false}) {
            std::mt19937 rng(12);
            auto index = MakeIndex();
            ASSERT_EQ(index->Open(true, nullptr, c.cache), 0);
            ASSERT_EQ(index->SetWriteThrough(through), 0);
            Hits stored;
            for (int step = 0; step < 600; ++step) {
                if (!stored.empty() && step % 4 == 3) {
                    const size_t at = rng() % stored.size();
                    ASSERT_EQ(index->Remove(uint32_t(stored[at].id), stored[at].rect), 0);
                    stored.erase(stored.begin() + ptrdiff_t(at));
                } else {
                    stored.push_back({step, uint32_t(step % 3), RandomRect(rng)});
                    ASSERT_EQ(index->Insert(uint32_t(step), stored.back().kind, stored.back().rect),
                              0);
                }
                if (step % 50 == 0) {
                    const Rect q = RandomRect(rng, 100000, 50000);
                    ASSERT_EQ(Find(*index, q), Scan(stored, q)) << "step " << step;
                }
            }
            c.end(*index);
            files[through ? 0 : 1] = root_.ReadFile(kFile);
        }
        EXPECT_GT(files[0].size(), size_t(8192));
        EXPECT_TRUE(files[0] == files[1]);
    }
}

}  // namespace

// A whole set loaded at once answers as a linear scan does, with a cache that
// holds the whole file (searches keep the pages decoded) and one that does
// not, before and after reopening, and stays a working tree for the
// insertions and removals that follow: each of them is seen by the next
// search.
TEST_F(RTreeIndexTest, BulkLoadAnswersAsAScanAndKeepsWorking) {
    for (const int count : {1, 20, 21, 401, 5000}) {
        for (const int cache : {kCache, 1 << 24}) {
            const std::string what =
                std::to_string(count) + " entries, cache " + std::to_string(cache);
            std::mt19937 rng{uint32_t(count)};
            std::uniform_int_distribution<int> kind(0, 32);
            Hits stored;
            std::vector<RTreeIndex::Item> items;
            for (int i = 0; i < count; ++i) {
                Rect r = RandomRect(rng);
                if (i % 7 == 0) std::swap(r.x0, r.x1);  // stored normalised
                const Hit h{int64_t(i) - 3, uint32_t(kind(rng)), r};
                items.push_back({r, uint32_t(h.id), h.kind});
                stored.push_back(h);
                stored.back().rect.Normalize();
            }
            auto index = MakeIndex();
            ASSERT_EQ(index->Open(true, nullptr, cache), 0);
            ASSERT_EQ(index->BulkLoad(items), 0) << what;
            EXPECT_EQ(index->LeafEntries(), uint32_t(count)) << what;
            // Full leaves: no more pages than the entries need.
            EXPECT_EQ(index->LeafPages(), uint32_t((count + 19) / 20)) << what;
            EXPECT_EQ(index->BulkLoad(items), RTreeIndex::kNotEmpty) << what;

            std::vector<std::pair<Rect, uint32_t>> queries = {{kRTreeWorld, kAllKinds}};
            for (int i = 0; i < 60; ++i) {
                queries.push_back({RandomRect(rng, 110000, 30000), uint32_t(rng())});
            }
            for (int pass = 0; pass < 2; ++pass) {
                for (const auto& [q, mask] : queries) {
                    ASSERT_EQ(Find(*index, q, mask), Scan(stored, q, mask)) << what;
                }
            }
            for (int i = 0; i < 50; ++i) {
                const Hit h{int64_t(100000 + i), uint32_t(i % 32), RandomRect(rng)};
                ASSERT_EQ(index->Insert(uint32_t(h.id), h.kind, h.rect), 0) << what;
                stored.push_back(h);
                ASSERT_EQ(Find(*index, h.rect), Scan(stored, h.rect)) << what;
                const Hit gone = stored[size_t(i) * 7 % stored.size()];
                ASSERT_EQ(index->Remove(uint32_t(gone.id), gone.rect), 0) << what;
                stored.erase(std::find(stored.begin(), stored.end(), gone));
                ASSERT_EQ(Find(*index, gone.rect), Scan(stored, gone.rect)) << what;
            }
            index->CloseFile();
            ASSERT_EQ(index->Open(false, nullptr, cache), 0) << what;
            for (const auto& [q, mask] : queries) {
                ASSERT_EQ(Find(*index, q, mask), Scan(stored, q, mask)) << what;
            }
        }
    }
}

// A wide search of a loaded index far larger than its cache reads the
// leaves it meets a run of neighbours at a time, not one read of the file a
// page (which made a favourites query grow far faster than its answer), and
// answers as a scan does, also after insertions have split pages to the end
// of the file.
TEST_F(RTreeIndexTest, WideSearchOfAFileLargerThanTheCacheReadsNeighbouringPagesTogether) {
    std::mt19937 rng{145};
    std::uniform_int_distribution<int> pos(0, 1000000);
    Hits stored;
    std::vector<RTreeIndex::Item> items;
    for (int i = 0; i < 20000; ++i) {
        const int x = pos(rng), y = pos(rng);
        stored.push_back({i, uint32_t(i % 8), Rect{x, y, x, y}});
        items.push_back({stored.back().rect, uint32_t(i), uint32_t(i % 8)});
    }
    auto index = MakeIndex();
    ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
    ASSERT_EQ(index->BulkLoad(items), 0);
    ASSERT_GT(index->FileSize(), uint32_t(kCache) * 8);
    const Rect wide{200000, 200000, 700000, 700000};
    const long before = ReadCalls();
    const Hits found = Find(*index, wide);
    const long reads = ReadCalls() - before;
    EXPECT_EQ(found, Scan(stored, wide));
    if (before >= 0) {
        // About 250 leaves under about 15 inner pages.
        EXPECT_GT(index->PagesVisited(), 250);
        EXPECT_LT(reads * 4, index->PagesVisited()) << reads << " reads";
    }
    for (int i = 0; i < 300; ++i) {
        const Rect r = RandomRect(rng, 1000000, 0);
        stored.push_back({20000 + i, 3, r});
        ASSERT_EQ(index->Insert(uint32_t(20000 + i), 3, r), 0);
    }
    for (int i = 0; i < 20; ++i) {
        const Rect q = RandomRect(rng, 1000000, 400000);
        ASSERT_EQ(Find(*index, q), Scan(stored, q));
    }
}

// An index opened anew descends its whole height on the first insertion,
// and deeper once the root splits; with the file past the cache the pages
// passed are decoded into scratch, which the splits on the way back up copy
// from. Every insertion is seen by a search, and by one after reopening.
TEST_F(RTreeIndexTest, InsertionsIntoAReopenedIndexGrowItDeeper) {
    std::mt19937 rng(126);
    Hits stored;
    std::vector<RTreeIndex::Item> items;
    for (int i = 0; i < 7000; ++i) {
        const Hit h{i, uint32_t(i % 32), RandomRect(rng)};
        items.push_back({h.rect, uint32_t(h.id), h.kind});
        stored.push_back(h);
    }
    {
        auto index = MakeIndex();
        ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
        ASSERT_EQ(index->BulkLoad(items), 0);
    }
    auto index = MakeIndex();
    ASSERT_EQ(index->Open(false, nullptr, kCache), 0);
    const uint32_t height = index->Height();
    ASSERT_EQ(height, 3u);
    ASSERT_GT(index->FileSize(), uint32_t(kCache));
    for (int i = 0; index->Height() == height; ++i) {
        ASSERT_LT(i, 5000);
        const Hit h{100000 + i, uint32_t(i % 32), RandomRect(rng)};
        ASSERT_EQ(index->Insert(uint32_t(h.id), h.kind, h.rect), 0) << i;
        stored.push_back(h);
        ASSERT_EQ(Find(*index, h.rect), Scan(stored, h.rect)) << i;
    }
    index->CloseFile();
    ASSERT_EQ(index->Open(false, nullptr, kCache), 0);
    EXPECT_EQ(index->Height(), height + 1);
    EXPECT_EQ(Find(*index, kRTreeWorld), Scan(stored, kRTreeWorld));
}

TEST_F(RTreeIndexTest, BulkLoadRefusesBadKindsAndNonEmptyIndexes) {
    auto index = MakeIndex();
    EXPECT_EQ(index->BulkLoad({}), RTreeIndex::kNotOpen);
    ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
    const std::string empty = root_.ReadFile(kFile);
    EXPECT_EQ(index->BulkLoad({{Rect{0, 0, 1, 1}, 1, 3}, {Rect{2, 2, 3, 3}, 2, 33}}),
              RTreeIndex::kBadKind);
    EXPECT_EQ(index->BulkLoad({}), 0);
    EXPECT_EQ(root_.ReadFile(kFile), empty);
    ASSERT_EQ(index->Insert(1, 0, Rect{0, 0, 1, 1}), 0);
    EXPECT_EQ(index->BulkLoad({{Rect{2, 2, 3, 3}, 2, 0}}), RTreeIndex::kNotEmpty);
    EXPECT_EQ(Find(*index, kRTreeWorld), (Hits{{1, 0, Rect{0, 0, 1, 1}}}));
}

// A load cut at any write leaves a file that opens to a tree of entries of
// the set (each at most once) and takes insertions again.
TEST_F(RTreeIndexTest, CutBulkLoadLeavesAFileThatOpens) {
    std::mt19937 rng(31);
    Hits all;
    std::vector<RTreeIndex::Item> items;
    for (int i = 0; i < 450; ++i) {
        all.push_back({i, 0, RandomRect(rng)});
        items.push_back({all.back().rect, uint32_t(i), 0});
    }
    std::sort(all.begin(), all.end());
    auto index = MakeIndex();
    ASSERT_EQ(index->Open(true, nullptr, kCache), 0);
    index->CloseFile();
    const std::string base = root_.ReadFile(kFile);
    int writes = 0;
    ASSERT_EQ(index->Open(false, nullptr, kCache), 0);
    index->SetWriteGateForTest([&](uint32_t, int) { return ++writes > 0; });
    ASSERT_EQ(index->BulkLoad(items), 0);
    index->CloseFile();
    ASSERT_GT(writes, 25);  // record, 23 leaves, 2 inner pages, header, record

    for (int cut = 0; cut < writes; cut += 3) {
        const std::string what = "cut before write " + std::to_string(cut);
        root_.WriteFile(kFile, base);
        {
            auto cutIndex = MakeIndex();
            ASSERT_EQ(cutIndex->Open(false, nullptr, kCache), 0) << what;
            int done = 0;
            cutIndex->SetWriteGateForTest([&](uint32_t, int) { return done++ < cut; });
            cutIndex->BulkLoad(items);
        }
        auto reopened = MakeIndex();
        ASSERT_EQ(reopened->Open(false, nullptr, kCache), 0) << what;
        const Hits now = Find(*reopened, kRTreeWorld);
        EXPECT_TRUE(std::includes(all.begin(), all.end(), now.begin(), now.end())) << what;
        EXPECT_EQ(std::adjacent_find(now.begin(), now.end()), now.end()) << what;
        ASSERT_EQ(reopened->Insert(9999, 1, Rect{5, 5, 6, 6}), 0) << what;
        EXPECT_EQ(Find(*reopened, Rect{5, 5, 6, 6}, 2u).size(), 1u) << what;
    }
}
