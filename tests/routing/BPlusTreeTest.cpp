// The label store B+tree: its exact shapes after splits, and 100000 random
// insertions checked against std::map.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "routing/BPlusTree.h"

namespace {

// The cost wraps for keys near the int32 ends (computed unsigned: no overflow).
SearchLabel Label(int32_t key) {
    // Each field is a one-to-one function of the key, so a label that ends up under another key
    // differs in all three fields.
    return SearchLabel{static_cast<int32_t>(static_cast<uint32_t>(key) * 3u),
                       static_cast<uint32_t>(key) ^ 0x5555u,
                       static_cast<uint32_t>(key) + 7};
}

// Every separator lies between the largest key on its left and the
// smallest on its right; every leaf is at level 0. Returns the subtree's
// {smallest, largest} key.
std::pair<int32_t, int32_t> CheckSubtree(const BPlusTree::Node* node, int level) {
    // EXPECT is used throughout because the ASSERT macros need a function returning void. The
    // level also decides which node type the casts below may use.
    EXPECT_EQ(node->level, level);
    if (node->level == 0) {
        const auto* leaf = static_cast<const BPlusTree::Leaf*>(node);
        EXPECT_GT(leaf->count, 0);
        return {leaf->keys[0], leaf->keys[leaf->count - 1]};
    }
    const auto* inner = static_cast<const BPlusTree::Inner*>(node);
    EXPECT_GE(inner->count, 1);
    // Starts as an inverted, empty range, so the first child sets both ends.
    std::pair<int32_t, int32_t> range{INT32_MAX, INT32_MIN};
    // An inner node with count keys has count + 1 children; keys[i] separates children i and i +
    // 1.
    for (int i = 0; i <= inner->count; ++i) {
        const auto [low, high] = CheckSubtree(inner->children[i], level - 1);
        if (i < inner->count) {
            // A key equal to the separator belongs to the left: with separator 8, key 8 is in the
            // left child and 9 in the right.
            EXPECT_LE(high, inner->keys[i]);
        }
        if (i > 0) {
            EXPECT_GT(low, inner->keys[i - 1]);
        }
        range.first = std::min(range.first, low);
        range.second = std::max(range.second, high);
    }
    return range;
}

// The entries in leaf order, checking the backward links on the way.
std::vector<int32_t> LeafKeys(const BPlusTree& tree) {
    std::vector<int32_t> keys;
    const BPlusTree::Leaf* previous = nullptr;
    for (const BPlusTree::Leaf* leaf = tree.FirstLeaf(); leaf != nullptr; leaf = leaf->next) {
        EXPECT_EQ(leaf->previous, previous);
        for (int i = 0; i < leaf->count; ++i) keys.push_back(leaf->keys[i]);
        previous = leaf;
    }
    // Also holds for a tree without leaves, where both sides must be null.
    EXPECT_EQ(previous, tree.LastLeaf());
    return keys;
}

}  // namespace

TEST(BPlusTreeTest, EmptyTreeFindsTheEndPosition) {
    BPlusTree tree;
    EXPECT_EQ(tree.Find(5), (BPlusTree::Position{nullptr, 0}));
    EXPECT_EQ(tree.End(), (BPlusTree::Position{nullptr, 0}));
}

TEST(BPlusTreeTest, SeventeenAscendingKeysMakeTwoLeavesUnderOneKey) {
    BPlusTree tree;
    for (int32_t k = 1; k <= 17; ++k) ASSERT_TRUE(tree.Insert(k, Label(k)).inserted);
    ASSERT_EQ(tree.Root()->level, 1);
    const auto* root = static_cast<const BPlusTree::Inner*>(tree.Root());
    ASSERT_EQ(root->count, 1);
    // The separator is the largest key of the left leaf: 1 to 8 stay left, 9 to 17 go right.
    EXPECT_EQ(root->keys[0], 8);
    EXPECT_EQ(tree.FirstLeaf()->count, 8);
    EXPECT_EQ(tree.LastLeaf()->count, 9);
    EXPECT_EQ(tree.LeafCount(), 2);
    EXPECT_EQ(tree.InnerCount(), 1);
    // In a tree with entries the end position is one past the last entry of the last leaf, and a
    // failed Find returns the same position.
    EXPECT_EQ(tree.End(), (BPlusTree::Position{tree.LastLeaf(), 9}));
    EXPECT_EQ(tree.Find(18), tree.End());
    EXPECT_EQ(tree.Find(9).Value().cost, 27);

    // A present key keeps its value; the caller updates through the position.
    const BPlusTree::InsertResult again = tree.Insert(9, Label(100));
    EXPECT_FALSE(again.inserted);
    EXPECT_EQ(again.position, tree.Find(9));
    // Label(100) would have cost 300; 27 = 9 * 3 shows that the first label stayed.
    EXPECT_EQ(again.position.Value().cost, 27);
    EXPECT_EQ(tree.Size(), 17u);
    again.position.Value().cost = 1;
    EXPECT_EQ(tree.Find(9).Value().cost, 1);
}

TEST(BPlusTreeTest, NegativeKeysSortFirst) {
    BPlusTree tree;
    // Both int32 limits are ordinary keys here. Comparing keys as unsigned would put the negative
    // ones last, and comparing by subtraction could overflow.
    const std::vector<int32_t> keys = {5, -3, INT32_MIN, 0, INT32_MAX, -1};
    for (int32_t k : keys) tree.Insert(k, Label(k));
    EXPECT_EQ(LeafKeys(tree), (std::vector<int32_t>{INT32_MIN, -3, -1, 0, 5, INT32_MAX}));
}

TEST(BPlusTreeTest, FullInnerNodeTakingASeparatorAtSixteenSplitsEvenly) {
    BPlusTree tree;
    // Ascending keys leave leaves of 8; stop when the root holds 32 keys.
    int32_t key = 0;
    // The order of the tests matters: the root is null at first, then a leaf, and only above level
    // 0 may it be cast to Inner. The first separator comes with 17 keys and each further one with
    // 8 more, so the loop ends at 17 + 31 * 8 = 265 keys, with key at 26500.
    while (tree.Root() == nullptr || tree.Root()->level == 0 ||
           static_cast<const BPlusTree::Inner*>(tree.Root())->count < 32) {
        key += 100;
        tree.Insert(key, Label(key));
    }
    const auto* full = static_cast<const BPlusTree::Inner*>(tree.Root());
    ASSERT_EQ(full->level, 1);
    // Fill child 16 (8 entries, keys above separator 15) until it splits.
    const int32_t low = full->keys[15];
    for (int32_t k = low + 1; k <= low + 9; ++k) ASSERT_TRUE(tree.Insert(k, Label(k)).inserted);
    ASSERT_EQ(tree.Root()->level, 2);
    const auto* root = static_cast<const BPlusTree::Inner*>(tree.Root());
    ASSERT_EQ(root->count, 1);
    // The 32 old separators and the new one make 33; one moves up to the new root and 16 stay on
    // each side.
    EXPECT_EQ(root->children[0]->count, 16);
    EXPECT_EQ(root->children[1]->count, 16);
    CheckSubtree(tree.Root(), 2);
    for (int32_t k = 100; k <= key; k += 100) ASSERT_NE(tree.Find(k), tree.End()) << k;
}

TEST(BPlusTreeTest, ClearResetsEverything) {
    BPlusTree tree;
    // 7 and 1000 share no factor, so each key from 0 to 999 occurs once, but out of order: 994 is
    // followed by 1.
    for (int32_t k = 0; k < 1000; ++k) tree.Insert(k * 7 % 1000, Label(k));
    // More than one inner node means that the root has inner children, so Clear has to deal with
    // at least three levels.
    EXPECT_GT(tree.InnerCount(), 1);
    tree.Clear();
    EXPECT_EQ(tree.Size(), 0u);
    EXPECT_EQ(tree.LeafCount(), 0);
    EXPECT_EQ(tree.InnerCount(), 0);
    EXPECT_EQ(tree.Root(), nullptr);
    EXPECT_EQ(tree.FirstLeaf(), nullptr);
    EXPECT_EQ(tree.Find(3), tree.End());
    tree.Insert(3, Label(3));
    EXPECT_EQ(tree.Root(), tree.FirstLeaf());
    EXPECT_EQ(tree.LeafCount(), 1);
    EXPECT_EQ(tree.Size(), 1u);
}

TEST(BPlusTreeTest, RandomInsertionsMatchAStdMap) {
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(55);
    // A narrow range makes repeats common; a wide one reaches every level.
    for (const int32_t range : {3000, 1 << 30}) {
        SCOPED_TRACE(range);
        BPlusTree tree;
        std::map<int32_t, SearchLabel> plain;
        std::uniform_int_distribution<int32_t> keys(-range, range);
        for (int i = 0; i < 100000; ++i) {
            const int32_t k = keys(random);
            // The label comes from the step, not the key, so a repeated key brings a different
            // label and an overwrite would show. emplace keeps the first value as well, which
            // makes the map a fair model of Insert.
            const SearchLabel value = Label(i);
            const BPlusTree::InsertResult r = tree.Insert(k, value);
            const bool inserted = plain.emplace(k, value).second;
            ASSERT_EQ(r.inserted, inserted);
            // The returned position must point at the key even when this insertion has just split
            // nodes.
            ASSERT_EQ(r.position.Key(), k);
            ASSERT_EQ(r.position.Value().cost, plain[k].cost);
        }
        ASSERT_EQ(tree.Size(), plain.size());
        std::vector<int32_t> want;
        for (const auto& [k, v] : plain) {
            want.push_back(k);
            const BPlusTree::Position p = tree.Find(k);
            ASSERT_NE(p, tree.End());
            EXPECT_EQ(p.Value().predecessor, v.predecessor);
            EXPECT_EQ(p.Value().viaEdge, v.viaEdge);
        }
        // The map iterates in ascending order, so this checks both the order and the completeness
        // of the leaf chain.
        EXPECT_EQ(LeafKeys(tree), want);
        CheckSubtree(tree.Root(), tree.Root()->level);
        // In the narrow range, with 6001 possible keys, these lookups nearly always hit; in the
        // wide one they nearly always miss.
        for (int i = 0; i < 1000; ++i) {
            const int32_t k = keys(random);
            EXPECT_EQ(tree.Find(k) != tree.End(), plain.count(k) == 1);
        }
    }
}
