/*
 * Walks a small list forwards and backwards and checks the position after each kind of move,
 * including moves past either end.
 */
#include <gtest/gtest.h>

#include "base/ListEnumerator.h"

namespace {

// Turns a null result into -1, a value not in the lists, so a failed step shows as a mismatch
// instead of a crash.
int Value(int* p) { return p ? *p : -1; }

}  // namespace

TEST(ListEnumeratorTest, NextWalksOnceThenStartsOver) {
    ListEnumerator<int> e;
    EXPECT_EQ(e.Next(), nullptr);  // empty
    e.Items() = {10, 20, 30};
    EXPECT_EQ(e.Current(), nullptr);
    EXPECT_EQ(Value(e.Next()), 10);
    EXPECT_EQ(e.Index(), 0);
    EXPECT_EQ(Value(e.Next()), 20);
    EXPECT_EQ(Value(e.Next()), 30);
    EXPECT_EQ(e.Index(), 2);
    EXPECT_EQ(e.Next(), nullptr);
    EXPECT_EQ(e.Index(), -1);
    EXPECT_EQ(Value(e.Next()), 10);
}

TEST(ListEnumeratorTest, SeekPrevResetAndClear) {
    ListEnumerator<int> e;
    e.Items() = {10, 20, 30};
    EXPECT_EQ(e.Prev(), nullptr);  // no walk yet
    EXPECT_EQ(Value(e.Seek(2)), 30);
    EXPECT_EQ(Value(e.Prev()), 20);
    EXPECT_EQ(Value(e.Prev()), 10);
    // Unlike Next at the last item, Prev at the first one keeps the position.
    EXPECT_EQ(e.Prev(), nullptr);
    EXPECT_EQ(Value(e.Current()), 10);
    EXPECT_EQ(e.Seek(3), nullptr);
    EXPECT_EQ(e.Seek(-1), nullptr);
    EXPECT_EQ(Value(e.Current()), 10);
    EXPECT_EQ(Value(e.Next()), 20);
    e.Reset();
    EXPECT_EQ(e.Current(), nullptr);
    EXPECT_EQ(Value(e.Next()), 10);
    e.Clear();
    EXPECT_TRUE(e.Items().empty());
    EXPECT_EQ(e.Next(), nullptr);
}
