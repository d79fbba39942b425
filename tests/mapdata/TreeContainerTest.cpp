/*
 * Checks a file-based rectangle tree whose nodes are read through a slot cache. Most tests have
 * the writer build a file image, open it and compare the hits of a search with a plain scan over
 * the same entries or with a list worked out by hand. The others count the cached nodes to see how
 * much a search reads, or damage bytes of the image to see what opening and searching make of
 * them. An image has to be opened with result 0 before it is searched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "base/ByteOrder.h"
#include "base/SlotCache.h"
#include "mapdata/TreeContainer.h"
#include "support/TempDeviceRoot.h"
#include "tools/DeviceFile.h"
#include "tools/TreeContainerWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Hits = std::multiset<uint32_t>;

// The user pointer must be a Hits object. It is a multiset, so a block reported twice counts twice
// and makes a comparison fail, where a plain set would hide it.
void Collect(uint32_t block, uint32_t, void* user) { static_cast<Hits*>(user)->insert(block); }

Hits Search(TreeContainer& tree, const Rect& query, uint32_t mask) {
    Hits hits;
    EXPECT_EQ(tree.Search(query, mask, Collect, &hits), 0);
    return hits;
}

// The range check comes before the shift because shifting a 32-bit value by 32 or more is
// undefined. Type 3 gives mask 8, while type 33 gives 0 and so matches no query.
uint32_t EntryMask(const TreeLeafEntry& e, uint32_t leafKind) {
    if (leafKind == kTreeLeafTypeMask) return e.mask;
    return e.type < 32 ? 1u << e.type : 0;
}

// The reference answer, with no tree involved: an entry counts when it shares at least one mask
// bit with the query and its rectangle meets the query's.
Hits LinearScan(const std::vector<TreeLeafEntry>& entries, const Rect& query, uint32_t mask,
                uint32_t leafKind) {
    Hits hits;
    for (const TreeLeafEntry& e : entries) {
        if ((EntryMask(e, leafKind) & mask) != 0 && e.bounds.Intersects(query))
            hits.insert(e.block);
    }
    return hits;
}

// The lower corner lies in [-extent, extent) and each side is 0 to maxSide - 1 long, so rectangles
// without width or height occur too. With extent 100000 the remainder runs from 0 to 199999 and x
// from -100000 to 99999. Both arguments must be above zero, since they are used as divisors.
Rect RandomRect(std::mt19937& rng, int32_t extent, int32_t maxSide) {
    const int32_t x = static_cast<int32_t>(rng() % static_cast<uint32_t>(2 * extent)) - extent;
    const int32_t y = static_cast<int32_t>(rng() % static_cast<uint32_t>(2 * extent)) - extent;
    return Rect{x, y, x + static_cast<int32_t>(rng() % static_cast<uint32_t>(maxSide)),
                y + static_cast<int32_t>(rng() % static_cast<uint32_t>(maxSide))};
}

std::vector<TreeLeafEntry> RandomEntries(std::mt19937& rng, size_t n, uint32_t leafKind) {
    std::vector<TreeLeafEntry> entries(n);
    for (size_t i = 0; i < n; ++i) {
        TreeLeafEntry& e = entries[i];
        e.bounds = RandomRect(rng, 100000, 5000);
        // Numbers start at 1 and do not repeat, so a hit identifies exactly one entry.
        e.block = static_cast<uint32_t>(i + 1);
        if (leafKind == kTreeLeafTypeMask) {
            // Joining two random words with AND leaves each bit set with a chance of one in four,
            // so that random query masks also miss entries.
            e.mask = static_cast<uint32_t>(rng()) & static_cast<uint32_t>(rng());
        } else {
            e.type = static_cast<uint32_t>(rng() % 34);  // 32 and 33 match nothing
        }
    }
    return entries;
}

TEST(TreeContainerTest, SearchFindsExactlyTheBlocksALinearScanFinds) {
    struct Layout {
        uint32_t blockSize;
        uint32_t leafKind;
        bool padHeader;
        size_t entries;
    };
    // The rows vary node size, leaf kind and header padding, and the last two are tiny trees of 5
    // entries and 1 entry.
    const Layout layouts[] = {
        {512, kTreeLeafTypeMask, true, 3000}, {512, kTreeLeafOneType, false, 3000},
        {128, kTreeLeafTypeMask, false, 700}, {256, kTreeLeafOneType, true, 5},
        {512, kTreeLeafTypeMask, true, 1},
    };
    std::mt19937 rng(5);
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.blockSize);
        const std::vector<TreeLeafEntry> entries = RandomEntries(rng, l.entries, l.leafKind);
        const Bytes file = WriteTreeContainer(entries, {l.blockSize, l.leafKind, l.padHeader});
        SlotCache cache(64 * 512, 512);  // fewer slots than nodes: the search must evict
        TreeContainer tree(3, 17, &cache);
        ASSERT_EQ(tree.OpenImage(file.data(), file.size()), 0);
        for (int q = 0; q < 200; ++q) {
            // Query corners range a little wider than the entries' own, so some queries fall off
            // the edge of the data. Every tenth query may be up to 200000 wide and can cover much
            // of the tree.
            const Rect query = RandomRect(rng, 110000, q % 10 == 0 ? 200000 : 20000);
            // Every third query accepts all mask bits and so tests the rectangles alone. An entry
            // with mask 0 or type 32 must stay out even then.
            const uint32_t mask = q % 3 == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rng());
            ASSERT_EQ(Search(tree, query, mask), LinearScan(entries, query, mask, l.leafKind))
                << "query " << q;
        }
    }
}

TEST(TreeContainerTest, NodesBeyondFourMebibytesKeepTheirOwnCacheEntries) {
    // Two trees share one cache. The first one's nodes reach past 4 MiB
    // (128-byte nodes of 5 entries, 200000 entries), so its node at offset
    // x + 4 MiB must not be taken for the second tree's node at x.
    std::mt19937 rng(9);
    const std::vector<TreeLeafEntry> big = RandomEntries(rng, 200000, kTreeLeafTypeMask);
    const std::vector<TreeLeafEntry> small = RandomEntries(rng, 60000, kTreeLeafTypeMask);
    const Bytes bigFile = WriteTreeContainer(big, {128, kTreeLeafTypeMask, true});
    const Bytes smallFile = WriteTreeContainer(small, {128, kTreeLeafTypeMask, true});
    // The leaves alone take 200000 / 5 × 128 = 5120000 bytes, and the inner nodes above them bring
    // the file past 5 MiB. This guards the premise of the test: with a smaller file no node would
    // lie beyond 4 MiB.
    ASSERT_GT(bigFile.size(), 5u << 20);
    SlotCache cache(1 << 20, 512);
    TreeContainer first(0, 0, &cache), second(1, 0, &cache);
    ASSERT_EQ(first.OpenImage(bigFile.data(), bigFile.size()), 0);
    ASSERT_EQ(second.OpenImage(smallFile.data(), smallFile.size()), 0);
    // The generator is seeded from q alone, so the second round repeats the queries of the first,
    // now with a cache that both trees have already used. The searches alternate between the
    // trees, so a node filed under the other tree's key would show up as wrong hits.
    for (int round = 0; round < 2; ++round) {
        for (int q = 0; q < 30; ++q) {
            std::mt19937 queries(100 + q);
            const Rect query = RandomRect(queries, 100000, 30000);
            ASSERT_EQ(Search(first, query, ~0u), LinearScan(big, query, ~0u, 2)) << "query " << q;
            ASSERT_EQ(Search(second, query, ~0u), LinearScan(small, query, ~0u, 2))
                << "query " << q;
        }
    }
}

TEST(TreeContainerTest, TypeOfALeafEntryMatchesItsOwnBitOnly) {
    // The last two numbers of an entry are mask and type. In one-type leaves the type decides, so
    // the masks are left at 0.
    const std::vector<TreeLeafEntry> entries = {
        {{0, 0, 10, 10}, 1, 0, 31},
        {{0, 0, 10, 10}, 2, 0, 40},
        {{0, 0, 10, 10}, 3, 0, 0},
    };
    const Bytes file = WriteTreeContainer(entries, {512, kTreeLeafOneType, true});
    SlotCache cache(8 * 512, 512);
    TreeContainer tree(0, 0, &cache);
    ASSERT_EQ(tree.OpenImage(file.data(), file.size()), 0);
    const Rect all{-5, -5, 5, 5};
    EXPECT_EQ(Search(tree, all, 1u << 31), Hits({1}));
    EXPECT_EQ(Search(tree, all, 1u << 8), Hits());  // 40 is no type bit, not 40 mod 32
    EXPECT_EQ(Search(tree, all, 0xFFFFFFFFu), Hits({1, 3}));
    // Shared edges and corners meet.
    EXPECT_EQ(Search(tree, Rect{10, 10, 20, 20}, 1u), Hits({3}));
    // The boxes end at x = 10 and this query starts at 11, so one unit of distance is enough to
    // miss.
    EXPECT_EQ(Search(tree, Rect{11, 0, 20, 20}, 1u), Hits());
}

TEST(TreeContainerTest, AQueryOutsideTheBoundsReadsNoNode) {
    const std::vector<TreeLeafEntry> entries = {{{0, 0, 10, 10}, 1, 1, 0}};
    const Bytes file = WriteTreeContainer(entries);
    SlotCache cache(8 * 512, 512);
    TreeContainer tree(5, 9, &cache);
    ASSERT_EQ(tree.OpenImage(file.data(), file.size()), 0);
    EXPECT_EQ(tree.GetBounds(), (Rect{0, 0, 10, 10}));
    EXPECT_EQ(Search(tree, Rect{20, 20, 30, 30}, 0xFFFFFFFFu), Hits());
    // No entry under the root's key means that the search was settled by the bounds of the whole
    // tree, before any node was loaded.
    EXPECT_EQ(cache.Find(tree.NodeKey(tree.RootOffset())), -1);
    EXPECT_EQ(Search(tree, Rect{5, 5, 6, 6}, 0xFFFFFFFFu), Hits({1}));
    // The same key is found after a query that does meet the bounds, which shows that the -1 above
    // was not caused by asking for a wrong key.
    EXPECT_GE(cache.Find(tree.NodeKey(tree.RootOffset())), 0);
}

TEST(TreeContainerTest, ASearchReadsOnlyTheNodesOnItsWay) {
    // Two clusters far apart, 25 entries each, in 128-byte nodes of 5: the
    // leaves of one cluster never share a node with the other's.
    std::vector<TreeLeafEntry> entries;
    for (uint32_t i = 0; i < 50; ++i) {
        // The first cluster starts its boxes at x = 0, 100, ... 2400 and the second at 5000000 to
        // 5002400. The query below, 0 to 3000, therefore takes in all of blocks 1 to 25 and none
        // of 26 to 50.
        const int32_t x = (i < 25 ? 0 : 5000000) + static_cast<int32_t>(i % 25) * 100;
        entries.push_back({{x, 0, x + 50, 50}, i + 1, 1, 0});
    }
    const Bytes file = WriteTreeContainer(entries, {128, kTreeLeafTypeMask, true});
    // The padded header fills one node's space, which is taken off. What remains is 10 leaves, 2
    // inner nodes and the root, 13 in all.
    const size_t nodes = file.size() / 128 - 1;
    SlotCache cache(64 * 512, 512);
    TreeContainer tree(0, 0, &cache);
    ASSERT_EQ(tree.OpenImage(file.data(), file.size()), 0);
    const Hits hits = Search(tree, Rect{0, 0, 3000, 100}, 1);
    EXPECT_EQ(hits.size(), 25u);
    int read = 0;
    // The cache has 64 slots for 13 nodes, so nothing has to be evicted and the slots still in use
    // afterwards tell how many nodes were read.
    for (int slot = 0; slot < cache.SlotCount(); ++slot) read += cache.IsInUse(slot) ? 1 : 0;
    // The root, the inner node over the first cluster and its 5 leaves.
    EXPECT_LE(read, 7);
    EXPECT_LT(static_cast<size_t>(read), nodes);
    // A kind mask that nothing carries reads the root alone.
    SlotCache fresh(64 * 512, 512);
    // A second cache is needed here, because the first one already holds nodes and would spoil the
    // count.
    TreeContainer other(0, 0, &fresh);
    ASSERT_EQ(other.OpenImage(file.data(), file.size()), 0);
    // All entries carry mask 1 and the query asks for 2. The rectangle does meet the first
    // cluster, so it is the mask alone that stops the search at the root.
    EXPECT_EQ(Search(other, Rect{0, 0, 3000, 100}, 2), Hits());
    int readForMask = 0;
    for (int slot = 0; slot < fresh.SlotCount(); ++slot) readForMask += fresh.IsInUse(slot) ? 1 : 0;
    EXPECT_EQ(readForMask, 1);
}

// A tree of two blocks worked out by hand: 128-byte nodes, type-mask
// leaves, the header not padded, so the single leaf (the root) starts at 88
// and the file is 88 + 128 bytes.
//   header sum: the bytes of "VELMOR_LM_RT" (978), mark FE FF (509) and
//     version 3 add up to 1490; × 117 = 174330 = 0x0002A8FA;
//   tail sum: 128 + 88 + 1 + 1 + 30 + 20 (bytes 24..83) = 268; × 117 =
//     31356 = 0x7A7C.
// Block 1 at {0, 0, 10, 10} with types 2, block 2 at {20, 10, 30, 20} with
// types 0 and 3: the writer orders them by centre x, then y.
Bytes HandMadeTree() {
    // All numbers are little endian: the header sum 0x0002A8FA is stored as FA A8 02 00.
    Bytes b = {'V',  'E',  'L',  'M',  'O', 'R', '_',  'L',
               'M',  '_',  'R',  'T',  0,   0,   0xFE, 0xFF,  // mark
               0x00, 0x00, 0x03, 0x00,                        // minor 0, version 3
               0xFA, 0xA8, 0x02, 0x00,                        // header sum
               0x80, 0,    0,    0,                           // node size 128
               0,    0,    0,    0,                           //
               0x58, 0,    0,    0,                           // root at 88
               1,    0,    0,    0,    1,   0,   0,    0,     // leaf nodes, leaf blocks
               0,    0,    0,    0,    0,   0,   0,    0};    // inner nodes, inner blocks
    // The listed bytes end at 52. Zeros fill the gap up to 68, where the bounds of the whole tree
    // start; these take 16 bytes and the tail sum follows at 84.
    b.resize(68, 0);
    // The box around both blocks: {0, 0, 10, 10} and {20, 10, 30, 20} together give {0, 0, 30,
    // 20}.
    const uint8_t bounds[] = {0, 0, 0, 0, 0, 0, 0, 0, 30, 0, 0, 0, 20, 0, 0, 0};
    b.insert(b.end(), std::begin(bounds), std::end(bounds));
    const uint8_t tail[] = {0x7C, 0x7A, 0x00, 0x00};
    b.insert(b.end(), std::begin(tail), std::end(tail));
    const uint8_t node[] = {
        2,  0, 2, 0, 0,    0, 0, 0,                            // type-mask leaf of 2 entries
        0,  0, 0, 0, 0,    0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0,  // {0, 0, 10, 10}
        1,  0, 0, 0, 0x04, 0, 0, 0,                            // block 1, types {2}
        20, 0, 0, 0, 10,   0, 0, 0, 30, 0, 0, 0, 20, 0, 0, 0,  // {20, 10, 30, 20}
        2,  0, 0, 0, 0x09, 0, 0, 0,                            // block 2, types {0, 3}
    };
    b.insert(b.end(), std::begin(node), std::end(node));
    // The node uses 8 + 2 × 24 = 56 of its 128 bytes, and the rest is zero. The writer has to
    // produce those zeros too, since whole files are compared.
    b.resize(88 + 128, 0);
    return b;
}

TEST(TreeContainerTest, HandMadeTreeIsReadAndReproducedByTheWriter) {
    const Bytes expected = HandMadeTree();
    std::vector<TreeLeafEntry> entries(2);
    entries[0].bounds = Rect{0, 0, 10, 10};
    entries[0].block = 1;
    entries[0].mask = 0x4;
    entries[1].bounds = Rect{20, 10, 30, 20};
    entries[1].block = 2;
    entries[1].mask = 0x9;
    EXPECT_EQ(WriteTreeContainer(entries, {128, kTreeLeafTypeMask, false}), expected);

    SlotCache cache(8 * 512, 512);
    TreeContainer tree(0, 0, &cache);
    ASSERT_EQ(tree.OpenImage(expected.data(), expected.size()), 0);
    EXPECT_EQ(tree.BlockSize(), 128u);
    EXPECT_EQ(tree.RootOffset(), 88u);
    EXPECT_EQ(tree.GetBounds(), (Rect{0, 0, 30, 20}));
    EXPECT_EQ(Search(tree, Rect{0, 0, 30, 20}, ~0u), (Hits{1, 2}));
    EXPECT_EQ(Search(tree, Rect{0, 0, 30, 20}, 1u << 3), (Hits{2}));
    EXPECT_EQ(Search(tree, Rect{10, 10, 19, 19}, ~0u), (Hits{1}));  // a shared corner counts
}

// Recomputes both header sums after bytes were changed on purpose. Without it a damaged file would
// be turned down for its sum, and the rule under test would not be reached. Bytes 0 to 19 go into
// the sum at 20, bytes 24 to 83 into the sum at 84, so neither sum covers itself or the other. The
// buffer must hold at least 88 bytes.
void Reseal(Bytes& b) {
    uint32_t head = 0, tail = 0;
    for (size_t i = 0; i < 20; ++i) head += b[i] * 117u;
    for (size_t i = 24; i < 84; ++i) tail += b[i] * 117u;
    StoreLe32(b.data() + 20, head);
    StoreLe32(b.data() + 84, tail);
}

// A padded file of one node of `bytes` (after the header's node): root at
// `bytes`, one node in one block, length 2 × bytes. Nothing but the node
// size can be wrong with it.
void WithNodeSize(Bytes& b, uint32_t bytes) {
    StoreLe32(b.data() + 24, bytes);
    StoreLe32(b.data() + 32, bytes);
    const uint32_t counts[] = {1, 1, 0, 0};  // nodes and blocks of both kinds
    for (size_t i = 0; i < 4; ++i) StoreLe32(b.data() + 36 + 4 * i, counts[i]);
    // Even for 64-byte nodes this leaves 128 bytes, enough for the 88 that Reseal touches.
    b.resize(2 * size_t{bytes});
    Reseal(b);
}

TEST(TreeContainerTest, OpenChecksTheHeaderAndBothSizeRules) {
    std::mt19937 rng(3);
    const std::vector<TreeLeafEntry> entries = RandomEntries(rng, 100, kTreeLeafTypeMask);
    const Bytes padded = WriteTreeContainer(entries, {256, kTreeLeafTypeMask, true});
    const Bytes bare = WriteTreeContainer(entries, {256, kTreeLeafTypeMask, false});
    // Padding stretches the header from 88 bytes to one full node of 256 and changes nothing else
    // in the length.
    ASSERT_EQ(padded.size() - bare.size(), 256u - 88u);
    struct Case {
        const char* what;
        Bytes file;
        void (*damage)(Bytes&);
        int code;
    };
    const Case cases[] = {
        {"padded header", padded, [](Bytes&) {}, 0},
        {"bare header", bare, [](Bytes&) {}, 0},
        {"one byte more (padded)", padded, [](Bytes& b) { b.push_back(0); }, kTreeBadLayout},
        {"one byte more (bare)", bare, [](Bytes& b) { b.push_back(0); }, kTreeBadLayout},
        {"short header", padded, [](Bytes& b) { b.resize(87); }, kTreeShortHeader},
        {"magic", padded,
         [](Bytes& b) {
             // With the sum made right again, only the changed name can be the reason for the
             // refusal.
             b[7] = 'X';
             Reseal(b);
         },
         kTreeBadHeader},
        {"header sum", padded, [](Bytes& b) { b[21] ^= 4; }, kTreeBadHeader},
        {"mark", padded,
         [](Bytes& b) {
             b[15] = 0;
             Reseal(b);
         },
         kTreeBadMark},
        {"version", padded,
         [](Bytes& b) {
             // Byte 18 is the low byte of the version, so the file now claims version 4 in place
             // of 3.
             b[18] = 4;
             Reseal(b);
         },
         kTreeBadLayout},
        {"tail sum", padded, [](Bytes& b) { b[70] ^= 1; }, kTreeBadHeader},
        {"root not on a node", padded,
         [](Bytes& b) {
             // Nodes of this file start at multiples of 256, and 300 falls inside one.
             StoreLe32(b.data() + 32, 300);
             Reseal(b);
         },
         kTreeBadLayout},
        {"root past the end", padded,
         [](Bytes& b) {
             // The offset still falls on a node boundary, so the end of the file is what rules it
             // out.
             StoreLe32(b.data() + 32, static_cast<uint32_t>(b.size() + 256));
             Reseal(b);
         },
         kTreeBadLayout},
        {"more nodes than blocks", padded,
         [](Bytes& b) {
             // Offset 36 holds the number of leaf nodes and 40 the number of blocks they occupy.
             // The 100 entries need far fewer than 1000 blocks.
             StoreLe32(b.data() + 36, 1000);
             Reseal(b);
         },
         kTreeBadLayout},
        // Headers whose sizes agree with each other for the node size given,
        // so that only the node-size rule decides.
        {"nodes of 512 bytes", padded, [](Bytes& b) { WithNodeSize(b, 512); }, 0},
        {"nodes of 1024 bytes", padded, [](Bytes& b) { WithNodeSize(b, 1024); }, kTreeBadLayout},
        {"nodes of 128 bytes", padded, [](Bytes& b) { WithNodeSize(b, 128); }, 0},
        {"nodes of 64 bytes", padded, [](Bytes& b) { WithNodeSize(b, 64); }, kTreeBadLayout},
    };
    for (const Case& c : cases) {
        // Each case works on its own copy and with its own cache, so no damage or cached node
        // carries over to the next one.
        Bytes b = c.file;
        c.damage(b);
        SlotCache cache(8 * 512, 512);
        TreeContainer tree(0, 0, &cache);
        EXPECT_EQ(tree.OpenImage(b.data(), b.size()), c.code) << c.what;
    }
    SlotCache cache(8 * 512, 512);
    TreeContainer missing(0, 0, &cache);
    EXPECT_EQ(missing.Open("\\nowhere\\objects.ldf1"), kTreeOpenFailed);

    // The same tree from a file of the device.
    TempDeviceRoot root;
    ASSERT_TRUE(WriteDeviceFile("\\eu\\roads.ldf1", WriteTreeContainer(entries)));
    TreeContainer fromFile(0, 0, &cache);
    ASSERT_EQ(fromFile.Open("\\eu\\roads.ldf1"), 0);
    // Entries reach at most 5000 beyond 100000 in any direction, so this rectangle contains them
    // all.
    const Rect all{-200000, -200000, 200000, 200000};
    EXPECT_EQ(Search(fromFile, all, ~0u), LinearScan(entries, all, ~0u, kTreeLeafTypeMask));
}

// No entries is a valid input for the writer and not an error on opening, with either header form.
TEST(TreeContainerTest, AnEmptyTreeOpensAndFindsNothing) {
    for (bool pad : {true, false}) {
        const Bytes file = WriteTreeContainer({}, {512, kTreeLeafTypeMask, pad});
        SlotCache cache(8 * 512, 512);
        TreeContainer tree(0, 0, &cache);
        ASSERT_EQ(tree.OpenImage(file.data(), file.size()), 0);
        EXPECT_EQ(tree.BlockTotal(), 0u);
        EXPECT_EQ(Search(tree, Rect{-1000, -1000, 1000, 1000}, 0xFFFFFFFFu), Hits());
    }
}

TEST(TreeContainerTest, DamagedNodesEndOnlyTheirOwnSubtree) {
    // 128-byte nodes hold 5 entries: 25 entries make 5 leaves under one root.
    std::vector<TreeLeafEntry> entries;
    // Block i + 1 covers x from 10i to 10i + 5, so the leaves hold neighbours and each damaged
    // leaf costs exactly 5 hits.
    for (uint32_t i = 0; i < 25; ++i) {
        entries.push_back(
            {{static_cast<int32_t>(i * 10), 0, static_cast<int32_t>(i * 10 + 5), 5}, i + 1, 1, 0});
    }
    const Bytes good = WriteTreeContainer(entries, {128, kTreeLeafTypeMask, true});
    SlotCache probeCache(64 * 512, 512);
    TreeContainer probe(0, 0, &probeCache);
    ASSERT_EQ(probe.OpenImage(good.data(), good.size()), 0);
    const uint32_t root = probe.RootOffset();
    const Rect all{-10, -10, 1000, 1000};
    // The hits of the undamaged tree, kept as the list of blocks that a damaged one may still
    // report.
    const Hits everything = Search(probe, all, 1);
    ASSERT_EQ(everything.size(), 25u);

    struct Case {
        const char* what;
        void (*damage)(Bytes&, uint32_t root);
        size_t atLeast;  // hits that must still be found
        size_t atMost;
    };
    const Case cases[] = {
        {"first leaf claims 600 entries",
         [](Bytes& b, uint32_t r) {
             // A node starts with 8 bytes of its own, followed by entries of 24 bytes with the
             // child's offset at byte 16. This reads the offset of the root's first child. The two
             // bytes written into that leaf are its entry count: 0x0258 = 600, where 5 fit. The
             // whole leaf is then skipped, which leaves 25 - 5 = 20 hits.
             const uint32_t leaf = ReadLe32(b.data() + r + 8 + 16);
             b[leaf + 2] = 0x58;
             b[leaf + 3] = 0x02;
         },
         20, 20},
        {"child pointing back at the root",
         [](Bytes& b, uint32_t r) { StoreLe32(b.data() + r + 8 + 16, r); }, 20, 20},
        {"child past the end of the file",
         [](Bytes& b, uint32_t r) {
             // Adding a whole node size keeps the offset on a node boundary, so only its position
             // past the end is wrong.
             StoreLe32(b.data() + r + 8 + 16, static_cast<uint32_t>(b.size() + 128));
         },
         20, 20},
        {"every child is the same leaf",
         [](Bytes& b, uint32_t r) {
             // Only the offsets are copied and the rectangles of the entries stay, so all five
             // entries still match the query. The leaf they share must be reported once: 5 hits,
             // not 25.
             for (int i = 1; i < 5; ++i) std::memcpy(&b[r + 8 + 24 * i + 16], &b[r + 8 + 16], 4);
         },
         5, 5},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.damage(b, root);
        SlotCache cache(64 * 512, 512);
        TreeContainer tree(0, 0, &cache);
        // Opening still succeeds, because the sums cover only bytes of the header. Damage in a
        // node comes to light when a search reaches it.
        ASSERT_EQ(tree.OpenImage(b.data(), b.size()), 0) << c.what;
        const Hits hits = Search(tree, all, 1);
        EXPECT_GE(hits.size(), c.atLeast) << c.what;
        EXPECT_LE(hits.size(), c.atMost) << c.what;
        // The limits above only count hits. This makes sure that none of them is a block number
        // invented from damaged bytes.
        for (uint32_t h : hits) EXPECT_EQ(everything.count(h), 1u) << c.what;
    }
}

}  // namespace
