#include "routing/BPlusTree.h"

namespace {

// The first index whose key is >= key, or count. Keys are ascending, so
// that index is the number of keys below `key` among the first `count`:
// counted over the node's whole capacity without branches, a loop of fixed
// length that the compiler turns into a few vector compares.
template <int N>
int LowerBound(const int32_t (&keys)[N], int count, int32_t key) {
    int below = 0;
    for (int j = 0; j < N; ++j)
        below += static_cast<int>(j < count) & static_cast<int>(keys[j] < key);
    return below;
}

// Puts (key, child) at index i of an inner node with room, child right of key.
void PlaceInInner(BPlusTree::Inner* node, int i, int32_t key, BPlusTree::Node* child) {
    for (int j = node->count; j > i; --j) {
        node->keys[j] = node->keys[j - 1];
        node->children[j + 1] = node->children[j];
    }
    node->keys[i] = key;
    node->children[i + 1] = child;
    ++node->count;
}

// Puts the entry at index i of a leaf with room.
void PlaceInLeaf(BPlusTree::Leaf* leaf, int i, int32_t key, const SearchLabel& value) {
    for (int j = leaf->count; j > i; --j) {
        leaf->keys[j] = leaf->keys[j - 1];
        leaf->values[j] = leaf->values[j - 1];
    }
    leaf->keys[i] = key;
    leaf->values[i] = value;
    ++leaf->count;
}

}  // namespace

BPlusTree::Position BPlusTree::End() const {
    return last_ == nullptr ? Position{} : Position{last_, last_->count};
}

BPlusTree::Position BPlusTree::Find(int32_t key) const {
    const Node* node = root_;
    if (node == nullptr) return End();
    while (node->level > 0) {
        const auto* inner = static_cast<const Inner*>(node);
        node = inner->children[LowerBound(inner->keys, inner->count, key)];
    }
    auto* leaf = const_cast<Leaf*>(static_cast<const Leaf*>(node));
    const int i = LowerBound(leaf->keys, leaf->count, key);
    if (i < leaf->count && leaf->keys[i] == key) return Position{leaf, i};
    return End();
}

BPlusTree::InsertResult BPlusTree::Insert(int32_t key, const SearchLabel& value) {
    // Most calls find the key, or a leaf with room: they descend without
    // recursion and change nothing above the leaf.
    if (root_ != nullptr) {
        Node* node = root_;
        while (node->level > 0) {
            auto* inner = static_cast<Inner*>(node);
            node = inner->children[LowerBound(inner->keys, inner->count, key)];
        }
        auto* leaf = static_cast<Leaf*>(node);
        const int i = LowerBound(leaf->keys, leaf->count, key);
        if (i < leaf->count && leaf->keys[i] == key) return {Position{leaf, i}, false};
        if (leaf->count < kLeafEntries) {
            PlaceInLeaf(leaf, i, key, value);
            ++entries_;
            return {Position{leaf, i}, true};
        }
    }
    if (root_ == nullptr) {
        auto* leaf = new Leaf;
        root_ = first_ = last_ = leaf;
        ++leaves_;
    }
    Split split;
    InsertResult result = InsertInto(root_, key, value, split);
    if (split.sibling != nullptr) {
        auto* root = new Inner;
        ++inners_;
        root->level = static_cast<int16_t>(root_->level + 1);
        root->count = 1;
        root->keys[0] = split.separator;
        root->children[0] = root_;
        root->children[1] = split.sibling;
        root_ = root;
    }
    if (result.inserted) ++entries_;
    return result;
}

BPlusTree::InsertResult BPlusTree::InsertInto(Node* node, int32_t key, const SearchLabel& value,
                                              Split& split) {
    if (node->level == 0) return InsertIntoLeaf(static_cast<Leaf*>(node), key, value, split);
    auto* inner = static_cast<Inner*>(node);
    const int i = LowerBound(inner->keys, inner->count, key);
    Split below;
    const InsertResult result = InsertInto(inner->children[i], key, value, below);
    if (below.sibling == nullptr) return result;
    if (inner->count < kInnerKeys) {
        PlaceInInner(inner, i, below.separator, below.sibling);
        return result;
    }
    // Split so that the new pair lands in the half with room: the left
    // node keeps keys 0..c-1, key c goes up, the right takes c+1..31.
    const int c = i > 16 ? 16 : 15;
    auto* right = new Inner;
    ++inners_;
    right->level = inner->level;
    right->count = static_cast<uint16_t>(kInnerKeys - 1 - c);
    for (int j = c + 1; j < kInnerKeys; ++j) right->keys[j - c - 1] = inner->keys[j];
    for (int j = c + 1; j <= kInnerKeys; ++j) right->children[j - c - 1] = inner->children[j];
    int32_t up = inner->keys[c];
    inner->count = static_cast<uint16_t>(c);
    if (i == c + 1 && c < right->count) {
        // The split child is the right node's first child: it moves left
        // behind key c, so both halves end with 16 keys.
        inner->keys[inner->count] = up;
        inner->children[inner->count + 1] = right->children[0];
        ++inner->count;
        right->children[0] = below.sibling;
        up = below.separator;
    } else if (i >= c + 1) {
        PlaceInInner(right, i - c - 1, below.separator, below.sibling);
    } else {
        PlaceInInner(inner, i, below.separator, below.sibling);
    }
    split.sibling = right;
    split.separator = up;
    return result;
}

BPlusTree::InsertResult BPlusTree::InsertIntoLeaf(Leaf* leaf, int32_t key, const SearchLabel& value,
                                                  Split& split) {
    int i = LowerBound(leaf->keys, leaf->count, key);
    if (i < leaf->count && leaf->keys[i] == key) return {Position{leaf, i}, false};
    if (leaf->count == kLeafEntries) {
        auto* right = new Leaf;
        ++leaves_;
        const int keep = kLeafEntries / 2;
        for (int j = keep; j < kLeafEntries; ++j) {
            right->keys[j - keep] = leaf->keys[j];
            right->values[j - keep] = leaf->values[j];
        }
        right->count = static_cast<uint16_t>(kLeafEntries - keep);
        leaf->count = static_cast<uint16_t>(keep);
        right->previous = leaf;
        right->next = leaf->next;
        if (leaf->next != nullptr) leaf->next->previous = right;
        leaf->next = right;
        if (last_ == leaf) last_ = right;
        split.sibling = right;
        split.separator = leaf->keys[keep - 1];
        if (i >= keep) {
            leaf = right;
            i -= keep;
        }
    }
    PlaceInLeaf(leaf, i, key, value);
    return {Position{leaf, i}, true};
}

void BPlusTree::Clear() {
    if (root_ != nullptr) Free(root_);
    root_ = nullptr;
    first_ = last_ = nullptr;
    entries_ = 0;
    leaves_ = 0;
    inners_ = 0;
}

void BPlusTree::Free(Node* node) {
    if (node->level == 0) {
        delete static_cast<Leaf*>(node);
        --leaves_;
        return;
    }
    auto* inner = static_cast<Inner*>(node);
    for (int j = 0; j <= inner->count; ++j) Free(inner->children[j]);
    delete inner;
    --inners_;
}
