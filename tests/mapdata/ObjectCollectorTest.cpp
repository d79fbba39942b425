/*
 * Checks two collectors that take hits through Add, filter them by a kind mask and an overridable
 * Accept, and hand them back by index. ObjectIdList returns hits in arrival order, while
 * PriorityObjectCollector groups them by kind, highest first, and can signal a stop through Add's
 * return value. Its index lookups depend on a cursor kept between calls, so several tests vary the
 * order of reads, adds and clears to show that earlier calls do not distort later answers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mapdata/ObjectIdList.h"
#include "mapdata/PriorityObjectCollector.h"

namespace {

// Each v gives a different rectangle, so a test that passes the id as v can tell whether bounds
// stayed paired with their hit.
Rect Box(int32_t v) { return Rect{v, v, v + 1, v + 1}; }

TEST(ObjectIdListTest, KeepsHitsOfMaskedKindsInArrivalOrder) {
    struct Case {
        int32_t mask;
        std::vector<int32_t> kinds;  // offered in this order, id = position
        // Kinds outside 0 to 31 are dropped even when the mask has all bits set: the first case
        // loses 32, -1 and 100 and keeps positions 0, 1 and 3. The INT32_MIN case has only bit 31
        // set, so it covers the sign bit.
        std::vector<int64_t> kept;
    } cases[] = {
        {-1, {0, 31, 32, 5, -1, 100}, {0, 1, 3}},
        {0, {0, 1, 31}, {}},
        {0b1010, {0, 1, 2, 3, 1}, {1, 3, 4}},
        {INT32_MIN, {30, 31, 31}, {1, 2}},
    };
    for (const Case& c : cases) {
        ObjectIdList list(c.mask);
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            const Rect b = Box(static_cast<int32_t>(i));
            // The result is 0 for dropped hits as well as kept ones, so a caller can't learn from
            // it whether the hit was stored.
            EXPECT_EQ(list.Add(&b, static_cast<int64_t>(i), c.kinds[i]), 0);
        }
        // A wrong count must end the test here, because the loop below uses Count() as its limit
        // when indexing c.kept.
        ASSERT_EQ(list.Count(), static_cast<int32_t>(c.kept.size())) << c.mask;
        for (int32_t i = 0; i < list.Count(); ++i) {
            const int64_t id = c.kept[static_cast<size_t>(i)];
            EXPECT_EQ(list.IdAt(i), id);
            EXPECT_EQ(list.KindAt(i), c.kinds[static_cast<size_t>(id)]);
            EXPECT_EQ(*list.BoundsAt(i), Box(static_cast<int32_t>(id)));
        }
        list.Clear();
        EXPECT_EQ(list.Count(), 0);
    }
}

TEST(ObjectIdListTest, SixtyFourBitIdsSurvive) {
    ObjectIdList list;
    const Rect b{-5, -6, 7, 8};
    // Bits are set on both sides of the 32-bit boundary and the low half is all ones, so keeping
    // only 32 bits would change the value.
    const int64_t id = (int64_t{12345} << 38) | (int64_t{7} << 32) | 0xFFFFFFFFll;
    list.Add(&b, id, 3);
    EXPECT_EQ(list.IdAt(0), id);
}

// A collector whose extra test turns away odd ids.
class EvenIdsOnly : public PriorityObjectCollector {
public:
    using PriorityObjectCollector::PriorityObjectCollector;
    bool Accept(const Rect*, int64_t id) override { return id % 2 == 0; }
};

// Applies the same even-id rule to the other collector, so one test can feed both the same hits
// and expect equal results.
class EvenIdList : public ObjectIdList {
public:
    using ObjectIdList::ObjectIdList;
    bool Accept(const Rect*, int64_t id) override { return id % 2 == 0; }
};

TEST(ObjectCollectorTest, AcceptIsAskedAfterTheMask) {
    EvenIdsOnly p(-1, 0);
    EvenIdList l(-1);
    const Rect b = Box(0);
    for (int64_t id = 0; id < 6; ++id) {
        p.Add(&b, id, 1);
        l.Add(&b, id, 1);
    }
    // Ids 0, 2 and 4 pass out of the six offered, so index 2 holds id 4.
    EXPECT_EQ(p.Count(), 3);
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(p.IdAt(2), 4);
    EXPECT_EQ(l.IdAt(2), 4);
}

TEST(PriorityObjectCollectorTest, LimitCountsOnlyKeptHits) {
    PriorityObjectCollector c(0b10, 20);
    const Rect b = Box(0);
    int stops = 0;
    // Each round offers one masked-out hit and one kept hit. If masked hits counted towards the
    // limit of 20, the stop would already come in the tenth round.
    for (int64_t id = 0; id < 19; ++id) {
        EXPECT_EQ(c.Add(&b, id, 0), 0);  // masked out: does not count
        EXPECT_EQ(c.Add(&b, 100 + id, 1), 0);
    }
    EXPECT_EQ(c.Count(), 19);
    EXPECT_EQ(c.Add(&b, 119, 1), -1);  // the 20th is kept and stops the source
    EXPECT_EQ(c.Count(), 20);
    EXPECT_EQ(c.IdAt(19), 119);
    // A source that goes on gets 0 again; the count only grows.
    for (int64_t id = 0; id < 3; ++id) stops += c.Add(&b, 200 + id, 1) == -1;
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(c.Count(), 23);

    PriorityObjectCollector unlimited(-1, 0);
    // A limit of 0 means no limit. The ids cycle through all 32 kinds, and no Add may ask the
    // source to stop.
    for (int64_t id = 0; id < 1000; ++id) EXPECT_EQ(unlimited.Add(&b, id, id % 32), 0);
    EXPECT_EQ(unlimited.Count(), 1000);
}

TEST(PriorityObjectCollectorTest, HighKindsComeFirstEachInArrivalOrder) {
    PriorityObjectCollector c(-1, 0);
    const Rect b = Box(0);
    c.Add(&b, 1, 3);
    c.Add(&b, 2, 7);
    // Shares kind 3 with id 1, which arrived earlier, so the order is 2 (kind 7), then 1, then 3.
    c.Add(&b, 3, 3);
    ASSERT_EQ(c.Count(), 3);
    EXPECT_EQ(c.ItemAt(0)->id, 2);
    EXPECT_EQ(c.ItemAt(1)->id, 1);
    EXPECT_EQ(c.ItemAt(2)->id, 3);
    EXPECT_EQ(c.KindAt(0), 7);
    EXPECT_EQ(c.KindAt(2), 3);
}

// Hits spread over buckets with gaps: a sequential walk, a backward walk and
// random jumps must all agree with the order the buckets define.
TEST(PriorityObjectCollectorTest, SequentialAndRandomAccessAgree) {
    PriorityObjectCollector c(-1, 0);
    const int32_t kinds[] = {0, 31, 5, 5, 0, 17, 31, 2, 5, 0};
    std::vector<std::vector<int64_t>> byKind(32);
    for (int64_t id = 0; id < 10; ++id) {
        const Rect b = Box(static_cast<int32_t>(id));
        c.Add(&b, id, kinds[id]);
        byKind[static_cast<size_t>(kinds[id])].push_back(id);
    }
    std::vector<int64_t> expected;
    // Joins the buckets from kind 31 down to 0, giving ids 1, 6, 5, 2, 3, 8, 7, 0, 4, 9.
    for (int k = 31; k >= 0; --k)
        expected.insert(expected.end(), byKind[k].begin(), byKind[k].end());

    for (int pass = 0; pass < 2; ++pass) {  // twice: the cursor must rewind
        for (int32_t i = 0; i < c.Count(); ++i) {
            EXPECT_EQ(c.ItemAt(i)->id, expected[static_cast<size_t>(i)]) << i;
            EXPECT_EQ(c.IdAt(i), expected[static_cast<size_t>(i)]);  // same index again
        }
    }
    for (int32_t i = c.Count() - 1; i >= 0; --i)
        EXPECT_EQ(c.IdAt(i), expected[static_cast<size_t>(i)]);
    for (int32_t i : {7, 2, 9, 0, 5, 6, 1}) {
        EXPECT_EQ(c.IdAt(i), expected[static_cast<size_t>(i)]);
        // Bounds are looked up by index but were made from the id: index 7 holds id 0, so Box(0)
        // is expected there.
        EXPECT_EQ(*c.BoundsAt(i), Box(static_cast<int32_t>(expected[static_cast<size_t>(i)])));
    }
    // Ten hits make 9 the last valid index; one past either end gives null.
    EXPECT_EQ(c.ItemAt(10), nullptr);
    EXPECT_EQ(c.ItemAt(-1), nullptr);
}

TEST(PriorityObjectCollectorTest, ClearStartsANewWalk) {
    PriorityObjectCollector c(-1, 0);
    const Rect b = Box(0);
    c.Add(&b, 1, 31);
    c.Add(&b, 2, 30);
    EXPECT_EQ(c.IdAt(0), 1);
    EXPECT_EQ(c.IdAt(1), 2);
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    // The new hits use kinds far below the 30 where the last walk ended, so a cursor position or
    // bucket contents surviving Clear would give wrong ids. Kind 1 outranks kind 0, hence id 4
    // before id 3.
    c.Add(&b, 3, 0);
    c.Add(&b, 4, 1);
    EXPECT_EQ(c.IdAt(0), 4);
    EXPECT_EQ(c.IdAt(1), 3);
}

// Adding after a walk has begun must not leave the cursor on a stale bucket.
TEST(PriorityObjectCollectorTest, AddingDuringAWalkKeepsIndexesRight) {
    PriorityObjectCollector c(-1, 0);
    const Rect b = Box(0);
    c.Add(&b, 1, 10);
    c.Add(&b, 2, 5);
    EXPECT_EQ(c.IdAt(0), 1);
    EXPECT_EQ(c.IdAt(1), 2);
    // Kind 20 outranks both stored kinds, so the new hit takes index 0 and moves ids 1 and 2 up by
    // one. An index read before an Add may therefore name another hit afterwards.
    c.Add(&b, 3, 20);
    EXPECT_EQ(c.IdAt(0), 3);
    EXPECT_EQ(c.IdAt(1), 1);
    EXPECT_EQ(c.IdAt(2), 2);
}

}  // namespace
