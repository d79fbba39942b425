/*
 * Checks a set of int32 ids that is held either plain or as gaps between neighbours, with a flag
 * telling which. Operations convert the set in place to the form they need, so a call that looks
 * like a mere query can change what Values returns. The tests follow the form through copies,
 * swaps, removal and set operations, then through the bit stream, which carries the flag, the
 * count and the values as stored. A failed read must leave the set empty.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mapdata/BitReader.h"
#include "mapdata/BitWriter.h"
#include "mapdata/CodeTable.h"
#include "mapdata/IdSet.h"

namespace {

using Ids = std::vector<int32_t>;

// The first value is stored whole, and later ones as the difference to the id before, less 1: 3,
// 4, 10 becomes 3, 4 - 3 - 1 = 0, 10 - 4 - 1 = 5. After an id of 0 the next is stored whole as
// well, so 0, 5, 9 becomes 0, 5, 3.
TEST(IdSetTest, GapFormKeepsValuesAfterZeroWhole) {
    struct Case {
        Ids plain;
        Ids gaps;
    };
    const Case cases[] = {
        {{3, 4, 10}, {3, 0, 5}},
        {{0, 5, 9}, {0, 5, 3}},
        {{0, 0, 1}, {0, 0, 1}},
        {{7}, {7}},
        {{}, {}},
        {{-5, -1, 2}, {-5, 3, 2}},  // -1 - (-5) - 1 = 3; 2 - (-1) - 1 = 2
    };
    for (const Case& c : cases) {
        IdSet set;
        // The second argument asks for sorting; with false the values stay in the order given.
        set.Assign(c.plain, false);
        set.Encode();
        EXPECT_TRUE(set.IsEncoded());
        EXPECT_EQ(set.Values(), c.gaps);
        set.Encode();  // already encoded: unchanged
        EXPECT_EQ(set.Values(), c.gaps);
        set.Decode();
        EXPECT_FALSE(set.IsEncoded());
        EXPECT_EQ(set.Values(), c.plain);
    }
}

// One set is carried through all the calls, so each step depends on the form and contents the one
// before left.
TEST(IdSetTest, OperationsConvertToTheFormTheyNeed) {
    IdSet set;
    Ids out;
    set.AssignEncoded({3, 0, 5});
    out = {99};
    set.AppendTo(out);  // as stored: gaps
    EXPECT_EQ(out, (Ids{99, 3, 0, 5}));
    std::set<int32_t> ordered;
    // Like AppendTo this takes the stored numbers as they are, so the gaps 0, 3, 5 arrive and not
    // the ids.
    set.InsertInto(ordered);
    EXPECT_EQ(ordered, (std::set<int32_t>{0, 3, 5}));
    EXPECT_TRUE(set.IsEncoded());

    // Converts the set itself to plain form and replaces the target's old contents.
    set.CopyTo(out);
    EXPECT_EQ(out, (Ids{3, 4, 10}));
    EXPECT_FALSE(set.IsEncoded());
    set.CopyEncodedTo(out);
    EXPECT_EQ(out, (Ids{3, 0, 5}));
    EXPECT_TRUE(set.IsEncoded());
    // Membership is about ids, not stored numbers: 4 is an id though it appears nowhere in the
    // gaps, and 5 is merely a gap.
    EXPECT_TRUE(set.Contains(4));
    EXPECT_FALSE(set.Contains(5));

    Ids swapped = {1, 2};
    set.SwapInEncoded(swapped);  // gaps [1, 2] are the ids [1, 4]
    EXPECT_EQ(swapped, (Ids{3, 4, 10}));
    set.SwapOut(swapped);
    EXPECT_EQ(swapped, (Ids{1, 4}));
    EXPECT_EQ(set.Values(), (Ids{3, 4, 10}));  // a swap, not a move

    Ids values = {9, 2, 5};
    set.AssignSwap(values, true);
    EXPECT_EQ(set.Values(), (Ids{2, 5, 9}));
    EXPECT_TRUE(set.IsSorted());
    // Handed out as gaps: 2, then 5 - 2 - 1 = 2, then 9 - 5 - 1 = 3.
    set.SwapOutEncoded(values);
    EXPECT_EQ(values, (Ids{2, 2, 3}));

    const int32_t array[] = {8, 1, 4};
    set.AssignArray(array, 3, false);
    EXPECT_EQ(set.Values(), (Ids{8, 1, 4}));
    EXPECT_FALSE(set.IsSorted());
    EXPECT_EQ(set.Count(), 3u);
    set.Clear();
    EXPECT_TRUE(set.IsEmpty());
}

// Remove returns 1 when it took an id out and 0 when there was none. A duplicate stays, and the
// order of the rest is kept.
TEST(IdSetTest, RemoveTakesTheFirstMatchOnly) {
    IdSet unsorted;
    unsorted.Assign({5, 3, 5}, false);
    EXPECT_EQ(unsorted.Remove(5), 1);
    EXPECT_EQ(unsorted.Values(), (Ids{3, 5}));
    EXPECT_EQ(unsorted.Remove(9), 0);

    IdSet sorted;
    sorted.Assign({9, 1, 5, 5}, true);
    EXPECT_EQ(sorted.Remove(5), 1);
    EXPECT_EQ(sorted.Values(), (Ids{1, 5, 9}));
    // An absent id is tried between two stored ones and then beyond the last, the two places a
    // search in sorted values can end.
    EXPECT_EQ(sorted.Remove(4), 0);
    EXPECT_EQ(sorted.Remove(10), 0);

    IdSet encoded;
    encoded.AssignEncoded({3, 0, 5});
    // The id 4 is stored as gap 0, so the set has to be decoded before the search, and it stays
    // plain afterwards.
    EXPECT_EQ(encoded.Remove(4), 1);
    EXPECT_EQ(encoded.Values(), (Ids{3, 10}));
}

TEST(IdSetTest, IntersectionAndUnion) {
    struct Case {
        Ids a, b, intersection, unite;
    };
    const Case cases[] = {
        {{1, 2, 3}, {2, 3, 4}, {2, 3}, {1, 2, 3, 4}},
        {{}, {1, 2}, {}, {1, 2}},
        {{1, 5}, {2, 6}, {}, {1, 2, 5, 6}},
        {{-3, 0, 7}, {-3, 7, 8}, {-3, 7}, {-3, 0, 7, 8}},
    };
    for (const Case& c : cases) {
        IdSet a, b;
        a.Assign(c.a, false);
        b.Assign(c.b, false);
        // Both operations work on plain ids, and decoding happens in the argument itself, which is
        // why b is found plain after the call.
        b.Encode();  // the other set is decoded first
        a.IntersectWith(b);
        EXPECT_EQ(a.Values(), c.intersection);
        EXPECT_FALSE(b.IsEncoded());
        // The intersection has overwritten a, so it is filled again; b keeps its ids and serves a
        // second time.
        a.Assign(c.a, false);
        a.Encode();
        a.UnionWith(b);
        EXPECT_FALSE(a.IsEncoded());
        EXPECT_EQ(a.Values(), c.unite);
    }
}

TEST(IdSetTest, SwapExchangesValuesAndForm) {
    IdSet a, b;
    a.Assign({1, 2}, true);
    b.AssignEncoded({4, 0});
    a.Swap(b);
    EXPECT_TRUE(a.IsEncoded());
    EXPECT_EQ(a.Values(), (Ids{4, 0}));
    EXPECT_FALSE(b.IsEncoded());
    EXPECT_EQ(b.Values(), (Ids{1, 2}));
    EXPECT_TRUE(a.IsSorted());  // the sorted flag stays with its set
    EXPECT_FALSE(b.IsSorted());
}

// [3, 4, 10] encoded as gaps [3, 0, 5], worked out by hand: delta codes
// 1 "1000", 3 "10100", 3 "10100", 0 "0", 5 "10101" -> bytes 51 8A 0A.
const std::vector<uint8_t> kHandMadeStream = {0x51, 0x8A, 0x0A};

TEST(IdSetTest, SerialisedFormMatchesHandMadeBytes) {
    BitReader r(kHandMadeStream.data(), kHandMadeStream.size());
    IdSet set;
    ASSERT_TRUE(set.Read(r));
    // The codes take 4 + 5 + 5 + 1 + 5 = 20 bits, so the last four bits of the third byte are
    // padding and stay unread.
    EXPECT_EQ(r.Position(), 20u);
    EXPECT_TRUE(set.IsEncoded());
    EXPECT_EQ(set.Values(), (Ids{3, 0, 5}));

    BitWriter w;
    set.Write(w);
    EXPECT_EQ(w.Bytes(), kHandMadeStream);

    set.Decode();
    EXPECT_EQ(set.Values(), (Ids{3, 4, 10}));
}

TEST(IdSetTest, ReadReplacesContents) {
    const uint8_t zeros[] = {0x00};  // flag 0, count 0
    BitReader r(zeros, 1);
    IdSet set;
    // Filled with gaps first, so the read has to replace both the values and the form.
    set.AssignEncoded({1, 2, 3});
    ASSERT_TRUE(set.Read(r));
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_FALSE(set.IsEncoded());

    // A plain stream round-trips as it is, negative ids as 32-bit words.
    IdSet plain;
    plain.Assign({-7, 0, 2147483647}, false);
    BitWriter w;
    plain.Write(w);
    BitReader back(w.Bytes().data(), w.Bytes().size());
    ASSERT_TRUE(set.Read(back));
    EXPECT_FALSE(set.IsEncoded());
    EXPECT_EQ(set.Values(), (Ids{-7, 0, 2147483647}));
}

TEST(IdSetTest, DamagedStreamsFailAndLeaveTheSetEmpty) {
    // Every truncation of a valid stream.
    IdSet source;
    source.Assign({1, 100, 5000, 70000}, true);
    source.Encode();
    BitWriter w;
    source.Write(w);
    // The cut goes from no bytes at all to one byte short of the whole stream.
    for (size_t keep = 0; keep < w.Bytes().size(); ++keep) {
        // The array starts zeroed, so a zero byte follows the kept ones, while the reader is told
        // of keep bytes.
        auto bytes = std::make_unique<uint8_t[]>(keep + 1);
        std::copy(w.Bytes().begin(), w.Bytes().begin() + keep, bytes.get());
        BitReader r(bytes.get(), keep);
        IdSet set;
        // A value to begin with, so that the emptiness below proves the failed read cleared the
        // set.
        set.Assign({42}, false);
        EXPECT_FALSE(set.Read(r)) << keep;
        EXPECT_TRUE(set.IsEmpty());
    }
    // A count far beyond the stream is refused before anything is allocated.
    BitWriter huge;
    // Flag 1, a count of 2 to the power 40, then a single value. At four bytes an id that count
    // would ask for 4 TiB.
    EncodeDelta(1, huge);
    EncodeDelta(1ull << 40, huge);
    EncodeDelta(5, huge);
    BitReader r(huge.Bytes().data(), huge.Bytes().size());
    IdSet set;
    EXPECT_FALSE(set.Read(r));
    EXPECT_TRUE(set.IsEmpty());
}

}  // namespace
