/*
 * Checks a growable array of int32_t coordinates, kept as x, y pairs. It has two forms: bare
 * pairs, or a counted form whose element 0 holds the number of points and has to follow the
 * appends. The storage may be the buffer's own heap array, a borrowed array or blocks from a
 * PointStorage, and the tests follow who frees it through growth, Detach, Clear, Attach, copy and
 * move. Elements() copies the raw array out, so expectations see the count element too.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "mapdata/PointBuffer.h"

namespace {

// Count() is in array elements, not points: a counted buffer with two points gives 1 + 2 * 2 = 5.
std::vector<int32_t> Elements(const PointBuffer& b) {
    return std::vector<int32_t>(b.Data(), b.Data() + b.Count());
}

TEST(PointBufferTest, CountedBufferKeepsThePointCountInFront) {
    PointBuffer b(true, 0);
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{0}));
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.PointCount(), 0);

    b.AppendPoint(5, 7);
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{1, 5, 7}));
    EXPECT_FALSE(b.IsEmpty());
    EXPECT_EQ(b.PointCount(), 1);
    EXPECT_EQ(b.X(0), 5);
    EXPECT_EQ(b.Y(0), 7);

    b.AppendPoint(-3, 9);
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{2, 5, 7, -3, 9}));
    EXPECT_EQ(b.PointAt(1), (PointD{-3.0, 9.0}));
}

TEST(PointBufferTest, PlainBufferHoldsBarePairs) {
    PointBuffer b(false, 2);
    EXPECT_EQ(b.Capacity(), 4);
    EXPECT_TRUE(b.IsEmpty());
    b.AppendPoint(1, 2);
    b.AppendPoint(3, 4);
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(b.PointCount(), 2);
    EXPECT_EQ(b.X(1), 3);
    EXPECT_EQ(b.Y(1), 4);
}

// The fraction is dropped, not rounded or floored: -1.7 becomes -1, where floor would give -2, and
// 0.99 becomes 0.
TEST(PointBufferTest, DoublePointsAreTruncatedTowardZero) {
    PointBuffer b;
    b.AppendDoublePoint({2.9, -1.7});
    b.AppendDoublePoint({-0.4, 0.99});
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{2, -1, 0, 0}));
}

TEST(PointBufferTest, DoublePointsBeyondInt32SaturateAndNanIsTheLowLimit) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    PointBuffer b;
    b.AppendDoublePoint({3e9, -3e9});
    // These lie less than one beyond the limits, so truncation alone brings them to 2147483647 and
    // -2147483648. Casting a double whose truncated value does not fit, or a NaN, to int32_t is
    // undefined in C++, so such values have to be caught before the conversion.
    b.AppendDoublePoint({2147483647.9, -2147483648.9});
    b.AppendDoublePoint({nan, inf});
    b.AppendDoublePoint({-inf, 2147483648.0});
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{kMax, kMin, kMax, kMin, kMin, kMax, kMin, kMax}));
}

// Capacity 0 becomes 20, capacities below 100 double, and larger ones gain a third in integer
// division: 100 + 100 / 3 = 133. Where capacity + extra is larger, it is taken instead: 10 with 50
// more gives 60 rather than 20.
TEST(PointBufferTest, GrowsByTheGrowthRule) {
    struct Case {
        int32_t capacity, extra, grown;
    } cases[] = {
        {0, 0, 20},    {20, 0, 40},   {80, 0, 160}, {99, 0, 198}, {100, 0, 133},  {150, 0, 200},
        {160, 0, 213}, {213, 0, 284}, {10, 50, 60}, {10, 5, 20},  {150, 10, 200}, {150, 60, 210},
    };
    for (const Case& c : cases) {
        PointBuffer b;
        b.Reset(c.capacity);
        b.Grow(c.extra);
        EXPECT_EQ(b.Capacity(), c.grown) << c.capacity << " + " << c.extra;
    }
}

TEST(PointBufferTest, AppendingToAFullBufferGrowsItAndKeepsTheContents) {
    for (int32_t capacity : {99, 150}) {
        PointBuffer b;
        b.Reset(capacity);
        for (int32_t i = 0; i < capacity; ++i) b.AppendElement(i);
        b.AppendElement(-1);
        EXPECT_EQ(b.Capacity(), capacity < 100 ? 2 * capacity : capacity + capacity / 3);
        ASSERT_EQ(b.Count(), capacity + 1);
        for (int32_t i = 0; i < capacity; ++i) ASSERT_EQ(b.Data()[i], i);
        EXPECT_EQ(b.Data()[capacity], -1);
    }
}

TEST(PointBufferTest, DetachHandsOverTheArrayAndACountedBufferStartsOver) {
    PointBuffer b(true, 1);
    b.AppendPoint(10, 20);
    b.AppendPoint(30, 40);
    int32_t elements = 0;
    // Detach reports elements, not points: two points and the count element make 5. The caller
    // takes the array over and frees it with delete[].
    int32_t* array = b.Detach(&elements);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(elements, 5);
    EXPECT_EQ((std::vector<int32_t>(array, array + 5)), (std::vector<int32_t>{2, 10, 20, 30, 40}));
    delete[] array;

    EXPECT_NE(b.Data(), array);
    // A counted buffer needs element 0 even without points, so it gets a new array at once; the
    // plain one below is left with a null pointer.
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{0}));
    EXPECT_EQ(b.Capacity(), 20);
    EXPECT_TRUE(b.Owns());
    b.AppendPoint(1, 1);
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{1, 1, 1}));

    PointBuffer plain;
    plain.AppendPoint(1, 2);
    int32_t* bare = plain.Detach();
    EXPECT_EQ(plain.Count(), 0);
    EXPECT_EQ(plain.Data(), nullptr);
    delete[] bare;
}

TEST(PointBufferTest, ClearReleasesTheArrayButKeepsTheCount) {
    PointBuffer counted(true, 4);
    counted.AppendPoint(1, 2);
    counted.Clear();
    EXPECT_EQ(Elements(counted), (std::vector<int32_t>{0}));
    EXPECT_TRUE(counted.IsEmpty());

    PointBuffer plain(false, 4);
    plain.AppendPoint(1, 2);
    plain.Clear();
    EXPECT_EQ(plain.Count(), 0);
    EXPECT_EQ(plain.Capacity(), 0);
    EXPECT_EQ(plain.Data(), nullptr);
}

TEST(PointBufferTest, AttachAdoptsExternalArraysWithoutFreeingBorrowedOnes) {
    int32_t borrowed[] = {7, 8, 9, 10};
    PointBuffer b(true, 2);
    // Attaching bare points switches the buffer out of the counted form. The 2 is a number of
    // points, so 4 elements are taken, and X(1) is element 2, which is 9.
    b.AttachPoints(borrowed, 2, false);
    EXPECT_FALSE(b.IsCounted());
    EXPECT_EQ(b.PointCount(), 2);
    EXPECT_EQ(b.X(1), 9);
    EXPECT_EQ(b.Capacity(), 4);

    // Growing a borrowed array copies it into an owned one and leaves the
    // original untouched.
    b.AppendPoint(11, 12);
    EXPECT_TRUE(b.Owns());
    EXPECT_NE(b.Data(), borrowed);
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(borrowed[3], 10);

    int32_t* owned = new int32_t[3]{1, 4, 5};
    PointBuffer c(true, 0);
    // Attach, unlike AttachPoints, takes a number of elements and leaves the counted form on:
    // element 0 is the point count 1, and X(0) is element 1.
    c.Attach(owned, 3, true);
    EXPECT_EQ(c.PointCount(), 1);
    EXPECT_EQ(c.X(0), 4);
    c.Attach(borrowed, 4, false);  // frees the owned array (checked by the sanitizer runs)
    EXPECT_FALSE(c.Owns());
}

TEST(PointBufferTest, CopiesAreIndependent) {
    PointBuffer a(true, 1);
    a.AppendPoint(1, 2);
    PointBuffer b;
    b = a;
    EXPECT_TRUE(b.IsCounted());
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{1, 1, 2}));
    b.AppendPoint(3, 4);
    EXPECT_EQ(Elements(a), (std::vector<int32_t>{1, 1, 2}));
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{2, 1, 2, 3, 4}));

    PointBuffer c(b);
    EXPECT_EQ(Elements(c), Elements(b));
    EXPECT_NE(c.Data(), b.Data());
    const PointBuffer& self = c;  // self-assignment through a second name, as clang asks
    c = self;
    EXPECT_EQ(Elements(c), Elements(b));
}

TEST(PointBufferTest, ImpossibleSizesFailLikeAnExhaustedHeap) {
    PointBuffer b;
    // 0x40000000 elements of 4 bytes are 2^32 bytes, a size that wraps to 0 in 32 bits. The buffer
    // has to stay usable after the exception, as the next call shows.
    EXPECT_THROW(b.Reallocate(0x40000000), std::bad_alloc);
    b.Reallocate(8);
    EXPECT_EQ(b.Capacity(), 8);
}

}  // namespace

namespace {

// Hands out arrays it frees itself, all at once, like the renderer's frame arena.
class TestArena : public PointStorage {
public:
    // Growth of the vector moves the unique_ptrs, not the arrays, so pointers handed out earlier
    // stay valid while the arena lives. A null result is what the buffer turns into
    // std::bad_alloc.
    int32_t* AllocateElements(int32_t elements) override {
        if (full) return nullptr;
        blocks.push_back(std::make_unique<int32_t[]>(elements));
        return blocks.back().get();
    }
    std::vector<std::unique_ptr<int32_t[]>> blocks;
    bool full = false;
};

TEST(PointBufferTest, ArenaStorageIsNeverOwned) {
    TestArena arena;
    {
        PointBuffer b(true, 1, &arena);
        EXPECT_FALSE(b.Owns());
        ASSERT_EQ(arena.blocks.size(), 1u);
        EXPECT_EQ(b.Data(), arena.blocks[0].get());
        for (int i = 0; i < 30; ++i) b.AppendPoint(i, i);  // grows through the arena
        EXPECT_FALSE(b.Owns());
        EXPECT_EQ(b.Data(), arena.blocks.back().get());
        EXPECT_EQ(b.PointCount(), 30);
        EXPECT_EQ(b.Data()[0], 30);
        EXPECT_EQ(b.X(29), 29);

        size_t before = arena.blocks.size();
        b.Clear();  // element 0 again, in fresh arena storage
        EXPECT_EQ(arena.blocks.size(), before + 1);
        EXPECT_EQ(Elements(b), (std::vector<int32_t>{0}));

        b.AppendPoint(4, 5);
        int32_t* handed = b.Detach();
        EXPECT_EQ(handed[0], 1);
        EXPECT_EQ(Elements(b), (std::vector<int32_t>{0}));
        EXPECT_EQ(b.Data(), arena.blocks.back().get());
    }  // the buffer's destructor frees nothing: the arena still owns every block

    arena.full = true;
    // A plain buffer for 0 points can be built although the arena is full; the first append is
    // what needs a block.
    PointBuffer b(false, 0, &arena);
    EXPECT_THROW(b.AppendPoint(1, 1), std::bad_alloc);
}

TEST(PointBufferTest, MoveTakesTheStorageAndLeavesTheOtherEmpty) {
    PointBuffer a(true, 2);
    a.AppendPoint(1, 2);
    // Finding this same address in b, and later in c, shows that the array was handed on and not
    // copied.
    const int32_t* array = a.Data();
    PointBuffer b(std::move(a));
    EXPECT_EQ(b.Data(), array);
    EXPECT_TRUE(b.Owns());
    EXPECT_TRUE(b.IsCounted());
    EXPECT_EQ(Elements(b), (std::vector<int32_t>{1, 1, 2}));
    EXPECT_EQ(a.Data(), nullptr);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.Count(), 0);
    EXPECT_FALSE(a.Owns());

    PointBuffer c(false, 8);
    c = std::move(b);
    EXPECT_EQ(c.Data(), array);
    EXPECT_EQ(c.PointCount(), 1);
}

TEST(PointBufferTest, PackedRecordsAreReadInPlace) {
    // type 2 (polyline) with 3 points
    int32_t record[] = {2 | (3 << 8), 10, 11, 20, 21, 30, 31};
    PointBuffer b(false, 4);
    // The first word packs the type in its low byte and the point count above it: 2 | (3 << 8) is
    // 770, yet PointCount() gives 3. The form is still counted, with 1 + 3 * 2 = 7 elements, and
    // X(2) is element 1 + 2 * 2 = 5.
    b.AttachPacked(record);
    EXPECT_TRUE(b.IsCounted());
    EXPECT_FALSE(b.Owns());
    EXPECT_EQ(b.Data(), record);
    EXPECT_EQ(b.Count(), 7);
    EXPECT_EQ(b.PointCount(), 3);
    EXPECT_EQ(b.X(2), 30);
    EXPECT_EQ(b.Y(0), 11);
}

}  // namespace
